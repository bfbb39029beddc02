#pragma once
#include "digitalsignatures/sign/ASN1Object.hpp"

namespace digitalsignatures::sign {

// Name constraints on a trust point or time-stamp authority; not read.
class NameConstraints : public ASN1Object {
public:
    NameConstraints() = default;
};

}  // namespace digitalsignatures::sign
