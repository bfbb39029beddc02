#pragma once
#include <optional>
#include <vector>

#include "digitalsignatures/sign/ASN1Object.hpp"
#include "digitalsignatures/sign/SignPolExtn.hpp"

namespace digitalsignatures::sign {

// A SEQUENCE OF policy extensions; absent list when it has none.
class SignPolExtensions : public ASN1Object {
public:
    SignPolExtensions() = default;

    void parse(const platform::der::Element& element) override;

    const std::optional<std::vector<SignPolExtn>>& getExtensions() const { return extensions; }
    void setExtensions(std::optional<std::vector<SignPolExtn>> v) { extensions = std::move(v); }

private:
    std::optional<std::vector<SignPolExtn>> extensions;
};

}  // namespace digitalsignatures::sign
