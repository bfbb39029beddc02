#pragma once
#include <string_view>

#include "platform/cms/Attribute.hpp"

namespace digitalsignatures::sign {

// The CAdES signature-policy-identifier attribute (RFC 5126): the policy's
// OID, its hash as the policy file stores it, and its published URI. The
// fixed builders carry the values of the AD-RB and AD-RT 1.1 and 2.1 files;
// the _V2 builders read the embedded file. Both name the URI host of the
// policy factory's setting, so a fixed and a file-based attribute of one
// policy are the same bytes.
class SignaturePolicyIdentifierAttribute {
public:
    SignaturePolicyIdentifierAttribute() = delete;

    static constexpr std::string_view PA_AD_RB_11 = "2.16.76.1.7.1.1.1.1";
    static constexpr std::string_view PA_AD_RB_21 = "2.16.76.1.7.1.1.2.1";
    static constexpr std::string_view PA_AD_RT_11 = "2.16.76.1.7.1.2.1.1";
    static constexpr std::string_view PA_AD_RT_21 = "2.16.76.1.7.1.2.2.1";

    static platform::cms::Attribute getPolicyIdentifierAttributeV11RB();
    static platform::cms::Attribute getPolicyIdentifierAttributeV11RT();
    static platform::cms::Attribute getPolicyIdentifierAttributeV21RB();
    static platform::cms::Attribute getPolicyIdentifierAttributeV21RT();
    // Read from the embedded policy files; their failures pass unchanged.
    static platform::cms::Attribute getPolicyIdentifierAttributeV21RB_V2();
    static platform::cms::Attribute getPolicyIdentifierAttributeV21RT_V2();
    static platform::cms::Attribute getPolicyIdentifierAttributeV23RB_V2();
    static platform::cms::Attribute getPolicyIdentifierAttributeV23RT_V2();

    static std::string_view getSigPolicyIdRB11() { return PA_AD_RB_11; }
    static std::string_view getSigPolicyIdRB21() { return PA_AD_RB_21; }
    static std::string_view getSigPolicyIdRT11() { return PA_AD_RT_11; }
    static std::string_view getSigPolicyIdRT21() { return PA_AD_RT_21; }
};

}  // namespace digitalsignatures::sign
