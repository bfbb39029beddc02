/*
 * Base64 is the outer layer: decrypt decodes before the wrapped crypter sees the data, and encrypt
 * encodes what comes back from it.
 */
#include "digitalsignatures/crypt/Base64Crypter.hpp"

#include "digitalsignatures/util/Base64Utils.hpp"

namespace digitalsignatures::crypt {

using util::Base64Utils;

std::vector<std::uint8_t> Base64Crypter::decrypt(std::span<const std::uint8_t> data) const {
    return decrypt(data, std::nullopt);
}

std::vector<std::uint8_t> Base64Crypter::decrypt(std::span<const std::uint8_t> data, Seed seed) const {
    // The qualified name is essential, since a plain decrypt would call this override again
    // without end.
    return DelegateCrypter::decrypt(Base64Utils::fromBase64(data), seed);
}

std::vector<std::uint8_t> Base64Crypter::encrypt(std::span<const std::uint8_t> data) const {
    return encrypt(data, std::nullopt);
}

std::vector<std::uint8_t> Base64Crypter::encrypt(std::span<const std::uint8_t> data, Seed seed) const {
    return Base64Utils::toBase64(DelegateCrypter::encrypt(data, seed));
}

}  // namespace digitalsignatures::crypt
