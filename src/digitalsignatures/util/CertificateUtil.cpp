/*
 * Reads certificates from streams, bytes and PEM text, builds their issuer chains and checks them.
 * validate ties the parts together: it seeks a path to the trust anchors, downloads issuers
 * through getChain when one is missing, and lets a chain of verifiers give the final answer. Many
 * of the methods log a failure and return an empty or negative result, while
 * parseCertificateFromPEM and toCertificatesChain let exceptions reach the caller.
 */
#include "digitalsignatures/util/CertificateUtil.hpp"

#include <algorithm>
#include <map>
#include <stdexcept>
#include <string>

#include "digitalsignatures/cert/CertificateVerifierChain.hpp"
#include "digitalsignatures/cert/impl/CRLCertificateVerifier.hpp"
#include "digitalsignatures/cert/impl/DateCertificateVerifier.hpp"
#include "digitalsignatures/cert/impl/ICPBrasilCertificateVerifier.hpp"
#include "digitalsignatures/cert/impl/OCSPCertificateVerifier.hpp"
#include "digitalsignatures/cert/impl/detail/Revocation.hpp"
#include "digitalsignatures/util/Base64Utils.hpp"
#include "digitalsignatures/util/IOUtils.hpp"
#include "platform/CertPath.hpp"
#include "platform/Log.hpp"
#include "platform/Resources.hpp"

namespace digitalsignatures::util {

namespace {

using platform::X509CertificatePtr;

const platform::TrustAnchors& trustStore(bool withTestHierarchy) {
    return platform::TrustAnchors::embedded(withTestHierarchy);
}

// Whether the path stopped for want of an issuer, which downloaded
// certificates may supply.
bool noIssuerFound(const platform::CertPathValidatorError& e) {
    return e.reason() == X509_V_ERR_UNABLE_TO_GET_ISSUER_CERT ||
           e.reason() == X509_V_ERR_UNABLE_TO_GET_ISSUER_CERT_LOCALLY;
}

}  // namespace

std::vector<X509CertificatePtr> CertificateUtil::getCertificates(std::istream& in) {
    try {
        const auto bytes = IOUtils::toByteArray(in);
        // The overload for bytes catches its own failures, so the handler here deals with failures
        // to read the stream.
        return getCertificates(bytes);
    } catch (...) {
        platform::printStackTrace(std::current_exception());
        return {};
    }
}

std::vector<X509CertificatePtr> CertificateUtil::getCertificates(std::span<const std::uint8_t> bytes) {
    try {
        auto certificates = platform::signedDataCertificates(bytes);
        std::ranges::reverse(certificates);
        return platform::orderCertPath(std::move(certificates));
    } catch (...) {
        platform::printStackTrace(std::current_exception());
        return {};
    }
}

// Unlike getCertificates, this keeps the certificates in the order the parser gives them and does
// not arrange them into a path.
std::vector<X509CertificatePtr> CertificateUtil::getCertificatesWithCertFactory(std::istream& in) {
    try {
        const auto bytes = IOUtils::toByteArray(in);
        return platform::generateCertificates(bytes);
    } catch (...) {
        platform::printStackTrace(std::current_exception());
        return {};
    }
}

X509CertificatePtr CertificateUtil::parseCertificateFromPEM(std::string_view text) {
    std::string body(text);
    // The markers must go first: their letters belong to the Base64 alphabet, and the lenient
    // decoder would read them as data. It skips line ends by itself. The search resumes at the
    // same position because erasing moves the rest of the text there.
    for (const std::string_view marker : {"-----BEGIN CERTIFICATE-----", "-----END CERTIFICATE-----"})
        for (auto at = body.find(marker); at != std::string::npos; at = body.find(marker, at))
            body.erase(at, marker.size());
    return platform::X509Certificate::fromDer(Base64Utils::fromBase64(std::span(
        reinterpret_cast<const std::uint8_t*>(body.data()), body.size())));
}

std::vector<X509CertificatePtr> CertificateUtil::toCertificatesChain(std::vector<X509CertificatePtr> certificates) {
    return platform::orderCertPath(std::move(certificates));
}

// The answer rests on the path to an anchor; the verifiers that validate uses for dates and
// revocation do not run here.
bool CertificateUtil::checkCertificateCA(const X509CertificatePtr& certificate, bool withTestHierarchy) {
    try {
        // Thrown inside the try, so a null certificate is logged and gives false like other
        // failures.
        if (!certificate) throw std::invalid_argument("no certificate");
        const auto result = platform::validatePkix(certificate, trustStore(withTestHierarchy));
        platform::log::line("VALID - Issued by " + result.trustAnchor->getSubjectDN());
        return true;
    } catch (...) {
        platform::printStackTrace(std::current_exception());
        return false;
    }
}

std::optional<std::vector<X509CertificatePtr>> CertificateUtil::getChain(const X509CertificatePtr& certificate) {
    namespace detail = cert::impl::detail;
    try {
        if (!certificate) throw std::invalid_argument("no certificate");
        // A certificate without this extension is logged as a failure, while one that has it but
        // names no HTTP issuer address gives an absent result without a log entry.
        if (!certificate->getExtensionValue("1.3.6.1.5.5.7.1.1"))
            throw platform::CertificateError("no authority information access extension");
        const auto url = detail::firstHttp(detail::urlsOf(detail::accessLocations(*certificate, NID_ad_ca_issuers)));
        if (!url) return std::nullopt;
        const auto response = detail::clientFor(30000, std::int64_t{4} << 20).get(url->text());
        // Checked before parsing, so the body of an error reply is not read as certificates.
        detail::requireSuccess(response, url->text());
        return platform::generateCertificates(response.body);
    } catch (...) {
        platform::printStackTrace(std::current_exception());
        return std::nullopt;
    }
}

std::vector<X509CertificatePtr> CertificateUtil::getValidatedChain(const X509CertificatePtr& certificate,
                                                                   const platform::TrustAnchors& anchors,
                                                                   std::vector<X509CertificatePtr> intermediates) {
    try {
        platform::PkixParameters parameters;
        // The supplied certificates are candidates for the middle of the path and do not become
        // anchors, which matters because validate passes in downloaded ones.
        parameters.intermediates = std::move(intermediates);
        return platform::validatePkix(certificate, anchors, parameters).path;
    } catch (...) {
        platform::printStackTrace(std::current_exception());
        // After a failure the chain holds the given certificate alone, so the caller still gets
        // one element, even when that is null.
        return {certificate};
    }
}

bool CertificateUtil::validate(const X509CertificatePtr& certificate) {
    // False selects the embedded anchors without the test hierarchy.
    return validate(certificate, trustStore(false));
}

bool CertificateUtil::validate(const X509CertificatePtr& certificate, const platform::TrustAnchors& anchors) {
    // Starts with the certificate alone and is replaced when a path is found. If none is found,
    // the verifiers below receive this one-element chain; a null certificate skips the path search
    // and reaches them as a single null element.
    std::vector<X509CertificatePtr> chain{certificate};
    if (certificate) {
        try {
            chain = platform::validatePkix(certificate, anchors).path;
        } catch (const platform::CertPathValidatorError& e) {
            // A download is tried just for a missing issuer, since more certificates would not
            // cure another failure, such as an expired one. An empty download still counts as
            // present and goes to getValidatedChain.
            const auto downloaded = noIssuerFound(e) ? getChain(certificate) : std::nullopt;
            if (downloaded) chain = getValidatedChain(certificate, anchors, *downloaded);
            else platform::printStackTrace(std::current_exception());
        }
    }
    const cert::CertificateVerifierChain verifiers({std::make_shared<cert::impl::DateCertificateVerifier>(),
                                                    std::make_shared<cert::impl::CRLCertificateVerifier>(),
                                                    std::make_shared<cert::impl::OCSPCertificateVerifier>(),
                                                    std::make_shared<cert::impl::ICPBrasilCertificateVerifier>()});
    return verifiers.verify(chain);
}

}  // namespace digitalsignatures::util
