/*
 * Forwards both the seeded and the unseeded forms to the matching overload of the wrapped crypter.
 * A subclass that overrides one form therefore leaves the other going straight to the wrapped
 * object.
 */
#include "digitalsignatures/crypt/DelegateCrypter.hpp"

#include "digitalsignatures/util/Assert.hpp"

namespace digitalsignatures::crypt {

DelegateCrypter::DelegateCrypter(CrypterPtr crypter) : crypter_(std::move(crypter)) {
    // Checks the member, since the parameter has already been moved from and would be null here.
    util::Assert::notNull(crypter_, "crypter");
}

std::vector<std::uint8_t> DelegateCrypter::decrypt(std::span<const std::uint8_t> data) const {
    return crypter_->decrypt(data);
}

std::vector<std::uint8_t> DelegateCrypter::decrypt(std::span<const std::uint8_t> data, Seed seed) const {
    return crypter_->decrypt(data, seed);
}

std::vector<std::uint8_t> DelegateCrypter::encrypt(std::span<const std::uint8_t> data) const {
    return crypter_->encrypt(data);
}

std::vector<std::uint8_t> DelegateCrypter::encrypt(std::span<const std::uint8_t> data, Seed seed) const {
    return crypter_->encrypt(data, seed);
}

}  // namespace digitalsignatures::crypt
