#pragma once
#include "digitalsignatures/sign/SignatureType.hpp"
#include "digitalsignatures/sign/Signer.hpp"
#include "platform/keys/PublicKey.hpp"

namespace digitalsignatures::sign::impl {

// Verifies with a public key; cannot sign.
class PublicKeySigner final : public Signer {
public:
    // An absent key fails the argument check ("error.notNull").
    PublicKeySigner(platform::PublicKeyPtr publicKey, SignatureType signType);

    // Always platform::UnsupportedOperationError.
    std::vector<std::uint8_t> sign(std::span<const std::uint8_t> data) const override;
    bool verify(std::span<const std::uint8_t> data, std::span<const std::uint8_t> signature) const override;

private:
    platform::PublicKeyPtr publicKey_;
    SignatureType signType_;
};

}  // namespace digitalsignatures::sign::impl
