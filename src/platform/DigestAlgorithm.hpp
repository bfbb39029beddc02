#pragma once
#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

#include <openssl/types.h>

#include "platform/EnumTable.hpp"

namespace platform {

// The message digests the platform computes and names in signatures.
enum class DigestAlgorithm { MD5, SHA1, SHA256, SHA512 };

struct DigestAlgorithmRow {
    DigestAlgorithm value;
    std::string_view name;
    std::string_view algorithm;  // as digest engines are requested
};

}  // namespace platform

template <>
struct platform::EnumRows<platform::DigestAlgorithm> {
    using D = platform::DigestAlgorithm;
    static constexpr std::array<platform::DigestAlgorithmRow, 4> rows{{
        {D::MD5, "MD5", "MD5"},
        {D::SHA1, "SHA1", "SHA-1"},
        {D::SHA256, "SHA256", "SHA-256"},
        {D::SHA512, "SHA512", "SHA-512"},
    }};
};

namespace platform {

// "SHA-256" ...
constexpr std::string_view algorithmName(DigestAlgorithm d) { return enums::row(d).algorithm; }

// The dotted object identifier that names the digest in algorithm identifiers.
constexpr std::string_view oidOf(DigestAlgorithm d) {
    switch (d) {
        case DigestAlgorithm::MD5: return "1.2.840.113549.2.5";
        case DigestAlgorithm::SHA1: return "1.3.14.3.2.26";
        case DigestAlgorithm::SHA256: return "2.16.840.1.101.3.4.2.1";
        case DigestAlgorithm::SHA512: return "2.16.840.1.101.3.4.2.3";
    }
    return {};
}

// OpenSSL's implementation of the digest.
const EVP_MD* evpMdOf(DigestAlgorithm algorithm);

// The digest of data.
std::vector<std::uint8_t> digest(DigestAlgorithm algorithm, std::span<const std::uint8_t> data);

// The digest of data under the hash a dotted OID names (any OpenSSL
// offers, SHA-384 included); absent when it offers none.
std::optional<std::vector<std::uint8_t>> digestByOid(std::string_view oid, std::span<const std::uint8_t> data);

// DER DigestInfo (PKCS#1 v1.5) around a hash: the algorithm's identifier with
// NULL parameters and the hash as given, whatever its length.
std::vector<std::uint8_t> digestInfo(DigestAlgorithm algorithm, std::span<const std::uint8_t> hash);

}  // namespace platform
