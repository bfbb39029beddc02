#pragma once
#include <cstdint>
#include <optional>
#include <vector>

#include "digitalsignatures/sign/ASN1Object.hpp"
#include "digitalsignatures/sign/ObjectIdentifier.hpp"

namespace digitalsignatures::sign {

// An algorithm identifier; its parameters are not read.
class AlgorithmIdentifier : public ASN1Object {
public:
    AlgorithmIdentifier() = default;

    // The element must be a plain SEQUENCE whose first element is an OID.
    void parse(const platform::der::Element& element) override;

    const std::optional<ObjectIdentifier>& getAlgorithm() const { return algorithm; }
    // The parameters' encoding; parse never fills it.
    const std::optional<std::vector<std::uint8_t>>& getParameters() const { return parameters; }
    void setAlgorithm(std::optional<ObjectIdentifier> v) { algorithm = std::move(v); }
    void setParameters(std::optional<std::vector<std::uint8_t>> v) { parameters = std::move(v); }

private:
    std::optional<ObjectIdentifier> algorithm;
    std::optional<std::vector<std::uint8_t>> parameters;
};

}  // namespace digitalsignatures::sign
