#pragma once
#include <cstdint>
#include <memory>
#include <span>
#include <vector>

namespace digitalsignatures::digest {

// A message digest behind one operation; decorators change how the result
// travels (hexadecimal or Base64 text).
class Digester {
public:
    virtual ~Digester() = default;
    virtual std::vector<std::uint8_t> digest(std::span<const std::uint8_t> data) const = 0;
};

using DigesterPtr = std::shared_ptr<const Digester>;

}  // namespace digitalsignatures::digest
