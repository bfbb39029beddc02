/*
 * Generates key pairs through OpenSSL and splits a private handle into the two halves of a
 * KeyPair. generateKeyPair chooses the route by algorithm: RSA and EC use the one-call generator,
 * DH names a group on a generation context, and DSA makes domain parameters before the key. Each
 * route leaves one owned handle, which KeyPair::of first reads for the public half and then hands
 * to the private half.
 */
#include "platform/keys/KeyPair.hpp"

#include <stdexcept>
#include <string>

#include <openssl/dh.h>
#include <openssl/dsa.h>
#include <openssl/ec.h>

namespace platform {

namespace {

std::invalid_argument badSize(KeyAlgorithm algorithm, int bits) {
    return std::invalid_argument("no " + std::string(nameOf(algorithm)) + " key of " + std::to_string(bits) +
                                 " bits");
}

// Null tells the caller to refuse the size. The largest curve has 521 bits, so a request for 512
// is refused.
const char* curveOf(int bits) {
    switch (bits) {
        case 224: return "P-224";
        case 256: return "P-256";
        case 384: return "P-384";
        case 521: return "P-521";
        default: return nullptr;
    }
}

const char* dhGroupOf(int bits) {
    switch (bits) {
        case 2048: return "ffdhe2048";
        case 3072: return "ffdhe3072";
        case 4096: return "ffdhe4096";
        case 6144: return "ffdhe6144";
        case 8192: return "ffdhe8192";
        default: return nullptr;
    }
}

// The context must already be initialised for key generation and hold its parameters or group.
ossl::EvpPkeyPtr generate(EVP_PKEY_CTX* ctx) {
    EVP_PKEY* key = nullptr;
    ossl::check(EVP_PKEY_keygen(ctx, &key), "EVP_PKEY_keygen");
    return ossl::EvpPkeyPtr(key);
}

ossl::EvpPkeyPtr generateDsa(int bits) {
    if (bits != 1024 && bits != 2048 && bits != 3072) throw badSize(KeyAlgorithm::DSA, bits);
    ossl::EvpPkeyCtxPtr paramCtx(ossl::check(EVP_PKEY_CTX_new_from_name(nullptr, "DSA", nullptr), "EVP_PKEY_CTX_new"));
    ossl::check(EVP_PKEY_paramgen_init(paramCtx.get()), "EVP_PKEY_paramgen_init");
    ossl::check(EVP_PKEY_CTX_set_dsa_paramgen_bits(paramCtx.get(), bits), "EVP_PKEY_CTX_set_dsa_paramgen_bits");
    ossl::check(EVP_PKEY_CTX_set_dsa_paramgen_q_bits(paramCtx.get(), bits == 1024 ? 160 : 256),
                "EVP_PKEY_CTX_set_dsa_paramgen_q_bits");
    EVP_PKEY* params = nullptr;
    ossl::check(EVP_PKEY_paramgen(paramCtx.get(), &params), "EVP_PKEY_paramgen");
    ossl::EvpPkeyPtr owned(params);
    // The key needs a second context, built on the finished parameters, because paramCtx was set
    // up to generate parameters and not keys.
    ossl::EvpPkeyCtxPtr ctx(ossl::check(EVP_PKEY_CTX_new_from_pkey(nullptr, owned.get(), nullptr), "EVP_PKEY_CTX_new"));
    ossl::check(EVP_PKEY_keygen_init(ctx.get()), "EVP_PKEY_keygen_init");
    return generate(ctx.get());
}

}  // namespace

KeyPair KeyPair::of(ossl::EvpPkeyPtr key) {
    // Must come before the move below, after which key.get() would be null and PublicKey would
    // refuse it.
    auto publicKey = std::make_shared<const PublicKey>(key.get());
    return {std::move(publicKey), std::make_shared<const SoftwarePrivateKey>(std::move(key))};
}

KeyPair generateKeyPair(KeyAlgorithm algorithm, int bits) {
    ossl::ensureProviders();
    ossl::EvpPkeyPtr key;
    switch (algorithm) {
        case KeyAlgorithm::RSA: {
            if (bits < 512) throw badSize(algorithm, bits);
            // The function is variadic and reads a size_t for RSA, so an int must be cast. The
            // check above also stops negative sizes, which the cast would turn into huge ones.
            key.reset(EVP_PKEY_Q_keygen(nullptr, nullptr, "RSA", static_cast<std::size_t>(bits)));
            if (!key) throw ossl::OpenSslError("EVP_PKEY_Q_keygen");
            break;
        }
        case KeyAlgorithm::EC: {
            const char* curve = curveOf(bits);
            if (curve == nullptr) throw badSize(algorithm, bits);
            key.reset(EVP_PKEY_Q_keygen(nullptr, nullptr, "EC", curve));
            if (!key) throw ossl::OpenSslError("EVP_PKEY_Q_keygen");
            break;
        }
        case KeyAlgorithm::DSA: key = generateDsa(bits); break;
        case KeyAlgorithm::DH: {
            const char* group = dhGroupOf(bits);
            if (group == nullptr) throw badSize(algorithm, bits);
            ossl::EvpPkeyCtxPtr ctx(ossl::check(EVP_PKEY_CTX_new_from_name(nullptr, "DH", nullptr), "EVP_PKEY_CTX_new"));
            ossl::check(EVP_PKEY_keygen_init(ctx.get()), "EVP_PKEY_keygen_init");
            // Only valid after the init call, which puts the context into the key generation state
            // that accepts a group.
            ossl::check(EVP_PKEY_CTX_set_group_name(ctx.get(), group), "EVP_PKEY_CTX_set_group_name");
            key = generate(ctx.get());
            break;
        }
    }
    return KeyPair::of(std::move(key));
}

}  // namespace platform
