#pragma once
#include "digitalsignatures/crypt/Crypter.hpp"

namespace digitalsignatures::crypt {

// Base of the cipher crypters: the forms without a seed are the seeded forms
// with an absent seed.
class AbstractCrypter : public Crypter {
public:
    using Crypter::decrypt;
    using Crypter::encrypt;
    std::vector<std::uint8_t> decrypt(std::span<const std::uint8_t> data) const final {
        return decrypt(data, std::nullopt);
    }
    std::vector<std::uint8_t> encrypt(std::span<const std::uint8_t> data) const final {
        return encrypt(data, std::nullopt);
    }
};

}  // namespace digitalsignatures::crypt
