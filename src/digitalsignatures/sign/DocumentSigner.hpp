#pragma once
#include <cstdint>
#include <span>
#include <vector>

#include "digitalsignatures/sign/Signature.hpp"
#include "digitalsignatures/sign/Signer.hpp"

namespace digitalsignatures::sign {

// A signer whose signatures are documents of their own (signature packages)
// that can be listed signer by signer.
class DocumentSigner : public Signer {
public:
    // One report per signer of the package, in the package's order.
    virtual std::vector<Signature> getSignatures(std::span<const std::uint8_t> signature) const = 0;
};

}  // namespace digitalsignatures::sign
