/*
 * Pairs the kind of revocation check a policy asks for with optional extensions to it. Parsing
 * fills the fields in encoding order, and the setters allow the same object to be built by hand.
 */
#pragma once
#include <optional>

#include "digitalsignatures/sign/ASN1Object.hpp"
#include "digitalsignatures/sign/EnuRevReq.hpp"
#include "digitalsignatures/sign/SignPolExtensions.hpp"

namespace digitalsignatures::sign {

// A revocation-checking requirement.
class RevReq : public ASN1Object {
public:
    RevReq() = default;

    void parse(const platform::der::Element& element) override;

    const std::optional<EnuRevReq>& getEnuRevReq() const { return enuRevReq; }
    const std::optional<SignPolExtensions>& getExRevReq() const { return exRevReq; }
    // Copied, not moved, since an enumerated value gains nothing from a move.
    void setEnuRevReq(std::optional<EnuRevReq> v) { enuRevReq = v; }
    void setExRevReq(std::optional<SignPolExtensions> v) { exRevReq = std::move(v); }

private:
    std::optional<EnuRevReq> enuRevReq;
    // Absent when the encoding ends after the enumerated value.
    std::optional<SignPolExtensions> exRevReq;
};

}  // namespace digitalsignatures::sign
