/*
 * Reads, signs with and writes out private keys held as OpenSSL handles. fromPkcs8 parses the DER
 * wrapper, converts it to a handle and checks its algorithm before the constructor takes
 * ownership. sign checks the scheme against the key, then goes through signDigesting when the
 * scheme has a digest and through signRaw when it has none.
 */
#include "platform/keys/SoftwarePrivateKey.hpp"

#include <openssl/rsa.h>
#include <openssl/x509.h>

#include "platform/DigestAlgorithm.hpp"
#include "platform/keys/InvalidKeyError.hpp"
#include "platform/Narrow.hpp"

namespace platform {

namespace {

using Pkcs8Ptr = std::unique_ptr<PKCS8_PRIV_KEY_INFO, ossl::Deleter<PKCS8_PRIV_KEY_INFO_free>>;

std::vector<std::uint8_t> signDigesting(EVP_PKEY* key, const EVP_MD* md, std::span<const std::uint8_t> data) {
    ossl::EvpMdCtxPtr ctx(ossl::check(EVP_MD_CTX_new(), "EVP_MD_CTX_new"));
    ossl::check(EVP_DigestSignInit(ctx.get(), nullptr, md, nullptr, key), "EVP_DigestSignInit");
    std::size_t length = 0;
    // With a null output this call only reports the largest size the signature can take.
    ossl::check(EVP_DigestSign(ctx.get(), nullptr, &length, data.data(), data.size()), "EVP_DigestSign");
    std::vector<std::uint8_t> out(length);
    ossl::check(EVP_DigestSign(ctx.get(), out.data(), &length, data.data(), data.size()), "EVP_DigestSign");
    // The second call sets the real length, which can be smaller for DSA and ECDSA because their
    // DER varies: a P-256 signature may be given 72 bytes and use 70.
    out.resize(length);
    return out;
}

std::vector<std::uint8_t> signRaw(EVP_PKEY* key, bool rsa, std::span<const std::uint8_t> data) {
    ossl::EvpPkeyCtxPtr ctx(ossl::check(EVP_PKEY_CTX_new_from_pkey(nullptr, key, nullptr), "EVP_PKEY_CTX_new"));
    ossl::check(EVP_PKEY_sign_init(ctx.get()), "EVP_PKEY_sign_init");
    // Set after the init call, which the context needs first. No digest is set, so the padding
    // goes around the data as given.
    if (rsa) ossl::check(EVP_PKEY_CTX_set_rsa_padding(ctx.get(), RSA_PKCS1_PADDING), "EVP_PKEY_CTX_set_rsa_padding");
    std::size_t length = 0;
    ossl::check(EVP_PKEY_sign(ctx.get(), nullptr, &length, data.data(), data.size()), "EVP_PKEY_sign");
    std::vector<std::uint8_t> out(length);
    ossl::check(EVP_PKEY_sign(ctx.get(), out.data(), &length, data.data(), data.size()), "EVP_PKEY_sign");
    out.resize(length);
    return out;
}

}  // namespace

// key_ is declared before algorithm_ and so is filled first; the check must read key_, as the
// parameter is empty by then.
SoftwarePrivateKey::SoftwarePrivateKey(ossl::EvpPkeyPtr key)
    : key_(std::move(key)), algorithm_(requireSupportedKey(key_.get())) {}

SoftwarePrivateKeyPtr SoftwarePrivateKey::fromPkcs8(std::span<const std::uint8_t> der,
                                                    std::optional<KeyAlgorithm> expected) {
    ossl::ensureProviders();
    const unsigned char* p = der.data();
    Pkcs8Ptr info(d2i_PKCS8_PRIV_KEY_INFO(nullptr, &p, narrow<long>(der.size(), "PKCS#8 DER")));
    if (!info) throw InvalidKeyError(ossl::OpenSslError("d2i_PKCS8_PRIV_KEY_INFO").what());
    if (p != der.data() + der.size()) throw InvalidKeyError("extra data after the private key");
    // The first step read only the outer structure; this one decodes the key inside it, so a
    // well-formed wrapper can still fail here.
    ossl::EvpPkeyPtr key(EVP_PKCS82PKEY(info.get()));
    if (!key) throw InvalidKeyError(ossl::OpenSslError("EVP_PKCS82PKEY").what());
    // The constructor checks the kind again but knows nothing of the expected algorithm, so that
    // is checked here.
    requireSupportedKey(key.get(), expected);
    return std::make_shared<const SoftwarePrivateKey>(std::move(key));
}

std::vector<std::uint8_t> SoftwarePrivateKey::sign(SignatureScheme scheme, std::span<const std::uint8_t> data) const {
    requireKeyAlgorithm(scheme, nameOf(algorithm_));
    if (const auto digest = digestOf(scheme)) return signDigesting(key_.get(), evpMdOf(*digest), data);
    requireRawInput(scheme, data.size());
    return signRaw(key_.get(), algorithm_ == KeyAlgorithm::RSA, data);
}

std::vector<std::uint8_t> SoftwarePrivateKey::getEncoded() const {
    Pkcs8Ptr info(ossl::check(EVP_PKEY2PKCS8(key_.get()), "EVP_PKEY2PKCS8"));
    // Encoded straight into the caller's bytes: no copy of the key is left behind.
    return ossl::encode(info.get(), i2d_PKCS8_PRIV_KEY_INFO, "i2d_PKCS8_PRIV_KEY_INFO");
}

ossl::EvpPkeyPtr SoftwarePrivateKey::share() const {
    EVP_PKEY_up_ref(key_.get());
    return ossl::EvpPkeyPtr(key_.get());
}

}  // namespace platform
