#pragma once
#include <cstdint>
#include <optional>
#include <ostream>
#include <span>

#include "digitalsignatures/cert/CertificateVerifier.hpp"
#include "digitalsignatures/util/FileValidationResult.hpp"

namespace digitalsignatures::util {

// Reads a CMS signature file and reports, per signer, its certificate,
// signing time, ICP-Brasil policy, signature time stamp and whether the
// signature verifies.
class P7SValidatorUtil {
public:
    P7SValidatorUtil() = delete;

    // The package's own content is checked; a detached package without
    // `content` has nothing to compare and its signers are not valid.
    // Bytes that are not a SignedData throw (platform::cms::CmsError or
    // platform::der::DerError); anything wrong with one signer only marks
    // that signer.
    static FileValidationResult validateP7S(std::span<const std::uint8_t> signature);
    static FileValidationResult validateP7S(std::span<const std::uint8_t> signature,
                                            std::optional<std::span<const std::uint8_t>> content);
    // With a revocation verifier (CRL or OCSP), each signer certificate whose
    // issuer the package carries is checked: true is "not revoked", false
    // "revoked"; a check that cannot run leaves it unchecked.
    static FileValidationResult validateP7S(std::span<const std::uint8_t> signature,
                                            std::optional<std::span<const std::uint8_t>> content,
                                            const cert::CertificateVerifier* revocation);

    // The Portuguese report of a result, one line per finding.
    static void printReport(const FileValidationResult& result, std::ostream& out);

    // P7SValidatorUtil --signature=F [--content=F] [--check-revocation=crl|ocsp]:
    // prints the report; exit
    // 0 when every signature is valid, 1 when one is not, 2 usage, 3 when
    // the file cannot be read or is no SignedData.
    static int main(int argc, const char* const* argv);
};

}  // namespace digitalsignatures::util
