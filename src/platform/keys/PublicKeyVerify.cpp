// PublicKey::verify, apart from the key's decoding.
#include <openssl/ecdsa.h>
#include <openssl/err.h>
#include <openssl/rsa.h>

#include "platform/DigestAlgorithm.hpp"
#include "platform/Narrow.hpp"
#include "platform/keys/InvalidKeyError.hpp"
#include "platform/keys/MalformedSignatureError.hpp"
#include "platform/keys/PublicKey.hpp"
#include "platform/keystore/PrivateKey.hpp"

namespace platform {

namespace {

using EcdsaSigPtr = std::unique_ptr<ECDSA_SIG, ossl::Deleter<ECDSA_SIG_free>>;

// DSA and ECDSA signatures are one DER SEQUENCE of two INTEGERs and nothing
// after it; BER forms and redundant leading zeros are refused, so a value
// reads the same here as in a strict DER reader.
void requireDerPair(std::span<const std::uint8_t> signature) {
    const unsigned char* p = signature.data();
    EcdsaSigPtr sig(d2i_ECDSA_SIG(nullptr, &p, narrow<long>(signature.size(), "signature")));
    bool strict = sig && p == signature.data() + signature.size();
    if (strict) {
        unsigned char* der = nullptr;
        const int n = i2d_ECDSA_SIG(sig.get(), &der);
        strict = n > 0 && static_cast<std::size_t>(n) == signature.size() &&
                 std::equal(signature.begin(), signature.end(), der);
        OPENSSL_free(der);
    }
    if (!strict) {
        ERR_clear_error();
        throw MalformedSignatureError("Invalid encoding for signature");
    }
}

// OpenSSL answers 1 for a match, 0 or less for anything else; past the
// checks above, anything else is a mismatch.
bool verdict(int rc) {
    if (rc == 1) return true;
    ERR_clear_error();
    return false;
}

}  // namespace

bool PublicKey::verify(SignatureScheme scheme, std::span<const std::uint8_t> data,
                       std::span<const std::uint8_t> signature) const {
    if (keyAlgorithmOf(scheme) != nameOf(algorithm_))
        throw InvalidKeyError(std::string(algorithmName(scheme)) + " Signature not available for a " +
                              algorithm() + " key");
    if (!digestOf(scheme)) requireRawInput(scheme, data.size());
    if (algorithm_ == KeyAlgorithm::RSA) {
        const int expected = EVP_PKEY_get_size(key_.get());
        if (signature.size() != static_cast<std::size_t>(expected))
            throw MalformedSignatureError("Signature length not correct: got " + std::to_string(signature.size()) +
                                          " but was expecting " + std::to_string(expected));
    } else {
        requireDerPair(signature);
    }
    if (const auto digest = digestOf(scheme)) {
        ossl::EvpMdCtxPtr ctx(ossl::check(EVP_MD_CTX_new(), "EVP_MD_CTX_new"));
        ossl::check(EVP_DigestVerifyInit(ctx.get(), nullptr, evpMdOf(*digest), nullptr, key_.get()),
                    "EVP_DigestVerifyInit");
        return verdict(EVP_DigestVerify(ctx.get(), signature.data(), signature.size(), data.data(), data.size()));
    }
    ossl::EvpPkeyCtxPtr ctx(ossl::check(EVP_PKEY_CTX_new_from_pkey(nullptr, key_.get(), nullptr), "EVP_PKEY_CTX_new"));
    ossl::check(EVP_PKEY_verify_init(ctx.get()), "EVP_PKEY_verify_init");
    if (algorithm_ == KeyAlgorithm::RSA)
        ossl::check(EVP_PKEY_CTX_set_rsa_padding(ctx.get(), RSA_PKCS1_PADDING), "EVP_PKEY_CTX_set_rsa_padding");
    return verdict(EVP_PKEY_verify(ctx.get(), signature.data(), signature.size(), data.data(), data.size()));
}

}  // namespace platform
