#pragma once
#include <array>
#include <string>
#include <string_view>

#include "digitalsignatures/sign/SignaturePolicy.hpp"
#include "digitalsignatures/sign/policy/icpb/LPA.hpp"
#include "digitalsignatures/sign/policy/icpb2/LPA.hpp"
#include "platform/EnumTable.hpp"

namespace digitalsignatures::sign::policy {

// Reads the embedded ICP-Brasil signature policies and policy lists. The
// files are immutable, so each is parsed once per process (at its first
// use, on whichever thread asks) and every load returns a new copy of that
// tree; the trust-point certificates are decoded once and shared. Calls may
// run on several threads at once.
class PolicyFactory {
public:
    // The embedded policies.
    enum class Policies {
        AD_RB_CADES_1_0,
        AD_RB_CADES_1_1,
        AD_RB_CADES_2_0,
        AD_RB_CADES_2_1,
        AD_RB_CADES_2_3,
        AD_RT_CADES_1_0,
        AD_RT_CADES_1_1,
        AD_RT_CADES_2_0,
        AD_RT_CADES_2_1,
        AD_RT_CADES_2_3,
        AD_RV_CADES_1_0,
        AD_RV_CADES_1_1,
        AD_RV_CADES_2_0,
        AD_RV_CADES_2_1,
        AD_RC_CADES_1_0,
        AD_RC_CADES_1_1,
        AD_RC_CADES_2_0,
        AD_RC_CADES_2_1,
        AD_RA_CADES_1_0,
        AD_RA_CADES_1_1,
        AD_RA_CADES_1_2,
        AD_RA_CADES_2_0,
        AD_RA_CADES_2_1,
        AD_RA_CADES_2_2,
    };
    // The embedded lists of policies.
    enum class ListOfSubscriptionPolicies { version1, version2 };

    // The setting that names the host of the policies' published URIs, and
    // its default (the host the embedded lists name).
    static constexpr std::string_view POLICY_URI_HOST_PROPERTY = "talvor-policy-uri-host";
    static constexpr std::string_view DEFAULT_POLICY_URI_HOST = "politicas.icpbrasil.gov.br";

    static const PolicyFactory& getInstance();

    // A new, fully read policy whose URI is the constant's getUrl().
    // Throws platform::der::DerError when the file does not read.
    SignaturePolicy loadPolicy(Policies policy) const;
    // The process's one tree of the policy, without a URI (its host is a
    // setting: getUrl). Lives as long as the program; read-only.
    const SignaturePolicy& parsedPolicy(Policies policy) const;
    icpb::LPA loadLPA() const;
    icpb2::LPA loadLPAv2() const;

    // "/digitalsignatures/sign/policy/artifacts/<file name>", the embedded resource.
    static std::string getFile(Policies policy);
    static std::string getFile(ListOfSubscriptionPolicies list);
    // "http://<policy URI host>/<file name>".
    static std::string getUrl(Policies policy);
    // The policy URI host now in force: the setting, else the default.
    static std::string policyUriHost();

private:
    PolicyFactory() = default;
};

struct PoliciesRow {
    PolicyFactory::Policies value;
    std::string_view name;
    std::string_view fileName;
};

struct ListOfSubscriptionPoliciesRow {
    PolicyFactory::ListOfSubscriptionPolicies value;
    std::string_view name;
    std::string_view fileName;
};

}  // namespace digitalsignatures::sign::policy

template <>
struct platform::EnumRows<digitalsignatures::sign::policy::PolicyFactory::Policies> {
    using P = digitalsignatures::sign::policy::PolicyFactory::Policies;
    static constexpr std::array<digitalsignatures::sign::policy::PoliciesRow, 24> rows{{
        {P::AD_RB_CADES_1_0, "AD_RB_CADES_1_0", "PA_AD_RB.der"},
        {P::AD_RB_CADES_1_1, "AD_RB_CADES_1_1", "PA_AD_RB_v1_1.der"},
        {P::AD_RB_CADES_2_0, "AD_RB_CADES_2_0", "PA_AD_RB_v2_0.der"},
        {P::AD_RB_CADES_2_1, "AD_RB_CADES_2_1", "PA_AD_RB_v2_1.der"},
        {P::AD_RB_CADES_2_3, "AD_RB_CADES_2_3", "PA_AD_RB_v2_3.der"},
        {P::AD_RT_CADES_1_0, "AD_RT_CADES_1_0", "PA_AD_RT.der"},
        {P::AD_RT_CADES_1_1, "AD_RT_CADES_1_1", "PA_AD_RT_v1_1.der"},
        {P::AD_RT_CADES_2_0, "AD_RT_CADES_2_0", "PA_AD_RT_v2_0.der"},
        {P::AD_RT_CADES_2_1, "AD_RT_CADES_2_1", "PA_AD_RT_v2_1.der"},
        {P::AD_RT_CADES_2_3, "AD_RT_CADES_2_3", "PA_AD_RT_v2_3.der"},
        {P::AD_RV_CADES_1_0, "AD_RV_CADES_1_0", "PA_AD_RV.der"},
        {P::AD_RV_CADES_1_1, "AD_RV_CADES_1_1", "PA_AD_RV_v1_1.der"},
        {P::AD_RV_CADES_2_0, "AD_RV_CADES_2_0", "PA_AD_RV_v2_0.der"},
        {P::AD_RV_CADES_2_1, "AD_RV_CADES_2_1", "PA_AD_RV_v2_1.der"},
        {P::AD_RC_CADES_1_0, "AD_RC_CADES_1_0", "PA_AD_RC.der"},
        {P::AD_RC_CADES_1_1, "AD_RC_CADES_1_1", "PA_AD_RC_v1_1.der"},
        {P::AD_RC_CADES_2_0, "AD_RC_CADES_2_0", "PA_AD_RC_v2_0.der"},
        {P::AD_RC_CADES_2_1, "AD_RC_CADES_2_1", "PA_AD_RC_v2_1.der"},
        {P::AD_RA_CADES_1_0, "AD_RA_CADES_1_0", "PA_AD_RA.der"},
        {P::AD_RA_CADES_1_1, "AD_RA_CADES_1_1", "PA_AD_RA_v1_1.der"},
        {P::AD_RA_CADES_1_2, "AD_RA_CADES_1_2", "PA_AD_RA_v1_2.der"},
        {P::AD_RA_CADES_2_0, "AD_RA_CADES_2_0", "PA_AD_RA_v2_0.der"},
        {P::AD_RA_CADES_2_1, "AD_RA_CADES_2_1", "PA_AD_RA_v2_1.der"},
        {P::AD_RA_CADES_2_2, "AD_RA_CADES_2_2", "PA_AD_RA_v2_2.der"},
    }};
};

template <>
struct platform::EnumRows<digitalsignatures::sign::policy::PolicyFactory::ListOfSubscriptionPolicies> {
    using L = digitalsignatures::sign::policy::PolicyFactory::ListOfSubscriptionPolicies;
    static constexpr std::array<digitalsignatures::sign::policy::ListOfSubscriptionPoliciesRow, 2> rows{{
        {L::version1, "version1", "LPA.der"},
        {L::version2, "version2", "LPAv2.der"},
    }};
};
