/*
 * Holds the decoded content of a policy list: a version, the policy entries and the time of the
 * next update. Each part is absent until parse() or its setter fills it, so callers must test the
 * optional before reading it.
 */
#pragma once
#include <optional>
#include <string>
#include <vector>

#include "digitalsignatures/sign/ASN1Object.hpp"
#include "digitalsignatures/sign/GeneralizedTime.hpp"
#include "digitalsignatures/sign/policy/icpb2/PolicyInfo.hpp"
#include "digitalsignatures/sign/policy/icpb2/Version.hpp"

namespace digitalsignatures::sign::policy::icpb2 {

// The list of signature policies, second version.
class LPA : public ASN1Object {
public:
    LPA() = default;

    void parse(const platform::der::Element& element) override;

    const std::optional<GeneralizedTime>& getNextUpdate() const { return nextUpdate; }
    const std::optional<std::vector<PolicyInfo>>& getPolicyInfos() const { return policyInfos; }
    const std::optional<Version>& getVersion() const { return version; }
    // Taken by value and moved in, so passing std::nullopt clears the field.
    void setNextUpdate(std::optional<GeneralizedTime> v) { nextUpdate = std::move(v); }
    void setPolicyInfos(std::optional<std::vector<PolicyInfo>> v) { policyInfos = std::move(v); }
    void setVersion(std::optional<Version> v) { version = std::move(v); }

    // The Portuguese report of the list.
    std::string toString() const;

private:
    std::optional<Version> version;
    // An absent list and a present but empty vector are different states.
    std::optional<std::vector<PolicyInfo>> policyInfos;
    std::optional<GeneralizedTime> nextUpdate;
};

}  // namespace digitalsignatures::sign::policy::icpb2
