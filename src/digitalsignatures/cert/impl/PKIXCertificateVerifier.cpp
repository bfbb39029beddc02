/*
 * Validates the first certificate by building a PKIX path to the others in the chain, which serve
 * both as anchors and as intermediates. getValidatorResult reports failure by throwing, and verify
 * turns that exception into false. Where a responder was given, its data is written to the system
 * properties before the validation runs.
 */
#include "digitalsignatures/cert/impl/PKIXCertificateVerifier.hpp"

#include <vector>

#include "digitalsignatures/util/Assert.hpp"
#include "platform/Log.hpp"
#include "platform/SystemProperties.hpp"

namespace digitalsignatures::cert::impl {

PKIXCertificateVerifier::PKIXCertificateVerifier(std::shared_ptr<const OCSP> ocsp) : ocsp_(std::move(ocsp)) {
    util::Assert::notNull(ocsp_, "ocsp");
}

platform::PkixResult PKIXCertificateVerifier::getValidatorResult(CertificateChain chain) const {
    // Needs at least one element, as begin() + 1 is invalid on an empty chain; verify lets through
    // no fewer than two.
    std::vector<platform::X509CertificatePtr> others(chain.begin() + 1, chain.end());
    // The anchors must be built before others is moved into the parameters.
    const platform::TrustAnchors anchors(others);
    platform::PkixParameters parameters;
    parameters.intermediates = std::move(others);
    if (ocsp_) {
        platform::SystemProperties::set(OSCP_ENABLE_PROPERTY, OSCP_ENABLE_VALUE);
        platform::SystemProperties::set(OSCP_URL_PROPERTY, ocsp_->getUrl());
        platform::SystemProperties::set(OSCP_SUBJECT_PROPERTY, ocsp_->getCertificate()->getSubjectName());
    }
    return platform::validatePkix(chain[0], anchors, parameters);
}

bool PKIXCertificateVerifier::verify(CertificateChain chain) const {
    checkChain(chain);
    if (chain.size() < 2) {
        platform::log::line("Certificate chain must be greater than 1(certificate and issuer certificate)");
        return false;
    }
    return wrapped([&] {
        try {
            // Returning at all means a path was found; the result itself is used only for the
            // debug line.
            const platform::PkixResult result = getValidatorResult(chain);
            if (debug_) platform::log::line("Result: " + result.toString());
            return true;
        } catch (const platform::CertPathValidatorError& e) {
            platform::log::line(std::string("Validation error: ") + e.what());
            return false;
        }
    });
}

}  // namespace digitalsignatures::cert::impl
