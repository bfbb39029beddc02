#pragma once
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "digitalsignatures/cert/ext/icpbrasil/CertificadoPessoaFisicaICPBrasil.hpp"
#include "digitalsignatures/util/PoliticaICPBrasil.hpp"
#include "platform/DateText.hpp"
#include "platform/X509Certificate.hpp"
#include "platform/cms/SignerCheck.hpp"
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
    // The certificate that signed the time stamp that counted; else the
    // first certificate the token read carries.
    const platform::X509CertificatePtr& getTimestampCertificate() const { return timestampCertificate_; }
    // The time stamp that counted (the first that verified); when none did,
    // the last value read, absent when that value is no token.
    const std::optional<platform::tsp::TimeStampToken>& getTimestampToken() const { return timestampToken_; }
    bool isCertificateRevoked() const { return certificateRevoked_; }
    // Whether the certificate chains to the trust anchors, with the reason
    // when it does not.
    const platform::cms::Verdict& getCertificateTrust() const { return certificateTrust_; }
    // The validated path, the certificate first and the anchor last; empty
    // when the certificate is not trusted.
    const std::vector<platform::X509CertificatePtr>& getCertificatePath() const { return certificatePath_; }
    // Whether the signing-certificate attribute (v1 or v2) names exactly the
    // certificate; not checked when the signer carries none.
    const platform::cms::Verdict& getSigningCertificateBinding() const { return signingCertificateBinding_; }
    // Whether the policy's hash is that of the embedded policy it names;
    // not checked without a policy or for one that is not embedded.
    const platform::cms::Verdict& getPolicyHash() const { return policyHash_; }
    // Why each value of the time-stamp attribute that does not count fails,
    // in the order stored.
    const std::vector<std::string>& getTimestampFailures() const { return timestampFailures_; }
    // Valid, trusted, bound to its certificate and its one policy, every time
    // stamp it carries verified, not revoked (and checked, when asked for),
    // under an AD-RB policy, or under an AD-RT policy with a time stamp that
    // verified.
    bool isSignatureValid() const;
    // The signer carries a signature time-stamp attribute.
    bool isTimestamped() const { return timestamped_; }
    // One of its tokens verified and covers this signer's signature value.
    bool isTimestampVerified() const { return timestampVerified_; }
    // A revocation check ran; without one, isCertificateRevoked() says nothing.
    bool isRevocationChecked() const { return revocationChecked_; }
    // A revocation check was asked for.
    bool isRevocationRequested() const { return revocationRequested_; }
    // The CMS check of this signer passed.
    bool isValid() const { return valid_; }
    // The signer names more than one signature policy.
    bool isPolicyRepeated() const { return policyRepeated_; }

    void setCertificate(platform::X509CertificatePtr v) { certificate_ = std::move(v); }
    void setCertificateRevoked(bool v) { certificateRevoked_ = v; }
    void setPolitica(std::optional<PoliticaICPBrasil> v) { politica_ = std::move(v); }
    void setSigningDate(std::optional<platform::DateValue> v) { signingDate_ = v; }
    void setTimestampCertificate(platform::X509CertificatePtr v) { timestampCertificate_ = std::move(v); }
    void setTimestampToken(std::optional<platform::tsp::TimeStampToken> v) { timestampToken_ = std::move(v); }
    void setTimestamped(bool v) { timestamped_ = v; }
    void setTimestampVerified(bool v) { timestampVerified_ = v; }
    void setRevocationChecked(bool v) { revocationChecked_ = v; }
    void setRevocationRequested(bool v) { revocationRequested_ = v; }
    void setCertificateTrust(platform::cms::Verdict v) { certificateTrust_ = std::move(v); }
    void setCertificatePath(std::vector<platform::X509CertificatePtr> v) { certificatePath_ = std::move(v); }
    void setSigningCertificateBinding(platform::cms::Verdict v) { signingCertificateBinding_ = std::move(v); }
    void setPolicyHash(platform::cms::Verdict v) { policyHash_ = std::move(v); }
    void setTimestampFailures(std::vector<std::string> v) { timestampFailures_ = std::move(v); }
    void setValid(bool v) { valid_ = v; }
    void setPolicyRepeated(bool v) { policyRepeated_ = v; }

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
    bool revocationRequested_ = false;
    bool policyRepeated_ = false;
    platform::cms::Verdict certificateTrust_;
    std::vector<platform::X509CertificatePtr> certificatePath_;
    platform::cms::Verdict signingCertificateBinding_;
    platform::cms::Verdict policyHash_;
    std::vector<std::string> timestampFailures_;
};

}  // namespace digitalsignatures::util
