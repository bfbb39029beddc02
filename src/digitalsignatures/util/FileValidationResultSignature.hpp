#pragma once
#include <memory>
#include <optional>

#include "digitalsignatures/cert/ext/icpbrasil/CertificadoPessoaFisicaICPBrasil.hpp"
#include "digitalsignatures/util/PoliticaICPBrasil.hpp"
#include "platform/DateText.hpp"
#include "platform/X509Certificate.hpp"
#include "platform/tsp/TimeStampToken.hpp"

namespace digitalsignatures::util {

// What the validation found for one signer of a signature file.
class FileValidationResultSignature {
public:
    const platform::X509CertificatePtr& getCertificate() const { return certificate_; }
    // The person's ICP-Brasil view of the certificate; null without a
    // certificate. Any failure, a company's or a non-ICP-Brasil
    // certificate among them, is a cert::CertificateException.
    std::shared_ptr<const cert::ext::icpbrasil::CertificadoPessoaFisicaICPBrasil> getCertificateICPBrasilPF() const;
    const std::optional<PoliticaICPBrasil>& getPolitica() const { return politica_; }
    const std::optional<platform::DateValue>& getSigningDate() const { return signingDate_; }
    const platform::X509CertificatePtr& getTimestampCertificate() const { return timestampCertificate_; }
    const std::optional<platform::tsp::TimeStampToken>& getTimestampToken() const { return timestampToken_; }
    bool isCertificateRevoked() const { return certificateRevoked_; }
    // Valid, not revoked, under an AD-RB policy, or under an AD-RT policy
    // with a time stamp that verified.
    bool isSignatureValid() const;
    // The signer carries a signature time-stamp attribute.
    bool isTimestamped() const { return timestamped_; }
    // One of its tokens verified and covers this signer's signature value.
    bool isTimestampVerified() const { return timestampVerified_; }
    // A revocation check ran; without one, isCertificateRevoked() says nothing.
    bool isRevocationChecked() const { return revocationChecked_; }
    // The CMS check of this signer passed.
    bool isValid() const { return valid_; }

    void setCertificate(platform::X509CertificatePtr v) { certificate_ = std::move(v); }
    void setCertificateRevoked(bool v) { certificateRevoked_ = v; }
    void setPolitica(std::optional<PoliticaICPBrasil> v) { politica_ = std::move(v); }
    void setSigningDate(std::optional<platform::DateValue> v) { signingDate_ = v; }
    void setTimestampCertificate(platform::X509CertificatePtr v) { timestampCertificate_ = std::move(v); }
    void setTimestampToken(std::optional<platform::tsp::TimeStampToken> v) { timestampToken_ = std::move(v); }
    void setTimestamped(bool v) { timestamped_ = v; }
    void setTimestampVerified(bool v) { timestampVerified_ = v; }
    void setRevocationChecked(bool v) { revocationChecked_ = v; }
    void setValid(bool v) { valid_ = v; }

private:
    bool valid_ = false;
    platform::X509CertificatePtr certificate_;
    std::optional<PoliticaICPBrasil> politica_;
    std::optional<platform::DateValue> signingDate_;
    bool timestamped_ = false;
    bool timestampVerified_ = false;
    std::optional<platform::tsp::TimeStampToken> timestampToken_;
    platform::X509CertificatePtr timestampCertificate_;
    bool certificateRevoked_ = false;
    bool revocationChecked_ = false;
};

}  // namespace digitalsignatures::util
