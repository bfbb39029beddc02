/*
 * Puts hexadecimal text around the wrapped crypter: decoding comes before decryption, encoding
 * after encryption.
 */
#include "digitalsignatures/crypt/HexCrypter.hpp"

#include "digitalsignatures/util/Assert.hpp"
#include "digitalsignatures/util/HexUtils.hpp"

namespace digitalsignatures::crypt {

using util::HexUtils;

std::vector<std::uint8_t> HexCrypter::decrypt(std::span<const std::uint8_t> data) const {
    const auto bytes = HexUtils::fromHex(data);
    // Blank text gives no value here, so this check must come before the dereference below.
    util::Assert::notNull(bytes, "data");
    return DelegateCrypter::decrypt(*bytes);
}

std::vector<std::uint8_t> HexCrypter::encrypt(std::span<const std::uint8_t> data) const {
    return HexUtils::toHex(DelegateCrypter::encrypt(data));
}

}  // namespace digitalsignatures::crypt
