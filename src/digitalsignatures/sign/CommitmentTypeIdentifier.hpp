#pragma once
#include "digitalsignatures/sign/ASN1Object.hpp"

namespace digitalsignatures::sign {

// The identifier of a recognised commitment type; not read.
class CommitmentTypeIdentifier : public ASN1Object {
public:
    CommitmentTypeIdentifier() = default;
};

}  // namespace digitalsignatures::sign
