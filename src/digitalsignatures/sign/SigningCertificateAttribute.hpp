#pragma once
#include <cstdint>
#include <vector>

#include "platform/X509Certificate.hpp"
#include "platform/cms/Attribute.hpp"

namespace digitalsignatures::sign {

// The signed attributes that bind a CAdES signature to its signing
// certificate: SigningCertificate (RFC 2634, SHA-1) and SigningCertificateV2
// (RFC 5035, SHA-256), each holding only the certificate's hash.
class SigningCertificateAttribute {
public:
    SigningCertificateAttribute() = delete;

    // The digest of the certificate's DER encoding.
    static std::vector<std::uint8_t> getCertHashSHA1(const platform::X509Certificate& cert);
    static std::vector<std::uint8_t> getCertHashSHA256(const platform::X509Certificate& cert);
    // 45 bytes encoded: certs { ESSCertID { certHash } }, no policies, no issuerSerial.
    static platform::cms::Attribute getSigningCertificate4CADESAttribute(const platform::X509Certificate& cert);
    // 57 bytes encoded: certs { ESSCertIDv2 { certHash } }; the hash
    // algorithm is left out as the SHA-256 default.
    static platform::cms::Attribute getSigningCertificateV24CADESAttribute(const platform::X509Certificate& cert);
};

}  // namespace digitalsignatures::sign
