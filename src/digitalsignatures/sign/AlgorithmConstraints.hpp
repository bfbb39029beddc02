#pragma once
#include <optional>
#include <vector>

#include "digitalsignatures/sign/ASN1Object.hpp"
#include "digitalsignatures/sign/AlgAndLength.hpp"

namespace digitalsignatures::sign {

// The algorithms allowed for one kind of certificate or for the signer.
class AlgorithmConstraints : public ASN1Object {
public:
    AlgorithmConstraints() = default;

    void parse(const platform::der::Element& element) override;

    const std::optional<std::vector<AlgAndLength>>& getAlgAndLengths() const { return algAndLengths; }
    void setAlgAndLengths(std::optional<std::vector<AlgAndLength>> v) { algAndLengths = std::move(v); }

private:
    std::optional<std::vector<AlgAndLength>> algAndLengths;
};

}  // namespace digitalsignatures::sign
