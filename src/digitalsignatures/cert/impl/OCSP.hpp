#pragma once
#include <string>

#include "platform/X509Certificate.hpp"

namespace digitalsignatures::cert::impl {

// An OCSP responder: its URL and its certificate.
class OCSP {
public:
    // AssertionFailedException for a blank URL or an absent certificate.
    OCSP(std::string url, platform::X509CertificatePtr certificate);

    const std::string& getUrl() const { return url_; }
    const platform::X509CertificatePtr& getCertificate() const { return certificate_; }

private:
    std::string url_;
    platform::X509CertificatePtr certificate_;
};

}  // namespace digitalsignatures::cert::impl
