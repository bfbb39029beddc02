/*
 * Carries one policy extension as an identifier with its raw octets. The value is not decoded
 * here, so a caller has to look at the OID first and then interpret the octets itself.
 */
#pragma once
#include <optional>

#include "digitalsignatures/sign/ASN1Object.hpp"
#include "digitalsignatures/sign/ObjectIdentifier.hpp"
#include "digitalsignatures/sign/OctetString.hpp"

namespace digitalsignatures::sign {

// One policy extension: an OID and an opaque value.
class SignPolExtn : public ASN1Object {
public:
    SignPolExtn() = default;

    void parse(const platform::der::Element& element) override;

    const std::optional<ObjectIdentifier>& getExtnID() const { return extnID; }
    const std::optional<OctetString>& getExtnValue() const { return extnValue; }
    void setExtnID(std::optional<ObjectIdentifier> v) { extnID = std::move(v); }
    void setExtnValue(std::optional<OctetString> v) { extnValue = std::move(v); }

private:
    // Absent before parsing. Parsing sets it ahead of the value, so a failure can leave it filled
    // alone.
    std::optional<ObjectIdentifier> extnID;
    std::optional<OctetString> extnValue;
};

}  // namespace digitalsignatures::sign
