#pragma once
// The signing-certificate attributes (RFC 2634 SigningCertificate, hashed
// with SHA-1; RFC 5035 SigningCertificateV2, any hash): what binds a
// signature to one certificate, so that another certificate over the same
// key and with the same issuer and serial cannot stand in for it.
#include <cstdint>
#include <vector>

#include "platform/Der.hpp"
#include "platform/X509Certificate.hpp"

namespace platform::cms {

class SigningCertificateReference {
public:
    // The attributes among signed attributes (their SET or its [0] form),
    // the v1 one first; empty when there is none. Throws CmsError when one is
    // malformed (not exactly one value, no certificate named) or a type
    // appears twice.
    static std::vector<SigningCertificateReference> read(const der::Element& signedAttributes);

    bool v2() const { return v2_; }
    // True when its first ESSCertID(v2), the signer's, is of the
    // certificate: the hash of the certificate's DER under the attribute's
    // algorithm and, where an issuerSerial is present, the certificate's
    // issuer and serial number. Throws CmsError for a malformed ESSCertID or
    // a hash OpenSSL does not offer.
    bool names(const X509Certificate& certificate) const;

private:
    SigningCertificateReference(std::vector<std::uint8_t> certId, bool v2) : certId_(std::move(certId)), v2_(v2) {}

    std::vector<std::uint8_t> certId_;
    bool v2_ = false;
};

}  // namespace platform::cms
