/*
 * Builds public keys whose handle, algorithm and DER encoding describe the same key. A borrowed
 * handle is encoded and decoded again, while DER input is decoded, checked and kept byte for byte.
 */
#include "platform/keys/PublicKey.hpp"

#include <openssl/x509.h>

#include "platform/keys/InvalidKeyError.hpp"
#include "platform/Narrow.hpp"

namespace platform {

namespace {

std::vector<std::uint8_t> spkiOf(const EVP_PKEY* key) {
    try {
        return ossl::encode(key, i2d_PUBKEY, "i2d_PUBKEY");
    } catch (const ossl::OpenSslError& e) {
        throw InvalidKeyError(e.what());
    }
}

ossl::EvpPkeyPtr decode(std::span<const std::uint8_t> der) {
    ossl::ensureProviders();
    const unsigned char* p = der.data();
    ossl::EvpPkeyPtr key(d2i_PUBKEY(nullptr, &p, narrow<long>(der.size(), "public key DER")));
    if (!key) throw InvalidKeyError(ossl::OpenSslError("d2i_PUBKEY").what());
    // d2i_PUBKEY moves p past what it read; with 2 extra bytes, p stops 2 short of the end.
    if (p != der.data() + der.size()) throw InvalidKeyError("extra data after the public key");
    return key;
}

}  // namespace

PublicKey::PublicKey(Decoded, ossl::EvpPkeyPtr key, KeyAlgorithm algorithm, std::vector<std::uint8_t> encoded)
    : key_(std::move(key)), algorithm_(algorithm), encoded_(std::move(encoded)) {}

// Through the encoding, so that the handle kept holds no private part.
PublicKey::PublicKey(const EVP_PKEY* key) : algorithm_(requireSupportedKey(key)), encoded_(spkiOf(key)) {
    // The members before it are set in declaration order, so an unsupported key is refused before
    // it is encoded.
    key_ = decode(encoded_);
}

PublicKeyPtr PublicKey::fromX509(std::span<const std::uint8_t> der, std::optional<KeyAlgorithm> expected) {
    auto key = decode(der);
    const KeyAlgorithm algorithm = requireSupportedKey(key.get(), expected);
    return std::make_shared<const PublicKey>(Decoded{}, std::move(key), algorithm,
                                             std::vector<std::uint8_t>(der.begin(), der.end()));
}

ossl::EvpPkeyPtr PublicKey::share() const {
    // The returned pointer frees one reference when it goes, so it needs one of its own.
    EVP_PKEY_up_ref(key_.get());
    return ossl::EvpPkeyPtr(key_.get());
}

}  // namespace platform
