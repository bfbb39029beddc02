/*
 * Holds the unsigned attributes a verifier must add and any policy extensions, both empty until
 * parse or a setter fills them.
 */
#pragma once
#include <optional>

#include "digitalsignatures/sign/ASN1Object.hpp"
#include "digitalsignatures/sign/CMSAttrs.hpp"
#include "digitalsignatures/sign/SignPolExtensions.hpp"

namespace digitalsignatures::sign {

// What the verifier must add to a signature.
class VerifierRules : public ASN1Object {
public:
    VerifierRules() = default;

    // The attributes are always read anew, but extensions from an earlier parse stay when the new
    // sequence has none.
    void parse(const platform::der::Element& element) override;

    const std::optional<MandatedUnsignedAttr>& getMandatedUnsignedAttr() const { return mandatedUnsignedAttr; }
    const std::optional<SignPolExtensions>& getSignPolExtensions() const { return signPolExtensions; }
    void setMandatedUnsignedAttr(std::optional<MandatedUnsignedAttr> v) { mandatedUnsignedAttr = std::move(v); }
    void setSignPolExtensions(std::optional<SignPolExtensions> v) { signPolExtensions = std::move(v); }

private:
    std::optional<MandatedUnsignedAttr> mandatedUnsignedAttr;
    std::optional<SignPolExtensions> signPolExtensions;
};

}  // namespace digitalsignatures::sign
