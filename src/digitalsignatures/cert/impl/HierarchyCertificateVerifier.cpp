/*
 * Judges a chain in two passes that must both succeed. The first checks each signature with the
 * key of the next certificate and looks for a trusted one among the issuers; the second hands the
 * path to the platform's PKIX validation. The constructors check their input before the anchors
 * are built from it, so the list and the anchors start from the same certificates.
 */
#include "digitalsignatures/cert/impl/HierarchyCertificateVerifier.hpp"

#include <algorithm>
#include <optional>

#include "digitalsignatures/util/Assert.hpp"
#include "platform/Log.hpp"

namespace digitalsignatures::cert::impl {

namespace {

std::vector<platform::X509CertificatePtr> one(platform::X509CertificatePtr certificate) {
    util::Assert::notNull(certificate, "certificate");
    return {std::move(certificate)};
}

std::vector<platform::X509CertificatePtr> checked(std::vector<platform::X509CertificatePtr> certificates) {
    util::Assert::notEmpty(certificates, "certificates");
    for (const auto& certificate : certificates) util::Assert::notNull(certificate, "certificates");
    return certificates;
}

}  // namespace

// The anchors are built from the member, not the moved-from parameter, which works only while
// certificates_ is declared before anchors_.
HierarchyCertificateVerifier::HierarchyCertificateVerifier(platform::X509CertificatePtr certificate)
    : certificates_(one(std::move(certificate))), anchors_(certificates_) {}

HierarchyCertificateVerifier::HierarchyCertificateVerifier(std::vector<platform::X509CertificatePtr> certificates)
    : certificates_(checked(std::move(certificates))), anchors_(certificates_) {}

bool HierarchyCertificateVerifier::verify(CertificateChain chain) const {
    checkChain(chain);
    if (chain.size() < 2) {
        platform::log::line("Certificate chain must be greater than 1(certificate and issuer certificate)");
        return false;
    }
    return wrapped([&] {
        bool found = false;
        // With three certificates, i takes 0 and 1: element 0 is checked with the key of 1, and 1
        // with the key of 2. The last one's own signature is not checked in this loop.
        for (std::size_t i = 0; i + 1 < chain.size(); ++i) {
            const platform::X509Certificate& issuer = *chain[i + 1];
            try {
                chain[i]->verify(issuer.getPublicKey().get());
            } catch (const platform::SignatureError&) {
                platform::log::line("Invalid certificate chain");
                return false;
            }
            // A match does not end the loop, because the links further up must still verify.
            for (const auto& trusted : certificates_)
                if (*trusted == issuer) found = true;
        }
        if (!found) return false;
        // Element 0 trusted itself would end the path at once: only what
        // issued it vouches for it.
        const auto isTarget = [&](const platform::X509CertificatePtr& c) { return *c == *chain[0]; };
        // Filled only when element 0 is itself in the list: with A and B trusted and A as element
        // 0, it holds just B. Otherwise the prebuilt anchors_ serve.
        std::optional<platform::TrustAnchors> issuersOnly;
        if (std::ranges::any_of(certificates_, isTarget)) {
            std::vector<platform::X509CertificatePtr> others;
            std::ranges::remove_copy_if(certificates_, std::back_inserter(others), isTarget);
            issuersOnly.emplace(std::move(others));
        }
        platform::PkixParameters parameters;
        parameters.intermediates.assign(chain.begin() + 1, chain.end());
        try {
            platform::validatePkix(chain[0], issuersOnly ? *issuersOnly : anchors_, parameters);
        } catch (const platform::CertPathValidatorError&) {
            platform::log::line("Invalid certificate chain");
            return false;
        }
        return true;
    });
}

}  // namespace digitalsignatures::cert::impl
