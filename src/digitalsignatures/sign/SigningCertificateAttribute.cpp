/*
 * Ties a signature to its certificate by hash: the public builders digest the certificate's
 * encoding, and certificateHashAttribute wraps the digest in DER under the given attribute type.
 * Type and digest must match, because the value does not name the algorithm.
 */
#include "digitalsignatures/sign/SigningCertificateAttribute.hpp"

#include "platform/DerWriter.hpp"
#include "platform/DigestAlgorithm.hpp"

namespace digitalsignatures::sign {

namespace {

namespace der = platform::der;

// SigningCertificate(V2) { certs SEQUENCE OF { ESSCertID(v2) { certHash } } }
platform::cms::Attribute certificateHashAttribute(std::string_view type, const std::vector<std::uint8_t>& hash) {
    // Each level adds a two-byte header: a 20-byte SHA-1 digest grows to 22 bytes as an OCTET
    // STRING, 24 as certId, 26 as certs and 28 as the whole value.
    const auto certId = der::sequence({der::octetString(hash)});
    const auto certs = der::sequence({certId});
    return {std::string(type), {der::sequence({certs})}};
}

}  // namespace

std::vector<std::uint8_t> SigningCertificateAttribute::getCertHashSHA1(const platform::X509Certificate& cert) {
    return platform::digest(platform::DigestAlgorithm::SHA1, cert.getEncoded());
}

std::vector<std::uint8_t> SigningCertificateAttribute::getCertHashSHA256(const platform::X509Certificate& cert) {
    return platform::digest(platform::DigestAlgorithm::SHA256, cert.getEncoded());
}

platform::cms::Attribute SigningCertificateAttribute::getSigningCertificate4CADESAttribute(
    const platform::X509Certificate& cert) {
    return certificateHashAttribute(platform::cms::oid::SigningCertificate, getCertHashSHA1(cert));
}

platform::cms::Attribute SigningCertificateAttribute::getSigningCertificateV24CADESAttribute(
    const platform::X509Certificate& cert) {
    return certificateHashAttribute(platform::cms::oid::SigningCertificateV2, getCertHashSHA256(cert));
}

}  // namespace digitalsignatures::sign
