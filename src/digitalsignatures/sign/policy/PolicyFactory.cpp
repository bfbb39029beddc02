/*
 * Turns an enum constant into a file name through its row table, finds that embedded DER resource
 * and parses it into a policy or a policy list. The load methods share this path; loadPolicy alone
 * also sets a URI, built from the same file name and a configurable host.
 */
#include "digitalsignatures/sign/policy/PolicyFactory.hpp"

#include "platform/Resources.hpp"
#include "platform/SystemProperties.hpp"

namespace digitalsignatures::sign::policy {

namespace {

constexpr std::string_view kFolder = "/digitalsignatures/sign/policy/artifacts/";

// The one DER value of an embedded resource, viewed in place (the table
// lives as long as the program).
platform::der::Element readANS1FromStream(const std::string& file) {
    const auto bytes = platform::Resources::find(file);
    // A missing resource raises a plain platform::Exception, while one that holds no DER value
    // raises a DerError.
    if (!bytes) throw platform::Exception("embedded resource not found: " + file);
    auto element = platform::der::readFirst(*bytes);
    if (!element) throw platform::der::DerError("no DER value in " + file);
    return *element;
}

}  // namespace

const PolicyFactory& PolicyFactory::getInstance() {
    static const PolicyFactory instance;
    return instance;
}

SignaturePolicy PolicyFactory::loadPolicy(Policies policy) const {
    SignaturePolicy out;
    out.parse(readANS1FromStream(getFile(policy)));
    // Set after parse, from the host in force at this moment; a later change of the setting does
    // not reach a policy already loaded.
    out.setSignPolicyURI(getUrl(policy));
    return out;
}

icpb::LPA PolicyFactory::loadLPA() const {
    icpb::LPA out;
    out.parse(readANS1FromStream(getFile(ListOfSubscriptionPolicies::version1)));
    return out;
}

icpb2::LPA PolicyFactory::loadLPAv2() const {
    icpb2::LPA out;
    out.parse(readANS1FromStream(getFile(ListOfSubscriptionPolicies::version2)));
    return out;
}

// For example, AD_RB_CADES_2_1 gives kFolder followed by PA_AD_RB_v2_1.der.
std::string PolicyFactory::getFile(Policies policy) {
    return std::string(kFolder) + std::string(platform::enums::row(policy).fileName);
}

std::string PolicyFactory::getFile(ListOfSubscriptionPolicies list) {
    return std::string(kFolder) + std::string(platform::enums::row(list).fileName);
}

std::string PolicyFactory::getUrl(Policies policy) {
    return "http://" + policyUriHost() + "/" + std::string(platform::enums::row(policy).fileName);
}

std::string PolicyFactory::policyUriHost() {
    return platform::SystemProperties::get(POLICY_URI_HOST_PROPERTY, DEFAULT_POLICY_URI_HOST);
}

}  // namespace digitalsignatures::sign::policy
