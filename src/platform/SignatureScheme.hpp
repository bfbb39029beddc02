#pragma once
#include <array>
#include <optional>
#include <string_view>

#include "platform/DigestAlgorithm.hpp"
#include "platform/EnumTable.hpp"

namespace platform {

// How a private key signs: the key's algorithm and the digest taken of the
// data first. The NONE rows sign the given bytes as they stand (for RSA a
// DigestInfo the caller built, PKCS#1 v1.5 type 1); DSA and ECDSA signatures
// come out DER encoded, as their algorithm identifiers expect.
enum class SignatureScheme {
    MD5_RSA,
    SHA1_RSA,
    SHA256_RSA,
    SHA512_RSA,
    NONE_RSA,
    SHA1_DSA,
    NONE_DSA,
    SHA1_ECDSA,
    SHA256_ECDSA,
    SHA512_ECDSA,
    NONE_ECDSA,
};

struct SignatureSchemeRow {
    SignatureScheme value;
    std::string_view name;
    std::string_view algorithm;     // as signature engines are requested
    std::string_view keyAlgorithm;  // PrivateKey::algorithm() of the keys that sign it
    std::optional<DigestAlgorithm> digest;
};

}  // namespace platform

template <>
struct platform::EnumRows<platform::SignatureScheme> {
    using S = platform::SignatureScheme;
    using D = platform::DigestAlgorithm;
    static constexpr std::array<platform::SignatureSchemeRow, 11> rows{{
        {S::MD5_RSA, "MD5_RSA", "MD5withRSA", "RSA", D::MD5},
        {S::SHA1_RSA, "SHA1_RSA", "SHA1withRSA", "RSA", D::SHA1},
        {S::SHA256_RSA, "SHA256_RSA", "SHA256withRSA", "RSA", D::SHA256},
        {S::SHA512_RSA, "SHA512_RSA", "SHA512withRSA", "RSA", D::SHA512},
        {S::NONE_RSA, "NONE_RSA", "NONEwithRSA", "RSA", std::nullopt},
        {S::SHA1_DSA, "SHA1_DSA", "SHA1withDSA", "DSA", D::SHA1},
        {S::NONE_DSA, "NONE_DSA", "NONEwithDSA", "DSA", std::nullopt},
        {S::SHA1_ECDSA, "SHA1_ECDSA", "SHA1withECDSA", "EC", D::SHA1},
        {S::SHA256_ECDSA, "SHA256_ECDSA", "SHA256withECDSA", "EC", D::SHA256},
        {S::SHA512_ECDSA, "SHA512_ECDSA", "SHA512withECDSA", "EC", D::SHA512},
        {S::NONE_ECDSA, "NONE_ECDSA", "NONEwithECDSA", "EC", std::nullopt},
    }};
};

namespace platform {

// "SHA256withRSA" ...
constexpr std::string_view algorithmName(SignatureScheme s) { return enums::row(s).algorithm; }
// "RSA", "DSA" or "EC".
constexpr std::string_view keyAlgorithmOf(SignatureScheme s) { return enums::row(s).keyAlgorithm; }
// Absent for the NONE rows.
constexpr std::optional<DigestAlgorithm> digestOf(SignatureScheme s) { return enums::row(s).digest; }

}  // namespace platform
