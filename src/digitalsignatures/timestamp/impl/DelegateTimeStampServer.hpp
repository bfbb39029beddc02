#pragma once
#include <memory>

#include "digitalsignatures/timestamp/TimeStampProcessor.hpp"
#include "digitalsignatures/timestamp/TimeStampServer.hpp"
#include "digitalsignatures/util/Assert.hpp"

namespace digitalsignatures::timestamp::impl {

// Any transport as a server: a remote authority where an issuer is expected.
class DelegateTimeStampServer : public TimeStampServer {
public:
    explicit DelegateTimeStampServer(std::shared_ptr<TimeStampProcessor> processor) : processor_(std::move(processor)) {
        util::Assert::notNull(processor_, "processor");
    }

    std::vector<std::uint8_t> getTimeStamp(const std::vector<std::uint8_t>& request) override {
        return processor_->getBinaryResponse(request);
    }

private:
    std::shared_ptr<TimeStampProcessor> processor_;
};

}  // namespace digitalsignatures::timestamp::impl
