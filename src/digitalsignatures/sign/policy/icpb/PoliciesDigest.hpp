/*
 * Models the digest forms a listed policy may carry, each as an optional slot matched by a
 * numbered tag.
 */
#pragma once
#include <optional>

#include "digitalsignatures/sign/ASN1Object.hpp"
#include "digitalsignatures/sign/OtherHashAlgAndValue.hpp"

namespace digitalsignatures::sign::policy::icpb {

// The digests of a listed policy, by form; not read.
class PoliciesDigest : public ASN1Object {
public:
    // Values follow declaration order, 0 to 2, so reordering the names changes the numbers.
    enum class TAG { textualPolicyDigest, asn1PolicyDigest, xmlPolicyDigest };
    static constexpr int value(TAG tag) { return static_cast<int>(tag); }
    // The 3 is the number of enumerators; keep the two in step.
    static std::optional<TAG> getTag(int value) { return tagOf<TAG, 3>(value); }

    PoliciesDigest() = default;

private:
    std::optional<OtherHashAlgAndValue> textualPolicyDigest;
    std::optional<OtherHashAlgAndValue> asn1PolicyDigest;
    std::optional<OtherHashAlgAndValue> xmlPolicyDigest;
};

}  // namespace digitalsignatures::sign::policy::icpb
