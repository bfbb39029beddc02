#pragma once
#include "digitalsignatures/sign/ASN1Object.hpp"

namespace digitalsignatures::sign::policy::icpb2 {

// The version of a list of policies; not read.
class Version : public ASN1Object {
public:
    Version() = default;

private:
    [[maybe_unused]] int v2 = 0;
};

}  // namespace digitalsignatures::sign::policy::icpb2
