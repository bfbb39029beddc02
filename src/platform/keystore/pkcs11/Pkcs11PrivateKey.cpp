#include "platform/keystore/pkcs11/Pkcs11PrivateKey.hpp"

#include <stdexcept>

#include <openssl/evp.h>
#include <openssl/objects.h>
#include <openssl/x509.h>

#include "platform/Ascii.hpp"
#include "platform/OpenSsl.hpp"
#include "platform/keystore/pkcs11/Pkcs11KeyStore.hpp"

namespace platform {

namespace {

using platform::ascii::equalsIgnoreCase;

int digestNid(std::string_view digest) {
    if (equalsIgnoreCase(digest, "SHA-256")) return NID_sha256;
    if (equalsIgnoreCase(digest, "SHA-512")) return NID_sha512;
    if (equalsIgnoreCase(digest, "SHA-1")) return NID_sha1;
    throw std::invalid_argument("Unsupported digest: " + std::string(digest));
}

std::vector<std::uint8_t> digestOf(int nid, std::span<const std::uint8_t> data) {
    unsigned char out[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    ossl::check(EVP_Digest(data.data(), data.size(), out, &length, EVP_get_digestbynid(nid), nullptr),
                "EVP_Digest");
    return {out, out + length};
}

using X509SigPtr = std::unique_ptr<X509_SIG, ossl::Deleter<X509_SIG_free>>;

}  // namespace

std::vector<std::uint8_t> digestInfo(std::string_view digest, std::span<const std::uint8_t> hash) {
    const int nid = digestNid(digest);
    X509SigPtr sig(ossl::check(X509_SIG_new(), "X509_SIG_new"));
    X509_ALGOR* algorithm = nullptr;
    ASN1_OCTET_STRING* value = nullptr;
    X509_SIG_getm(sig.get(), &algorithm, &value);
    ossl::check(X509_ALGOR_set0(algorithm, OBJ_nid2obj(nid), V_ASN1_NULL, nullptr), "X509_ALGOR_set0");
    ossl::check(ASN1_OCTET_STRING_set(value, hash.data(), static_cast<int>(hash.size())),
                "ASN1_OCTET_STRING_set");
    unsigned char* der = nullptr;
    const int length = ossl::check(i2d_X509_SIG(sig.get(), &der), "i2d_X509_SIG");
    std::vector<std::uint8_t> out(der, der + length);
    OPENSSL_free(der);
    return out;
}

Pkcs11PrivateKey::Pkcs11PrivateKey(std::shared_ptr<Pkcs11TokenSession> session, CK_OBJECT_HANDLE handle,
                                   CK_KEY_TYPE keyType)
    : session_(std::move(session)), handle_(handle), keyType_(keyType) {}

std::string Pkcs11PrivateKey::algorithm() const {
    switch (keyType_) {
        case CKK_RSA: return "RSA";
        case CKK_EC: return "EC";
        case CKK_DSA: return "DSA";
        default: return "UNKNOWN";
    }
}

std::vector<std::uint8_t> Pkcs11PrivateKey::sign(std::string_view algorithm,
                                                 std::span<const std::uint8_t> data) const {
    if (keyType_ != CKK_RSA)
        throw Exception("Unsupported signature algorithm for a " + this->algorithm() +
                        " key: " + std::string(algorithm));
    std::vector<std::uint8_t> block;
    if (equalsIgnoreCase(algorithm, "SHA256WithRSA")) {
        block = digestInfo("SHA-256", digestOf(NID_sha256, data));
    } else if (equalsIgnoreCase(algorithm, "SHA512WithRSA")) {
        block = digestInfo("SHA-512", digestOf(NID_sha512, data));
    } else if (equalsIgnoreCase(algorithm, "NONEwithRSA")) {
        block.assign(data.begin(), data.end());
    } else {
        throw Exception("Unsupported signature algorithm: " + std::string(algorithm));
    }
    std::lock_guard lock(session_->mutex);
    return session_->session.sign(CKM_RSA_PKCS, handle_, block);
}

}  // namespace platform
