#pragma once
#include <optional>
#include <string>

#include "digitalsignatures/sign/ASN1Object.hpp"

namespace digitalsignatures::sign {

// Where a policy (or a commitment type) applies, as text.
class FieldOfApplication : public ASN1Object {
public:
    FieldOfApplication() = default;

    // A UTF8String gives its text; any other element its generic text form.
    void parse(const platform::der::Element& element) override;

    const std::optional<std::string>& getValue() const { return value; }
    void setValue(std::optional<std::string> v) { value = std::move(v); }

private:
    std::optional<std::string> value;
};

}  // namespace digitalsignatures::sign
