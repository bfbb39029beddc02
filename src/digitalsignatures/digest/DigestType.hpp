#pragma once
#include <array>
#include <optional>
#include <string_view>

#include "platform/DigestAlgorithm.hpp"
#include "platform/EnumTable.hpp"

namespace digitalsignatures::digest {

// Message digests, named as digest engines are requested.
enum class DigestType { SHA_1, SHA_256, SHA_512, MD5, DEFAULT = SHA_1 };

struct DigestTypeRow {
    DigestType value;
    std::string_view name;
    std::string_view algorithm;
};

}  // namespace digitalsignatures::digest

template <>
struct platform::EnumRows<digitalsignatures::digest::DigestType> {
    using D = digitalsignatures::digest::DigestType;
    static constexpr std::array<digitalsignatures::digest::DigestTypeRow, 4> rows{{
        {D::SHA_1, "SHA_1", "SHA-1"},
        {D::SHA_256, "SHA_256", "SHA-256"},
        {D::SHA_512, "SHA_512", "SHA-512"},
        {D::MD5, "MD5", "MD5"},
    }};
};

namespace digitalsignatures::digest {

constexpr std::string_view getAlgorithm(DigestType type) { return platform::enums::row(type).algorithm; }

// How the platform computes this digest.
constexpr platform::DigestAlgorithm getDigestAlgorithm(DigestType type) {
    using P = platform::DigestAlgorithm;
    switch (type) {
        case DigestType::SHA_1: return P::SHA1;
        case DigestType::SHA_256: return P::SHA256;
        case DigestType::SHA_512: return P::SHA512;
        case DigestType::MD5: return P::MD5;
    }
    return P::SHA1;
}

// The first row whose algorithm equals the name ignoring letter case; absent
// when none does.
std::optional<DigestType> getDigestAlgorithmEnum(std::optional<std::string_view> name);

}  // namespace digitalsignatures::digest
