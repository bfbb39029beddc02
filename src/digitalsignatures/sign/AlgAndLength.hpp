#pragma once
#include <cstdint>
#include <optional>

#include "digitalsignatures/sign/ASN1Object.hpp"
#include "digitalsignatures/sign/ObjectIdentifier.hpp"
#include "digitalsignatures/sign/SignPolExtensions.hpp"

namespace digitalsignatures::sign {

// A signature algorithm with the minimum key length it may be used with.
class AlgAndLength : public ASN1Object {
public:
    AlgAndLength() = default;

    void parse(const platform::der::Element& element) override;

    const std::optional<ObjectIdentifier>& getAlgID() const { return algID; }
    // In bits; absent when not encoded.
    const std::optional<std::int32_t>& getMinKeyLength() const { return minKeyLength; }
    const std::optional<SignPolExtensions>& getOther() const { return other; }
    void setAlgID(std::optional<ObjectIdentifier> v) { algID = std::move(v); }
    void setMinKeyLength(std::optional<std::int32_t> v) { minKeyLength = v; }
    void setOther(std::optional<SignPolExtensions> v) { other = std::move(v); }

private:
    std::optional<ObjectIdentifier> algID;
    std::optional<std::int32_t> minKeyLength;
    std::optional<SignPolExtensions> other;
};

}  // namespace digitalsignatures::sign
