#pragma once
#include "digitalsignatures/sign/SignatureType.hpp"
#include "digitalsignatures/sign/Signer.hpp"
#include "platform/X509Certificate.hpp"

namespace digitalsignatures::sign::impl {

// Verifies with a certificate's public key; cannot sign. A certificate whose
// critical key usage leaves out digitalSignature verifies nothing
// (SignerException, even for a correct signature).
class CertificateSigner final : public Signer {
public:
    // An absent certificate fails the argument check ("error.notNull").
    CertificateSigner(platform::X509CertificatePtr certificate, SignatureType signType);

    // Always platform::UnsupportedOperationError.
    std::vector<std::uint8_t> sign(std::span<const std::uint8_t> data) const override;
    bool verify(std::span<const std::uint8_t> data, std::span<const std::uint8_t> signature) const override;

private:
    platform::X509CertificatePtr certificate_;
    SignatureType signType_;
};

}  // namespace digitalsignatures::sign::impl
