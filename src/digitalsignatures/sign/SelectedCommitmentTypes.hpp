#pragma once
#include <optional>

#include "digitalsignatures/sign/ASN1Object.hpp"
#include "digitalsignatures/sign/CommitmentType.hpp"

namespace digitalsignatures::sign {

// The commitment types a rule selects: "empty" (NULL) or a recognised one.
class SelectedCommitmentTypes : public ASN1Object {
public:
    SelectedCommitmentTypes() = default;

    void parse(const platform::der::Element& element) override;

    const std::optional<CommitmentType>& getRecognizedCommitmentType() const { return recognizedCommitmentType; }
    void setRecognizedCommitmentType(std::optional<CommitmentType> v) { recognizedCommitmentType = std::move(v); }

private:
    std::optional<CommitmentType> recognizedCommitmentType;
};

}  // namespace digitalsignatures::sign
