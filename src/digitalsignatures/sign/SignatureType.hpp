#pragma once
#include <array>
#include <optional>
#include <string_view>

#include "digitalsignatures/crypt/KeyPairType.hpp"
#include "digitalsignatures/digest/DigestType.hpp"
#include "platform/EnumTable.hpp"
#include "platform/SignatureScheme.hpp"

namespace digitalsignatures::sign {

// Signature algorithms, named as signature engines are requested, each with
// its key-pair and digest algorithm. The NONEwith rows sign data the caller
// has already hashed; there is no raw RSA row.
enum class SignatureType {
    MD5_RSA,
    SHA1_RSA,
    SHA256_RSA,
    SHA512_RSA,
    SHA1_DSA,
    SHA1_ECDSA,
    SHA256_ECDSA,
    SHA512_ECDSA,
    NONE_DSA,
    NONE_ECDSA,
};

struct SignatureTypeRow {
    SignatureType value;
    std::string_view name;
    std::string_view algorithm;
    crypt::KeyPairType keyPairType;
    std::optional<digest::DigestType> digestType;
    std::optional<std::string_view> signatureMethod;  // XML Signature method identifier
};

}  // namespace digitalsignatures::sign

template <>
struct platform::EnumRows<digitalsignatures::sign::SignatureType> {
    using S = digitalsignatures::sign::SignatureType;
    using K = digitalsignatures::crypt::KeyPairType;
    using D = digitalsignatures::digest::DigestType;
    static constexpr std::string_view kRsaSha1 = "http://www.w3.org/2000/09/xmldsig#rsa-sha1";
    static constexpr std::string_view kDsaSha1 = "http://www.w3.org/2000/09/xmldsig#dsa-sha1";
    static constexpr std::array<digitalsignatures::sign::SignatureTypeRow, 10> rows{{
        {S::MD5_RSA, "MD5_RSA", "MD5withRSA", K::RSA, D::MD5, std::nullopt},
        {S::SHA1_RSA, "SHA1_RSA", "SHA1withRSA", K::RSA, D::SHA_1, kRsaSha1},
        {S::SHA256_RSA, "SHA256_RSA", "SHA256withRSA", K::RSA, D::SHA_256, std::nullopt},
        {S::SHA512_RSA, "SHA512_RSA", "SHA512withRSA", K::RSA, D::SHA_512, std::nullopt},
        {S::SHA1_DSA, "SHA1_DSA", "SHA1withDSA", K::DSA, D::SHA_1, kDsaSha1},
        {S::SHA1_ECDSA, "SHA1_ECDSA", "SHA1withECDSA", K::EC, D::SHA_1, std::nullopt},
        {S::SHA256_ECDSA, "SHA256_ECDSA", "SHA256withECDSA", K::EC, D::SHA_256, std::nullopt},
        {S::SHA512_ECDSA, "SHA512_ECDSA", "SHA512withECDSA", K::EC, D::SHA_512, std::nullopt},
        {S::NONE_DSA, "NONE_DSA", "NONEwithDSA", K::DSA, std::nullopt, std::nullopt},
        {S::NONE_ECDSA, "NONE_ECDSA", "NONEwithECDSA", K::EC, std::nullopt, std::nullopt},
    }};
};

namespace digitalsignatures::sign {

constexpr std::string_view getAlgorithm(SignatureType type) { return platform::enums::row(type).algorithm; }
constexpr crypt::KeyPairType getKeyPairType(SignatureType type) { return platform::enums::row(type).keyPairType; }
constexpr std::optional<digest::DigestType> getDigestType(SignatureType type) {
    return platform::enums::row(type).digestType;
}
constexpr std::optional<std::string_view> getSignatureMethod(SignatureType type) {
    return platform::enums::row(type).signatureMethod;
}

// How a platform key signs this type.
constexpr platform::SignatureScheme getSignatureScheme(SignatureType type) {
    using P = platform::SignatureScheme;
    switch (type) {
        case SignatureType::MD5_RSA: return P::MD5_RSA;
        case SignatureType::SHA1_RSA: return P::SHA1_RSA;
        case SignatureType::SHA256_RSA: return P::SHA256_RSA;
        case SignatureType::SHA512_RSA: return P::SHA512_RSA;
        case SignatureType::SHA1_DSA: return P::SHA1_DSA;
        case SignatureType::SHA1_ECDSA: return P::SHA1_ECDSA;
        case SignatureType::SHA256_ECDSA: return P::SHA256_ECDSA;
        case SignatureType::SHA512_ECDSA: return P::SHA512_ECDSA;
        case SignatureType::NONE_DSA: return P::NONE_DSA;
        case SignatureType::NONE_ECDSA: return P::NONE_ECDSA;
    }
    return P::NONE_RSA;
}

// The row named by an engine algorithm name, ignoring letter case; absent
// for an absent, blank or unknown name. A longer name that begins with a
// row's name (such as "SHA256withRSAEncryption") resolves to that row, unless
// its remainder names another scheme (such as "andMGF1", "/PSS"). The name is
// not trimmed.
std::optional<SignatureType> getSignType(std::optional<std::string_view> name);

}  // namespace digitalsignatures::sign
