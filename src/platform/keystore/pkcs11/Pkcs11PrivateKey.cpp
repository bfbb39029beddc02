/*
 * Signs data with a private key that is reached only through a token session and an object handle.
 * The input is first turned into the block the token's plain mechanism expects: a digest (wrapped
 * in a DigestInfo for RSA), or the raw data for a scheme without a digest. A PIN is then fetched
 * if the key wants one, and the token is called under the session's mutex. RSA signatures are
 * returned as they come, while the others are re-encoded from r || s to DER.
 */
#include "platform/keystore/pkcs11/Pkcs11PrivateKey.hpp"

#include <openssl/bn.h>
#include <openssl/ec.h>

#include "platform/DigestAlgorithm.hpp"
#include "platform/Exception.hpp"
#include "platform/OpenSsl.hpp"
#include "platform/keystore/KeyStoreError.hpp"
#include "platform/keystore/pkcs11/Pkcs11KeyStore.hpp"
#include "platform/Narrow.hpp"

namespace platform {

namespace {

using EcdsaSigPtr = std::unique_ptr<ECDSA_SIG, ossl::Deleter<ECDSA_SIG_free>>;

// The token's r || s as the DER SEQUENCE { r, s } that DSA and ECDSA
// signatures travel in.
std::vector<std::uint8_t> derOfRs(const std::vector<std::uint8_t>& rs) {
    // Both numbers have the same width, so an empty or odd length cannot be split. With 64 bytes,
    // half is 32: r is bytes 0 to 31 and s is bytes 32 to 63.
    if (rs.empty() || rs.size() % 2 != 0) throw Exception("Malformed signature from the token");
    const int half = narrow<int>(rs.size() / 2, "ECDSA signature");
    ossl::BignumPtr r(ossl::check(BN_bin2bn(rs.data(), half, nullptr), "BN_bin2bn"));
    ossl::BignumPtr s(ossl::check(BN_bin2bn(rs.data() + half, half, nullptr), "BN_bin2bn"));
    EcdsaSigPtr sig(ossl::check(ECDSA_SIG_new(), "ECDSA_SIG_new"));
    ossl::check(ECDSA_SIG_set0(sig.get(), r.get(), s.get()), "ECDSA_SIG_set0");
    // ECDSA_SIG_set0 has taken over both numbers. Releasing them only after it succeeded means
    // they are freed exactly once on either path.
    r.release();
    s.release();
    return ossl::encode(sig.get(), [](const auto* v, unsigned char** out) { return i2d_ECDSA_SIG(v, out); }, "i2d_ECDSA_SIG");
}

}  // namespace

Pkcs11PrivateKey::Pkcs11PrivateKey(std::shared_ptr<Pkcs11TokenSession> session, CK_OBJECT_HANDLE handle,
                                   CK_KEY_TYPE keyType, bool alwaysAuthenticate)
    : session_(std::move(session)), handle_(handle), keyType_(keyType), alwaysAuthenticate_(alwaysAuthenticate) {}

std::string Pkcs11PrivateKey::algorithm() const {
    switch (keyType_) {
        case CKK_RSA: return "RSA";
        case CKK_EC: return "EC";
        case CKK_DSA: return "DSA";
        default: return "UNKNOWN";
    }
}

std::vector<std::uint8_t> Pkcs11PrivateKey::sign(SignatureScheme scheme, std::span<const std::uint8_t> data) const {
    requireKeyAlgorithm(scheme, algorithm());
    std::vector<std::uint8_t> block;
    if (const auto d = digestOf(scheme)) {
        block = digest(*d, data);
        // CKM_RSA_PKCS only pads and signs, so the block itself has to name the hash. ECDSA and
        // DSA take the bare digest.
        if (keyType_ == CKK_RSA) block = digestInfo(*d, block);
    } else {
        requireRawInput(scheme, data.size());
        block.assign(data.begin(), data.end());
    }
    const CK_MECHANISM_TYPE mechanism = keyType_ == CKK_RSA ? CKM_RSA_PKCS : keyType_ == CKK_EC ? CKM_ECDSA : CKM_DSA;
    std::optional<Secret> pin;
    if (alwaysAuthenticate_) {
        // Asked before the session is taken: the question may wait for the user.
        if (!session_->pinSource) throw KeyStoreError("The key wants its PIN for every signature; none can be asked");
        pin = session_->pinSource();
        if (!pin) throw KeyStoreError("No PIN given for the signature");
    }
    std::vector<std::uint8_t> signature;
    {
        // A PKCS#11 session carries one signing operation at a time, so users of a shared session
        // must take turns. The lock covers the token call alone.
        std::lock_guard lock(session_->mutex);
        signature = session_->session.sign(mechanism, handle_, block, pin ? &*pin : nullptr);
    }
    return keyType_ == CKK_RSA ? signature : derOfRs(signature);
}

}  // namespace platform
