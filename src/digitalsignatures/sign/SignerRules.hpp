/*
 * Holds what a policy demands of the signer: the attributes to include and how the certificate is
 * to be referenced and supplied. parse fills the fields from DER and the setters replace them
 * singly. The two certificate fields start with a default, the others empty.
 */
#pragma once
#include <optional>

#include "digitalsignatures/sign/ASN1Object.hpp"
#include "digitalsignatures/sign/CMSAttrs.hpp"
#include "digitalsignatures/sign/CertInfoReq.hpp"
#include "digitalsignatures/sign/CertRefReq.hpp"
#include "digitalsignatures/sign/SignPolExtensions.hpp"

namespace digitalsignatures::sign {

// What the signer must put into a signature.
class SignerRules : public ASN1Object {
public:
    // The order matters: value turns an enumerator's position into its tag number, so
    // mandatedCertificateRef is 0 and signPolExtensions is 2.
    enum class TAG { mandatedCertificateRef, mandatedCertificateInfo, signPolExtensions };
    static constexpr int value(TAG tag) { return static_cast<int>(tag); }
    // The 3 is the number of enumerators and has to change with TAG.
    static std::optional<TAG> getTag(int value) { return tagOf<TAG, 3>(value); }

    SignerRules() = default;

    // A tagged field missing from the input keeps its current value, which is the default on a new
    // object.
    void parse(const platform::der::Element& element) override;

    const std::optional<bool>& getExternalSignedData() const { return externalSignedData; }
    const std::optional<CertInfoReq>& getMandatedCertificateInfo() const { return mandatedCertificateInfo; }
    const std::optional<CertRefReq>& getMandatedCertificateRef() const { return mandatedCertificateRef; }
    const std::optional<CMSAttrs>& getMandatedSignedAttr() const { return mandatedSignedAttr; }
    const std::optional<CMSAttrs>& getMandatedUnsignedAttr() const { return mandatedUnsignedAttr; }
    const std::optional<SignPolExtensions>& getSignPolExtensions() const { return signPolExtensions; }
    void setExternalSignedData(std::optional<bool> v) { externalSignedData = v; }
    void setMandatedCertificateInfo(std::optional<CertInfoReq> v) { mandatedCertificateInfo = v; }
    void setMandatedCertificateRef(std::optional<CertRefReq> v) { mandatedCertificateRef = v; }
    void setMandatedSignedAttr(std::optional<CMSAttrs> v) { mandatedSignedAttr = std::move(v); }
    void setMandatedUnsignedAttr(std::optional<CMSAttrs> v) { mandatedUnsignedAttr = std::move(v); }
    void setSignPolExtensions(std::optional<SignPolExtensions> v) { signPolExtensions = std::move(v); }

private:
    // Empty means that no BOOLEAN was read, which differs from a stored false.
    std::optional<bool> externalSignedData;
    std::optional<CMSAttrs> mandatedSignedAttr;
    std::optional<CMSAttrs> mandatedUnsignedAttr;
    std::optional<CertRefReq> mandatedCertificateRef = CertRefReq::signerOnly;
    // CertInfoReq::none is a real value, so this optional is not empty by default.
    std::optional<CertInfoReq> mandatedCertificateInfo = CertInfoReq::none;
    std::optional<SignPolExtensions> signPolExtensions;
};

}  // namespace digitalsignatures::sign
