/*
 * Maps an enum constant to a resource path through its EnumRows file name, parses that embedded
 * DER into a tree, and hands out copies or, through parsedPolicy, the shared tree itself. The
 * caches are function-local statics, built at first use, so they need no set-up order. The policy
 * URI goes only on the copies, because its host is a setting read at each call.
 */
#include "digitalsignatures/sign/policy/PolicyFactory.hpp"

#include <array>
#include <mutex>
#include <optional>

#include "platform/Resources.hpp"
#include "platform/SystemProperties.hpp"

namespace digitalsignatures::sign::policy {

namespace {

constexpr std::string_view kFolder = "/digitalsignatures/sign/policy/artifacts/";

// The one DER value of an embedded resource, viewed in place (the table
// lives as long as the program).
platform::der::Element readANS1FromStream(const std::string& file) {
    const auto bytes = platform::Resources::find(file);
    if (!bytes) throw platform::Exception("embedded resource not found: " + file);
    auto element = platform::der::readFirst(*bytes);
    if (!element) throw platform::der::DerError("no DER value in " + file);
    return *element;
}

// A tree parsed from its resource at the first call, then kept. A failed
// parse is not kept: the next call tries again and fails the same way.
template <class T>
class ParsedOnce {
public:
    // Takes a callable rather than a path, so the path string is built only when a parse runs.
    template <class File>
    const T& get(File file) {
        // Threads that arrive during a parse wait here; tree_ is filled last, so a half-read tree
        // is never visible.
        std::call_once(once_, [&] {
            T tree;
            tree.parse(readANS1FromStream(file()));
            tree_.emplace(std::move(tree));
        });
        return *tree_;
    }

private:
    std::once_flag once_;
    std::optional<T> tree_;
};

constexpr std::size_t kPolicyCount = platform::EnumRows<PolicyFactory::Policies>::rows.size();

// The enumerator's number is the slot: AD_RB_CADES_1_1 is slot 1 of 24. Policies must therefore
// stay numbered from zero without gaps, one row each; a constant beyond the rows makes at() throw.
ParsedOnce<SignaturePolicy>& policyCache(PolicyFactory::Policies policy) {
    static std::array<ParsedOnce<SignaturePolicy>, kPolicyCount> cache;
    return cache.at(static_cast<std::size_t>(policy));
}

}  // namespace

const PolicyFactory& PolicyFactory::getInstance() {
    static const PolicyFactory instance;
    return instance;
}

const SignaturePolicy& PolicyFactory::parsedPolicy(Policies policy) const {
    return policyCache(policy).get([policy] { return getFile(policy); });
}

SignaturePolicy PolicyFactory::loadPolicy(Policies policy) const {
    // The copy must come before the URI is set, since the cached tree is shared between threads
    // and read-only.
    SignaturePolicy out = parsedPolicy(policy);
    out.setSignPolicyURI(getUrl(policy));
    return out;
}

icpb::LPA PolicyFactory::loadLPA() const {
    static ParsedOnce<icpb::LPA> list;
    return list.get([] { return getFile(ListOfSubscriptionPolicies::version1); });
}

icpb2::LPA PolicyFactory::loadLPAv2() const {
    static ParsedOnce<icpb2::LPA> list;
    return list.get([] { return getFile(ListOfSubscriptionPolicies::version2); });
}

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
