#pragma once
#include <optional>

#include "digitalsignatures/sign/AlgorithmIdentifier.hpp"
#include "digitalsignatures/sign/OctetString.hpp"

namespace digitalsignatures::sign {

// A digest with the algorithm that made it (RFC 5126 OtherHashAlgAndValue).
class OtherHashAlgAndValue : public ASN1Object {
public:
    OtherHashAlgAndValue() = default;

    // A plain SEQUENCE of an AlgorithmIdentifier and an OCTET STRING;
    // anything else fails with "unknown object in getInstance: " and its type.
    void parse(const platform::der::Element& element) override;

    const std::optional<AlgorithmIdentifier>& getHashAlgorithm() const { return hashAlgorithm; }
    const std::optional<OctetString>& getHashValue() const { return hashValue; }
    void setHashAlgorithm(std::optional<AlgorithmIdentifier> v) { hashAlgorithm = std::move(v); }
    void setHashValue(std::optional<OctetString> v) { hashValue = std::move(v); }

private:
    std::optional<AlgorithmIdentifier> hashAlgorithm;
    std::optional<OctetString> hashValue;
};

}  // namespace digitalsignatures::sign
