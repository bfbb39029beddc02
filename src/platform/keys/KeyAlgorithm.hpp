#pragma once
#include <array>
#include <optional>
#include <string_view>

#include <openssl/types.h>

#include "platform/EnumTable.hpp"

namespace platform {

// The asymmetric key algorithms the platform holds keys of; `name` is what a
// key's algorithm() answers.
enum class KeyAlgorithm { RSA, DSA, EC, DH };

struct KeyAlgorithmRow {
    KeyAlgorithm value;
    std::string_view name;
};

}  // namespace platform

template <>
struct platform::EnumRows<platform::KeyAlgorithm> {
    using K = platform::KeyAlgorithm;
    static constexpr std::array<platform::KeyAlgorithmRow, 4> rows{{
        {K::RSA, "RSA"},
        {K::DSA, "DSA"},
        {K::EC, "EC"},
        {K::DH, "DH"},
    }};
};

namespace platform {

constexpr std::string_view nameOf(KeyAlgorithm algorithm) { return enums::row(algorithm).name; }

// The algorithm of an OpenSSL key; absent for kinds the platform does not
// hold (RSA-PSS, EdDSA, ...). X9.42 DH keys count as DH.
std::optional<KeyAlgorithm> keyAlgorithmOf(const EVP_PKEY* key);

// The same for a key the platform must hold: InvalidKeyError for a null
// handle, a kind of its own, or (when `expected` is given) another algorithm.
KeyAlgorithm requireSupportedKey(const EVP_PKEY* key, std::optional<KeyAlgorithm> expected = std::nullopt);

}  // namespace platform
