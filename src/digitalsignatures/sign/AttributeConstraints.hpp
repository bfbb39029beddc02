#pragma once
#include "digitalsignatures/sign/ASN1Object.hpp"

namespace digitalsignatures::sign {

// Constraints on attribute certificates; not read.
class AttributeConstraints : public ASN1Object {
public:
    AttributeConstraints() = default;
};

}  // namespace digitalsignatures::sign
