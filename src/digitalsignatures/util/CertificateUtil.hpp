#pragma once
#include <cstdint>
#include <istream>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

#include "platform/CertPath.hpp"
#include "platform/X509Certificate.hpp"

namespace digitalsignatures::util {

// Certificates out of PKCS#7 and PEM, path ordering, and checks against the
// ICP-Brasil CA bundles compiled into the program. Stateless.
class CertificateUtil final {
public:
    static constexpr std::string_view ALL_CAS = "digitalsignatures/cas/keystore/AllCAs.pem";
    // The same CAs and the test hierarchy.
    static constexpr std::string_view ALL_CAS_WITH_QA = "digitalsignatures/cas/keystore/AllCAs-WITHQA.pem";

    CertificateUtil() = delete;

    // The certificates of a DER CMS SignedData, last first, then in path
    // order. Anything that is not such a structure prints its failure on
    // standard error and answers an empty list.
    static std::vector<platform::X509CertificatePtr> getCertificates(std::istream& in);
    static std::vector<platform::X509CertificatePtr> getCertificates(std::span<const std::uint8_t> bytes);
    // The stream read to its end as a certificate collection (DER or PEM
    // certificates one after another, or a PKCS#7 certificates-only
    // structure), in the order read. A failure is printed on standard error
    // and answers an empty list.
    static std::vector<platform::X509CertificatePtr> getCertificatesWithCertFactory(std::istream& in);
    // One certificate from PEM text or bare Base64 (marker lines removed,
    // characters outside Base64 skipped). Throws
    // platform::CertificateParsingError.
    static platform::X509CertificatePtr parseCertificateFromPEM(std::string_view text);
    // The list in path order (platform::orderCertPath).
    static std::vector<platform::X509CertificatePtr> toCertificatesChain(std::vector<platform::X509CertificatePtr> certificates);

    // The certificates at the caIssuers address of the certificate's
    // authority-information-access extension (the first http or https one),
    // as getCertificatesWithCertFactory reads them, with 30000 ms connect and
    // read time-outs. Absent without such an address; any failure is printed
    // on standard error and answers absent.
    static std::optional<std::vector<platform::X509CertificatePtr>> getChain(
        const platform::X509CertificatePtr& certificate);

    // True when the certificate alone validates (RFC 5280, now, no
    // revocation) against a trust anchor of the embedded bundle, the test
    // hierarchy included when asked; prints "VALID - Issued by " and the
    // anchor's name. Any failure is printed on standard error and answers
    // false.
    static bool checkCertificateCA(const platform::X509CertificatePtr& certificate, bool withTestHierarchy);

    // The validated path (RFC 5280, now, no revocation) from the certificate
    // to one of the anchors through the intermediates, the certificate first
    // and the anchor last; the certificate alone, the failure printed on
    // standard error, when none validates.
    static std::vector<platform::X509CertificatePtr> getValidatedChain(
        const platform::X509CertificatePtr& certificate, const platform::TrustAnchors& anchors,
        std::vector<platform::X509CertificatePtr> intermediates = {});

    // Runs the verifier chain (dates, CRL, OCSP, ICP-Brasil person or
    // company; debug on) over the certificate's validated path to the
    // anchors (by default the embedded bundle without the test hierarchy,
    // whose keys are no secret): an anchor that issued it, else the issuers
    // downloaded from its caIssuers address (getChain) when they lead to an
    // anchor. Without such a path the certificate goes alone, and the
    // revocation checks, which need its issuer, fail.
    static bool validate(const platform::X509CertificatePtr& certificate);
    static bool validate(const platform::X509CertificatePtr& certificate, const platform::TrustAnchors& anchors);
};

}  // namespace digitalsignatures::util
