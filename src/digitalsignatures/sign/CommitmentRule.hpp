#pragma once
#include <optional>

#include "digitalsignatures/sign/CommonRules.hpp"
#include "digitalsignatures/sign/SelectedCommitmentTypes.hpp"

namespace digitalsignatures::sign {

// Rules for the commitment types it selects.
class CommitmentRule : public CommonRules {
public:
    CommitmentRule() = default;

    // The common rules' tagged components, then the selected types at position 0.
    void parse(const platform::der::Element& element) override;

    const std::optional<SelectedCommitmentTypes>& getSelCommitmentTypes() const { return selCommitmentTypes; }
    void setSelCommitmentTypes(std::optional<SelectedCommitmentTypes> v) { selCommitmentTypes = std::move(v); }

private:
    std::optional<SelectedCommitmentTypes> selCommitmentTypes;
};

}  // namespace digitalsignatures::sign
