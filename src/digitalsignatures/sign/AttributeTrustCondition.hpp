/*
 * Holds the conditions for attribute certificates, of which three come from context-tagged
 * elements and two can be changed only through setters. parse() selects a tagged member through
 * getTag and lets that member's type decode the element, so a structure fault inside a trust tree
 * or a revocation requirement surfaces from here.
 */
#pragma once
#include <optional>

#include "digitalsignatures/sign/ASN1Object.hpp"
#include "digitalsignatures/sign/AttributeConstraints.hpp"
#include "digitalsignatures/sign/CertRevReq.hpp"
#include "digitalsignatures/sign/CertificateTrustTrees.hpp"
#include "digitalsignatures/sign/HowCertAttribute.hpp"

namespace digitalsignatures::sign {

// The trust conditions of attribute certificates; read in part.
class AttributeTrustCondition : public ASN1Object {
public:
    // These are the tag numbers 0, 1 and 2 in order; the two untagged components have no constant
    // here.
    enum class TAG { attrCertificateTrustTrees, attrRevReq, attributeConstraints };
    static constexpr int value(TAG tag) { return static_cast<int>(tag); }
    // The 3 is the number of constants and must grow with them; a value of 3 or more, or a
    // negative one, gives absent.
    static std::optional<TAG> getTag(int value) { return tagOf<TAG, 3>(value); }

    AttributeTrustCondition() = default;

    // Reads the tagged components, then prints that the rest is not read.
    void parse(const platform::der::Element& element) override;

    const std::optional<CertificateTrustTrees>& getAttrCertificateTrustTrees() const { return attrCertificateTrustTrees; }
    const std::optional<CertRevReq>& getAttrRevReq() const { return attrRevReq; }
    // After parse() on a new object this is still the default false, whatever the encoding holds,
    // so it does not show that the policy leaves the attribute optional.
    bool getAttributeMandated() const { return attributeMandated; }
    const std::optional<AttributeConstraints>& getAttributeConstraints() const { return attributeConstraints; }
    const std::optional<HowCertAttribute>& getHowCertAttribute() const { return howCertAttribute; }
    void setAttrCertificateTrustTrees(std::optional<CertificateTrustTrees> v) { attrCertificateTrustTrees = std::move(v); }
    void setAttrRevReq(std::optional<CertRevReq> v) { attrRevReq = std::move(v); }
    void setAttributeMandated(bool v) { attributeMandated = v; }
    void setAttributeConstraints(std::optional<AttributeConstraints> v) { attributeConstraints = std::move(v); }
    void setHowCertAttribute(std::optional<HowCertAttribute> v) { howCertAttribute = v; }

private:
    bool attributeMandated = false;
    // Not filled by parse(); absent until set.
    std::optional<HowCertAttribute> howCertAttribute;
    std::optional<CertificateTrustTrees> attrCertificateTrustTrees;
    std::optional<CertRevReq> attrRevReq;
    std::optional<AttributeConstraints> attributeConstraints;
};

}  // namespace digitalsignatures::sign
