#pragma once
#include <memory>
#include <vector>

#include "digitalsignatures/timestamp/TimeStampServer.hpp"

namespace digitalsignatures::timestamp::impl {

// Asks its servers in order; the first that answers gives the reply. When
// all fail: TimeStampException with the last failure as cause.
class TimeStampServerChain : public TimeStampServer {
public:
    explicit TimeStampServerChain(std::vector<std::shared_ptr<TimeStampServer>> chain);

    std::vector<std::uint8_t> getTimeStamp(const std::vector<std::uint8_t>& request) override;

private:
    std::vector<std::shared_ptr<TimeStampServer>> chain_;
};

}  // namespace digitalsignatures::timestamp::impl
