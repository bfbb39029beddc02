#pragma once
#include <cstdint>
#include <optional>
#include <ostream>
#include <span>

#include "digitalsignatures/cert/CertificateVerifier.hpp"
#include "digitalsignatures/util/FileValidationResult.hpp"
#include "platform/CertPath.hpp"

namespace digitalsignatures::util {

// Reads a CMS signature file and reports, per signer, its certificate and
// whether it chains to trust anchors, signing time, ICP-Brasil policy,
// signature time stamp and whether the signature verifies and is bound to
// its certificate and policy.
class P7SValidatorUtil {
public:
    P7SValidatorUtil() = delete;

    // The package's own content is checked; a detached package without
    // `content` has nothing to compare and its signers are not valid.
    // Without anchors, the embedded ICP-Brasil bundle is the trust anchors.
    // Bytes that are not a SignedData throw (platform::cms::CmsError or
    // platform::der::DerError); anything wrong with one signer only marks
    // that signer.
    static FileValidationResult validateP7S(std::span<const std::uint8_t> signature);
    static FileValidationResult validateP7S(std::span<const std::uint8_t> signature,
                                            std::optional<std::span<const std::uint8_t>> content);
    // With a revocation verifier (CRL or OCSP), each signer certificate that
    // chains to the anchors is checked with the issuer of its validated
    // path: true is "not revoked", false "revoked"; a check that cannot run
    // leaves it unchecked (and the signer not valid).
    static FileValidationResult validateP7S(std::span<const std::uint8_t> signature,
                                            std::optional<std::span<const std::uint8_t>> content,
                                            const cert::CertificateVerifier* revocation);
    static FileValidationResult validateP7S(std::span<const std::uint8_t> signature,
                                            std::optional<std::span<const std::uint8_t>> content,
                                            const cert::CertificateVerifier* revocation,
                                            const platform::TrustAnchors& anchors);

    // The Portuguese report of a result, one line per finding.
    static void printReport(const FileValidationResult& result, std::ostream& out);

    // P7SValidatorUtil --signature=F [--content=F] [--anchors=CAS.pem]
    // [--check-revocation=crl|ocsp]: prints the report; exit 0 when every
    // signature is valid, 1 when one is not or there is none, 2 usage, 3
    // when a file cannot be read or is no SignedData.
    static int main(int argc, const char* const* argv);
};

}  // namespace digitalsignatures::util
