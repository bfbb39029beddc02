#pragma once
#include <array>
#include <optional>
#include <string_view>

#include "platform/EnumTable.hpp"

namespace digitalsignatures::crypt {

// Secret-key algorithms, named as key generators and ciphers are requested.
// No key size belongs to a value: generation picks the algorithm's own.
enum class KeyType { ARCFOUR, DES, DESEDE, AES, BLOWFISH };

struct KeyTypeRow {
    KeyType value;
    std::string_view name;
    std::string_view algorithm;
};

}  // namespace digitalsignatures::crypt

template <>
struct platform::EnumRows<digitalsignatures::crypt::KeyType> {
    using K = digitalsignatures::crypt::KeyType;
    static constexpr std::array<digitalsignatures::crypt::KeyTypeRow, 5> rows{{
        {K::ARCFOUR, "ARCFOUR", "ARCFOUR"},
        {K::DES, "DES", "DES"},
        {K::DESEDE, "DESEDE", "DESede"},
        {K::AES, "AES", "AES"},
        {K::BLOWFISH, "BLOWFISH", "Blowfish"},
    }};
};

namespace digitalsignatures::crypt {

constexpr std::string_view getAlgorithm(KeyType type) { return platform::enums::row(type).algorithm; }

// The first row whose algorithm equals the name ignoring letter case; absent
// for an absent name or one that matches no row.
std::optional<KeyType> getKeyType(std::optional<std::string_view> algorithm);

}  // namespace digitalsignatures::crypt
