/*
 * Tests whether the first certificate's signature verifies under its own public key, and verify
 * returns the opposite. The key's type is compared with the signature algorithm first, so that a
 * mismatch is a plain "no" instead of an error.
 */
#include "digitalsignatures/cert/impl/SelfSignedCertificateVerifier.hpp"

#include <openssl/objects.h>

namespace digitalsignatures::cert::impl {

bool SelfSignedCertificateVerifier::isSelfSigned(const platform::X509Certificate& certificate) const {
    return wrapped([&] {
        const platform::ossl::EvpPkeyPtr key = certificate.getPublicKey();
        int digest = NID_undef;
        int keyType = NID_undef;
        const int signature = X509_get_signature_nid(certificate.native());
        // Splits the algorithm into digest and key type: sha256WithRSAEncryption gives SHA-256 and
        // rsaEncryption.
        if (signature == NID_undef || OBJ_find_sigid_algs(signature, &digest, &keyType) != 1)
            throw platform::CertificateError("unsupported signature algorithm " + certificate.getSigAlgOID());
        // RSASSA-PSS is signed by an RSA key as well.
        const bool rsa = keyType == NID_rsaEncryption || keyType == NID_rsassaPss;
        // An EC key in a certificate signed with RSA fails here, before a signature check is
        // tried.
        const bool keyFits = EVP_PKEY_is_a(key.get(), OBJ_nid2sn(keyType)) == 1 ||
                             (rsa && (EVP_PKEY_is_a(key.get(), "RSA") == 1 || EVP_PKEY_is_a(key.get(), "RSA-PSS") == 1));
        if (!keyFits) return false;
        try {
            certificate.verify(key.get());
            return true;
        } catch (const platform::SignatureError&) {
            return false;
        }
    });
}

bool SelfSignedCertificateVerifier::verify(CertificateChain chain) const {
    checkChain(chain);
    return !isSelfSigned(*chain[0]);
}

}  // namespace digitalsignatures::cert::impl
