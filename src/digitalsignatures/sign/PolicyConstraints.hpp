/*
 * Models two optional skip counts that are told apart in the encoding by their context tag alone.
 * The parser maps a tag number to TAG through getTag and fills the matching field, so either, both
 * or neither may be present afterwards.
 */
#pragma once
#include <optional>

#include "digitalsignatures/sign/ASN1Object.hpp"
#include "digitalsignatures/sign/SkipCerts.hpp"

namespace digitalsignatures::sign {

// Policy constraints on the paths below a trust point.
class PolicyConstraints : public ASN1Object {
public:
    // The order is the encoding: requireExplicitPolicy is tag 0 and inhibitPolicyMapping is tag 1.
    // Reordering would swap the fields on reading.
    enum class TAG { requireExplicitPolicy, inhibitPolicyMapping };
    static constexpr int value(TAG tag) { return static_cast<int>(tag); }
    // The 2 matches the number of TAG values and must change with them.
    static std::optional<TAG> getTag(int value) { return tagOf<TAG, 2>(value); }

    PolicyConstraints() = default;

    void parse(const platform::der::Element& element) override;

    const std::optional<SkipCerts>& getInhibitPolicyMapping() const { return inhibitPolicyMapping; }
    const std::optional<SkipCerts>& getRequireExplicitPolicy() const { return requireExplicitPolicy; }
    void setInhibitPolicyMapping(std::optional<SkipCerts> v) { inhibitPolicyMapping = std::move(v); }
    void setRequireExplicitPolicy(std::optional<SkipCerts> v) { requireExplicitPolicy = std::move(v); }

private:
    // Absent means the policy did not state the constraint, which differs from a stated count of
    // zero.
    std::optional<SkipCerts> requireExplicitPolicy;
    std::optional<SkipCerts> inhibitPolicyMapping;
};

}  // namespace digitalsignatures::sign
