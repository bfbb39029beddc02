#pragma once
#include <optional>
#include <string>

#include "platform/X509Certificate.hpp"

namespace digitalsignatures::sign {

// The certificate holder behind one signer of a package: common names of
// subject and issuer, and the certificate.
class Signatory {
public:
    Signatory() = default;
    virtual ~Signatory() = default;

    virtual const platform::X509CertificatePtr& getCertificate() const { return certificate_; }
    virtual const std::optional<std::string>& getIssuer() const { return issuer_; }
    virtual const std::optional<std::string>& getSubject() const { return subject_; }
    virtual void setCertificate(platform::X509CertificatePtr v) { certificate_ = std::move(v); }
    virtual void setIssuer(std::optional<std::string> v) { issuer_ = std::move(v); }
    virtual void setSubject(std::optional<std::string> v) { subject_ = std::move(v); }

private:
    std::optional<std::string> subject_;
    std::optional<std::string> issuer_;
    platform::X509CertificatePtr certificate_;
};

}  // namespace digitalsignatures::sign
