#pragma once
#include <string>
#include <string_view>

#include "digitalsignatures/crypt/DelegateCrypter.hpp"

namespace digitalsignatures::crypt {

// Text in, text out (UTF-8) around the wrapped crypter's seeded forms: the
// result is the wrapped crypter's output bytes read as text, printable when
// those forms give text (a Base64Crypter's do; a HexCrypter's seeded forms
// give raw bytes).
class AsStringCrypter final : public DelegateCrypter {
public:
    using DelegateCrypter::DelegateCrypter;

    // Blank text fails the argument check ("Objeto sem Conteudo") before
    // anything is decrypted or encrypted.
    std::string decryptAsString(std::string_view text, Seed seed = std::nullopt) const;
    std::string decryptAsString(std::span<const std::uint8_t> data, Seed seed = std::nullopt) const;
    std::string encryptAsString(std::string_view text, Seed seed = std::nullopt) const;
    std::string encryptAsString(std::span<const std::uint8_t> data, Seed seed = std::nullopt) const;
};

}  // namespace digitalsignatures::crypt
