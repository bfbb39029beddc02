/*
 * Holds a decoded policy list: parse fills the entries and the next-update time, the setters can
 * replace either, and toString reads both.
 */
#pragma once
#include <optional>
#include <string>
#include <vector>

#include "digitalsignatures/sign/ASN1Object.hpp"
#include "digitalsignatures/sign/policy/icpb/PolicyInfo.hpp"
#include "digitalsignatures/sign/policy/icpb/Time.hpp"

namespace digitalsignatures::sign::policy::icpb {

// The list of signature policies, first version.
class LPA : public ASN1Object {
public:
    LPA() = default;

    void parse(const platform::der::Element& element) override;

    // Two levels can be empty: the Time may be absent, as before parse, or present without a value
    // inside.
    const std::optional<Time>& getNextUpdate() const { return nextUpdate; }
    const std::optional<std::vector<PolicyInfo>>& getPolicyInfos() const { return policyInfos; }
    void setNextUpdate(std::optional<Time> v) { nextUpdate = std::move(v); }
    void setPolicyInfos(std::optional<std::vector<PolicyInfo>> v) { policyInfos = std::move(v); }

    // The Portuguese report of the list.
    std::string toString() const;

private:
    // Absent until parsed or set; toString then prints a count of 0, as it does for an empty list.
    std::optional<std::vector<PolicyInfo>> policyInfos;
    std::optional<Time> nextUpdate;
};

}  // namespace digitalsignatures::sign::policy::icpb
