#pragma once
#include "digitalsignatures/crypt/Crypter.hpp"

namespace digitalsignatures::crypt {

// A crypter that hands every operation to the one it wraps; decorators
// change what passes.
class DelegateCrypter : public Crypter {
public:
    // A null crypter fails the argument check ("error.notNull").
    explicit DelegateCrypter(CrypterPtr crypter);

    std::vector<std::uint8_t> decrypt(std::span<const std::uint8_t> data) const override;
    std::vector<std::uint8_t> decrypt(std::span<const std::uint8_t> data, Seed seed) const override;
    std::vector<std::uint8_t> encrypt(std::span<const std::uint8_t> data) const override;
    std::vector<std::uint8_t> encrypt(std::span<const std::uint8_t> data, Seed seed) const override;

    const CrypterPtr& crypter() const noexcept { return crypter_; }

private:
    CrypterPtr crypter_;
};

}  // namespace digitalsignatures::crypt
