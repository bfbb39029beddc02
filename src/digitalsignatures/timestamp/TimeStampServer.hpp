#pragma once
#include <cstdint>
#include <vector>

namespace digitalsignatures::timestamp {

// An issuer: the DER of an RFC 3161 request in, the DER of its reply out.
class TimeStampServer {
public:
    virtual ~TimeStampServer() = default;
    virtual std::vector<std::uint8_t> getTimeStamp(const std::vector<std::uint8_t>& request) = 0;
};

}  // namespace digitalsignatures::timestamp
