/*
 * Maps the platform's digest enumeration onto OpenSSL's numeric identifiers and computes hashes
 * and DigestInfo encodings with them. One switch supplies the identifier both for hashing and for
 * the algorithm field of a DigestInfo, so the two agree. Lookup by OID bypasses the enumeration
 * and asks OpenSSL directly: an unknown or unavailable digest gives nullopt, while a failure of
 * the hashing itself goes through ossl::check.
 */
#include "platform/DigestAlgorithm.hpp"

#include <openssl/evp.h>
#include <openssl/objects.h>
#include <openssl/x509.h>

#include <openssl/err.h>

#include <string>

#include "platform/OpenSsl.hpp"
#include "platform/Narrow.hpp"

namespace platform {

namespace {

int nidOf(DigestAlgorithm d) {
    switch (d) {
        case DigestAlgorithm::MD5: return NID_md5;
        case DigestAlgorithm::SHA1: return NID_sha1;
        case DigestAlgorithm::SHA256: return NID_sha256;
        case DigestAlgorithm::SHA512: return NID_sha512;
    }
    return NID_undef;
}

using X509SigPtr = std::unique_ptr<X509_SIG, ossl::Deleter<X509_SIG_free>>;

}  // namespace

const EVP_MD* evpMdOf(DigestAlgorithm algorithm) { return EVP_get_digestbynid(nidOf(algorithm)); }

std::vector<std::uint8_t> digest(DigestAlgorithm algorithm, std::span<const std::uint8_t> data) {
    std::vector<std::uint8_t> out(EVP_MAX_MD_SIZE);
    unsigned int length = 0;
    ossl::check(EVP_Digest(data.data(), data.size(), out.data(), &length, evpMdOf(algorithm),
                           nullptr),
                "EVP_Digest");
    out.resize(length);
    return out;
}

std::optional<std::vector<std::uint8_t>> digestByOid(std::string_view oid, std::span<const std::uint8_t> data) {
    // The 1 admits dotted numbers only, so a name such as "SHA256" does not parse and ends in
    // nullopt.
    const ossl::Asn1ObjectPtr object(OBJ_txt2obj(std::string(oid).c_str(), 1));
    if (!object || OBJ_obj2nid(object.get()) == NID_undef) {
        ERR_clear_error();
        return std::nullopt;
    }
    // A failed fetch queues errors; popping to the mark drops those and keeps entries queued
    // earlier.
    ERR_set_mark();
    const std::unique_ptr<EVP_MD, ossl::Deleter<EVP_MD_free>> md(
        EVP_MD_fetch(nullptr, OBJ_nid2sn(OBJ_obj2nid(object.get())), nullptr));
    ERR_pop_to_mark();
    if (!md) return std::nullopt;
    std::vector<std::uint8_t> out(static_cast<std::size_t>(EVP_MD_get_size(md.get())));
    unsigned int n = 0;
    ossl::check(EVP_Digest(data.data(), data.size(), out.data(), &n, md.get(), nullptr), "EVP_Digest");
    out.resize(n);
    return out;
}

std::vector<std::uint8_t> digestInfo(DigestAlgorithm algorithm, std::span<const std::uint8_t> hash) {
    X509SigPtr sig(ossl::check(X509_SIG_new(), "X509_SIG_new"));
    X509_ALGOR* identifier = nullptr;
    ASN1_OCTET_STRING* value = nullptr;
    // Both pointers lead into sig, which keeps ownership: filling them fills the structure encoded
    // below, and neither is freed here.
    X509_SIG_getm(sig.get(), &identifier, &value);
    ossl::check(X509_ALGOR_set0(identifier, OBJ_nid2obj(nidOf(algorithm)), V_ASN1_NULL, nullptr),
                "X509_ALGOR_set0");
    ossl::check(ASN1_OCTET_STRING_set(value, hash.data(), narrow<int>(hash.size(), "digest")), "ASN1_OCTET_STRING_set");
    return ossl::encode(sig.get(), [](const auto* v, unsigned char** out) { return i2d_X509_SIG(v, out); }, "i2d_X509_SIG");
}

}  // namespace platform
