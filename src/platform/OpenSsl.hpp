#pragma once
// RAII owners for OpenSSL objects and the one wrapper that turns a failing
// OpenSSL call into a typed exception carrying the function name and the
// library's error queue.
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include <openssl/asn1.h>
#include <openssl/bio.h>
#include <openssl/bn.h>
#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/ocsp.h>
#include <openssl/pkcs12.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>

#include "platform/CDeleter.hpp"
#include "platform/Exception.hpp"

namespace platform::ossl {

class OpenSslError : public platform::Exception {
public:
    // Drains the thread's OpenSSL error queue into the message.
    explicit OpenSslError(std::string_view function);
};

template <auto Free>
using Deleter = platform::CDeleter<Free>;

using X509Ptr = std::unique_ptr<X509, Deleter<X509_free>>;
using X509CrlPtr = std::unique_ptr<X509_CRL, Deleter<X509_CRL_free>>;
using X509NamePtr = std::unique_ptr<X509_NAME, Deleter<X509_NAME_free>>;
using X509ExtensionPtr = std::unique_ptr<X509_EXTENSION, Deleter<X509_EXTENSION_free>>;
using X509StorePtr = std::unique_ptr<X509_STORE, Deleter<X509_STORE_free>>;
using X509StoreCtxPtr = std::unique_ptr<X509_STORE_CTX, Deleter<X509_STORE_CTX_free>>;
using EvpPkeyPtr = std::unique_ptr<EVP_PKEY, Deleter<EVP_PKEY_free>>;
using EvpPkeyCtxPtr = std::unique_ptr<EVP_PKEY_CTX, Deleter<EVP_PKEY_CTX_free>>;
using EvpMdCtxPtr = std::unique_ptr<EVP_MD_CTX, Deleter<EVP_MD_CTX_free>>;
using EvpCipherCtxPtr = std::unique_ptr<EVP_CIPHER_CTX, Deleter<EVP_CIPHER_CTX_free>>;
using BioPtr = std::unique_ptr<BIO, Deleter<BIO_free_all>>;
using BignumPtr = std::unique_ptr<BIGNUM, Deleter<BN_free>>;
using Asn1IntegerPtr = std::unique_ptr<ASN1_INTEGER, Deleter<ASN1_INTEGER_free>>;
using Asn1OctetStringPtr = std::unique_ptr<ASN1_OCTET_STRING, Deleter<ASN1_OCTET_STRING_free>>;
using Asn1ObjectPtr = std::unique_ptr<ASN1_OBJECT, Deleter<ASN1_OBJECT_free>>;
using Asn1TypePtr = std::unique_ptr<ASN1_TYPE, Deleter<ASN1_TYPE_free>>;
using GeneralNamesPtr = std::unique_ptr<GENERAL_NAMES, Deleter<GENERAL_NAMES_free>>;
using CertificatePoliciesPtr = std::unique_ptr<CERTIFICATEPOLICIES, Deleter<CERTIFICATEPOLICIES_free>>;
using Pkcs12Ptr = std::unique_ptr<PKCS12, Deleter<PKCS12_free>>;
using OcspRequestPtr = std::unique_ptr<OCSP_REQUEST, Deleter<OCSP_REQUEST_free>>;
using OcspResponsePtr = std::unique_ptr<OCSP_RESPONSE, Deleter<OCSP_RESPONSE_free>>;
using OcspBasicResponsePtr = std::unique_ptr<OCSP_BASICRESP, Deleter<OCSP_BASICRESP_free>>;

// A buffer OpenSSL allocated for its caller; `wipe` bytes of it are cleared
// first when it held a secret. (OPENSSL_free is a macro: no CDeleter.)
struct BufferDeleter {
    std::size_t wipe = 0;
    void operator()(void* p) const noexcept { OPENSSL_clear_free(p, wipe); }
};
template <typename T>
using BufferPtr = std::unique_ptr<T, BufferDeleter>;

struct X509StackDeleter {
    void operator()(STACK_OF(X509) * s) const noexcept { sk_X509_pop_free(s, X509_free); }
};
using X509StackPtr = std::unique_ptr<STACK_OF(X509), X509StackDeleter>;

// Returns p, or throws OpenSslError(function) when it is null.
template <typename T>
T* check(T* p, std::string_view function) {
    if (p == nullptr) throw OpenSslError(function);
    return p;
}

// Returns rc, or throws OpenSslError(function) when rc <= 0.
inline int check(int rc, std::string_view function) {
    if (rc <= 0) throw OpenSslError(function);
    return rc;
}

// The DER of an OpenSSL object through its i2d function, in two passes so no
// buffer of OpenSSL's is left to free. Throws OpenSslError(function).
template <typename T, typename Encode>
std::vector<std::uint8_t> encode(const T* value, Encode i2d, std::string_view function = "i2d") {
    const int n = check(i2d(value, nullptr), function);
    std::vector<std::uint8_t> out(static_cast<std::size_t>(n));
    unsigned char* p = out.data();
    check(i2d(value, &p), function);
    return out;
}

// The text of an ASN.1 string type as UTF-8; empty when it cannot be converted.
std::string utf8Of(const ASN1_STRING* s);

// Called first by a program's main (and by ensureProviders): a program that
// carries its own libcrypto reads no OpenSSL configuration file, since one
// that loads provider modules or engines would bring the system's shared
// libcrypto in beside it. Other programs keep the system's configuration.
void initialize();
// Loads the "default" provider once: every algorithm but the legacy ones.
void ensureProviders();
// Loads the "legacy" provider once beside it, for what only it has (DES,
// RC2, RC4, Blowfish, PBKDF1: old PKCS#12 files and the crypters of those
// ciphers); nothing else asks for it. A program linked with its own copy of
// libcrypto (the host outside sanitizer builds) refuses with
// platform::Exception instead: the provider module links the system's
// shared libcrypto and would load it as a second copy.
void ensureLegacyProvider();
// After an OpenSSL call failed: when it failed for an algorithm that no
// loaded provider has and the legacy one is not loaded yet, loads it (as
// ensureLegacyProvider, refusal included), clears the error queue and
// returns true: the caller tries once more. False otherwise.
bool loadLegacyForUnsupported();

}  // namespace platform::ossl
