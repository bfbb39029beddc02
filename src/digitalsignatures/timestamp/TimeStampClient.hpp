#pragma once
#include <cstdint>
#include <memory>
#include <vector>

#include "digitalsignatures/timestamp/TimeStamp.hpp"

namespace digitalsignatures::timestamp {

// Bytes in, a time stamp over them out. Failures are TimeStampException.
class TimeStampClient {
public:
    virtual ~TimeStampClient() = default;
    virtual std::unique_ptr<TimeStamp> getTimeStamp(const std::vector<std::uint8_t>& data) = 0;
};

}  // namespace digitalsignatures::timestamp
