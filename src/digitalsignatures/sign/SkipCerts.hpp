#pragma once
#include <cstdint>

#include "digitalsignatures/sign/ASN1Object.hpp"

namespace digitalsignatures::sign {

// How many certificates a policy constraint skips; not read.
class SkipCerts : public ASN1Object {
public:
    SkipCerts() = default;

    std::int64_t getSkipCerts() const { return skipCerts; }
    void setSkipCerts(std::int64_t v) { skipCerts = v; }

private:
    std::int64_t skipCerts = 0;
};

}  // namespace digitalsignatures::sign
