#pragma once
#include <array>
#include <optional>
#include <string_view>

#include "platform/EnumTable.hpp"
#include "platform/keys/KeyAlgorithm.hpp"

namespace digitalsignatures::crypt {

// Key-pair algorithms, named as key-pair generators and key factories are
// requested.
enum class KeyPairType { RSA, DSA, EC, DIFFIE_HELLMAN };

struct KeyPairTypeRow {
    KeyPairType value;
    std::string_view name;
    std::string_view algorithm;
    platform::KeyAlgorithm keyAlgorithm;  // the platform's keys of this algorithm
};

}  // namespace digitalsignatures::crypt

template <>
struct platform::EnumRows<digitalsignatures::crypt::KeyPairType> {
    using K = digitalsignatures::crypt::KeyPairType;
    using A = platform::KeyAlgorithm;
    static constexpr std::array<digitalsignatures::crypt::KeyPairTypeRow, 4> rows{{
        {K::RSA, "RSA", "RSA", A::RSA},
        {K::DSA, "DSA", "DSA", A::DSA},
        {K::EC, "EC", "EC", A::EC},
        {K::DIFFIE_HELLMAN, "DIFFIE_HELLMAN", "DiffieHellman", A::DH},
    }};
};

namespace digitalsignatures::crypt {

constexpr std::string_view getAlgorithm(KeyPairType type) { return platform::enums::row(type).algorithm; }
constexpr platform::KeyAlgorithm getKeyAlgorithm(KeyPairType type) { return platform::enums::row(type).keyAlgorithm; }

// The first row whose algorithm equals the name ignoring letter case; absent
// when none does.
std::optional<KeyPairType> getKeyPairType(std::optional<std::string_view> name);

}  // namespace digitalsignatures::crypt
