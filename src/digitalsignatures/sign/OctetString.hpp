#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "digitalsignatures/sign/ASN1Object.hpp"

namespace digitalsignatures::sign {

// An OCTET STRING: its content as lower-case hex, and the element itself.
class OctetString : public ASN1Object {
public:
    OctetString() = default;

    // The element must be an OCTET STRING.
    void parse(const platform::der::Element& element) override;

    // The OCTET STRING element exactly as it was encoded (identifier, length
    // and content), kept so that it can be written out unchanged.
    const std::optional<std::vector<std::uint8_t>>& getDerOctetString() const { return derOctetString; }
    const std::optional<std::string>& getValue() const { return value; }
    // The content read as UTF-8 (malformed sequences become U+FFFD); absent
    // without an element.
    std::optional<std::string> getValueUTF8() const;
    void setDerOctetString(std::optional<std::vector<std::uint8_t>> v) { derOctetString = std::move(v); }
    void setValue(std::optional<std::string> v) { value = std::move(v); }

private:
    std::optional<std::string> value;
    std::optional<std::vector<std::uint8_t>> derOctetString;
};

// The hash a policy carries over its own encoding.
class SignPolicyHash : public OctetString {};

}  // namespace digitalsignatures::sign
