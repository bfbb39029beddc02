#pragma once
#include <cstdint>
#include <memory>
#include <span>
#include <vector>

namespace digitalsignatures::sign {

// A raw signature over bytes, without any envelope. verify answers false for
// a readable signature that does not match and throws SignerException for
// one that cannot be read as a signature of the algorithm.
class Signer {
public:
    virtual ~Signer() = default;
    virtual std::vector<std::uint8_t> sign(std::span<const std::uint8_t> data) const = 0;
    virtual bool verify(std::span<const std::uint8_t> data, std::span<const std::uint8_t> signature) const = 0;
};

using SignerPtr = std::shared_ptr<const Signer>;

}  // namespace digitalsignatures::sign
