/*
 * Holds an optional list of commitment rules, which comes from a DER element through parse or from
 * a caller through the setter. The list starts absent, which is distinct from a list that is
 * present but empty.
 */
#pragma once
#include <optional>
#include <vector>

#include "digitalsignatures/sign/ASN1Object.hpp"
#include "digitalsignatures/sign/CommitmentRule.hpp"

namespace digitalsignatures::sign {

// The rules per commitment type.
class CommitmentRules : public ASN1Object {
public:
    CommitmentRules() = default;

    void parse(const platform::der::Element& element) override;

    const std::optional<std::vector<CommitmentRule>>& getCommitmentRules() const { return commitmentRules; }
    void setCommitmentRules(std::optional<std::vector<CommitmentRule>> v) { commitmentRules = std::move(v); }

private:
    std::optional<std::vector<CommitmentRule>> commitmentRules;
};

}  // namespace digitalsignatures::sign
