#pragma once
#include <cstdint>
#include <vector>

namespace digitalsignatures::timestamp {

// A transport: the DER of an RFC 3161 request in, the DER of the reply out.
class TimeStampProcessor {
public:
    virtual ~TimeStampProcessor() = default;
    virtual std::vector<std::uint8_t> getBinaryResponse(const std::vector<std::uint8_t>& request) = 0;
};

}  // namespace digitalsignatures::timestamp
