#pragma once
#include <cstdint>
#include <span>
#include <vector>

namespace digitalsignatures {

// A two-way transformation of bytes (a crypter's decrypt and encrypt, a
// digest's one way). A form that an encoder cannot do fails at once with
// platform::UnsupportedOperationError.
class Encoder {
public:
    virtual ~Encoder() = default;
    virtual std::vector<std::uint8_t> decode(std::span<const std::uint8_t> data) const = 0;
    virtual std::vector<std::uint8_t> encode(std::span<const std::uint8_t> data) const = 0;
};

}  // namespace digitalsignatures
