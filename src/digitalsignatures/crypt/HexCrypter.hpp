#pragma once
#include "digitalsignatures/crypt/DelegateCrypter.hpp"

namespace digitalsignatures::crypt {

// Cipher bytes as hexadecimal text, in the forms without a seed only:
// encrypt gives lower-case digits, decrypt reads either case. The seeded
// forms pass the raw bytes through unchanged.
class HexCrypter final : public DelegateCrypter {
public:
    using DelegateCrypter::DelegateCrypter;
    using DelegateCrypter::decrypt;
    using DelegateCrypter::encrypt;

    // Text that is blank once trimmed holds no data: the argument check
    // fails ("error.notNull"); a character that is no digit is
    // platform::NumberFormatError, an odd count platform::IndexOutOfBoundsError.
    std::vector<std::uint8_t> decrypt(std::span<const std::uint8_t> data) const override;
    std::vector<std::uint8_t> encrypt(std::span<const std::uint8_t> data) const override;
};

}  // namespace digitalsignatures::crypt
