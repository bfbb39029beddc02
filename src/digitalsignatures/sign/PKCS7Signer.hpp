#pragma once
#include <cstdint>
#include <span>
#include <vector>

#include "digitalsignatures/sign/DocumentSigner.hpp"

namespace digitalsignatures::sign {

// A signer of CMS SignedData packages.
class PKCS7Signer : public DocumentSigner {
public:
    // One package holding the signers, certificates and CRLs of both
    // packages around `data`; nothing new is signed.
    virtual std::vector<std::uint8_t> coSignInCMSPackage(std::span<const std::uint8_t> first,
                                                         std::span<const std::uint8_t> data,
                                                         std::span<const std::uint8_t> second) const = 0;
};

}  // namespace digitalsignatures::sign
