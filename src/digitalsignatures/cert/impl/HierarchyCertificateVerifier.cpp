/*
 * Walks a chain from the first certificate upwards, checking each one's signature with the key of
 * the next and that the next may sign certificates. Along the way it notes whether an issuer
 * equals one of the certificates given at construction. A broken link ends the walk with false;
 * otherwise that note is the answer.
 */
#include "digitalsignatures/cert/impl/HierarchyCertificateVerifier.hpp"

#include "digitalsignatures/util/Assert.hpp"
#include "platform/Log.hpp"

namespace digitalsignatures::cert::impl {

namespace {

// Position of keyCertSign in the key-usage bits, counted from 0 as in RFC 5280.
constexpr std::size_t kKeyCertSign = 5;

// Basic constraints CA, and keyCertSign where a key usage is present: an
// end entity's key signs no certificates.
bool maySignCertificates(const platform::X509Certificate& issuer) {
    if (issuer.getBasicConstraints() < 0) return false;
    const auto usage = issuer.getKeyUsage();
    return !usage || (*usage)[kKeyCertSign];
}

}  // namespace

HierarchyCertificateVerifier::HierarchyCertificateVerifier(platform::X509CertificatePtr certificate) {
    util::Assert::notNull(certificate, "certificate");
    certificates_.push_back(std::move(certificate));
}

HierarchyCertificateVerifier::HierarchyCertificateVerifier(std::vector<platform::X509CertificatePtr> certificates)
    : certificates_(std::move(certificates)) {
    util::Assert::notEmpty(certificates_, "certificates");
    for (const auto& certificate : certificates_) util::Assert::notNull(certificate, "certificates");
}

bool HierarchyCertificateVerifier::verify(CertificateChain chain) const {
    checkChain(chain);
    if (chain.size() < 2) {
        platform::log::line("Certificate chain must be greater than 1(certificate and issuer certificate)");
        return false;
    }
    return wrapped([&] {
        bool found = false;
        // Three certificates give two links, 0 to 1 and 1 to 2. The last one serves only as an
        // issuer, so its own signature is not checked.
        for (std::size_t i = 0; i + 1 < chain.size(); ++i) {
            const platform::X509Certificate& issuer = *chain[i + 1];
            try {
                chain[i]->verify(issuer.getPublicKey().get());
            } catch (const platform::SignatureError&) {
                platform::log::line("Invalid certificate chain");
                return false;
            }
            if (!maySignCertificates(issuer)) {
                platform::log::line("Invalid certificate chain");
                return false;
            }
            // A match does not end the walk: with element 1 trusted, the chain still fails if
            // element 2 did not sign it.
            for (const auto& trusted : certificates_)
                if (*trusted == issuer) found = true;
        }
        return found;
    });
}

}  // namespace digitalsignatures::cert::impl
