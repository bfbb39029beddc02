/*
 * Models the places a listed policy may be published, one optional text for each form, with tags
 * to number the forms.
 */
#pragma once
#include <optional>
#include <string>

#include "digitalsignatures/sign/ASN1Object.hpp"

namespace digitalsignatures::sign::policy::icpb {

// Where a listed policy is published, by form; not read.
class PoliciesURI : public ASN1Object {
public:
    // Numbered 0 to 2 by position; value() exposes that number directly.
    enum class TAG { textualPolicyURI, asn1PolicyURI, xmlPolicyURI };
    static constexpr int value(TAG tag) { return static_cast<int>(tag); }
    // The bound 3 has to follow the length of TAG.
    static std::optional<TAG> getTag(int value) { return tagOf<TAG, 3>(value); }

    PoliciesURI() = default;

private:
    std::optional<std::string> textualPolicyURI;
    std::optional<std::string> asn1PolicyURI;
    std::optional<std::string> xmlPolicyURI;
};

}  // namespace digitalsignatures::sign::policy::icpb
