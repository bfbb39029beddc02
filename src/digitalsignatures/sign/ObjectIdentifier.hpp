#pragma once
#include <optional>
#include <string>

#include "digitalsignatures/sign/ASN1Object.hpp"

namespace digitalsignatures::sign {

// An OBJECT IDENTIFIER held as its dotted text.
class ObjectIdentifier : public ASN1Object {
public:
    ObjectIdentifier() = default;

    // The element must be an OBJECT IDENTIFIER.
    void parse(const platform::der::Element& element) override;

    const std::optional<std::string>& getValue() const { return value; }
    void setValue(std::optional<std::string> v) { value = std::move(v); }

    std::string toString() const { return textOf(value); }

private:
    std::optional<std::string> value;
};

// The policy's own identifier.
class SignPolicyId : public ObjectIdentifier {};
// A certificate policy accepted for a trust point.
class CertPolicyId : public ObjectIdentifier {};

}  // namespace digitalsignatures::sign
