#pragma once
#include <optional>
#include <vector>

#include "digitalsignatures/sign/ASN1Object.hpp"
#include "digitalsignatures/sign/ObjectIdentifier.hpp"

namespace digitalsignatures::sign {

// A list of CMS attribute types; absent list when it has none.
class CMSAttrs : public ASN1Object {
public:
    CMSAttrs() = default;

    // The element must be a plain SEQUENCE of OBJECT IDENTIFIERs.
    void parse(const platform::der::Element& element) override;

    const std::optional<std::vector<ObjectIdentifier>>& getObjectIdentifiers() const { return objectIdentifiers; }
    void setObjectIdentifiers(std::optional<std::vector<ObjectIdentifier>> v) { objectIdentifiers = std::move(v); }

private:
    std::optional<std::vector<ObjectIdentifier>> objectIdentifiers;
};

// The unsigned attributes a verifier must add.
class MandatedUnsignedAttr : public CMSAttrs {};

}  // namespace digitalsignatures::sign
