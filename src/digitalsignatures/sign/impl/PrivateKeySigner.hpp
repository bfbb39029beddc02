#pragma once
#include "digitalsignatures/sign/SignatureType.hpp"
#include "digitalsignatures/sign/Signer.hpp"
#include "platform/keystore/PrivateKey.hpp"

namespace digitalsignatures::sign::impl {

// Signs with a private key (software, NSS or token); cannot verify.
class PrivateKeySigner final : public Signer {
public:
    // An absent key fails the argument check ("error.notNull").
    PrivateKeySigner(std::shared_ptr<const platform::PrivateKey> privateKey, SignatureType signType);

    std::vector<std::uint8_t> sign(std::span<const std::uint8_t> data) const override;
    // Always platform::UnsupportedOperationError.
    bool verify(std::span<const std::uint8_t> data, std::span<const std::uint8_t> signature) const override;

private:
    std::shared_ptr<const platform::PrivateKey> privateKey_;
    SignatureType signType_;
};

}  // namespace digitalsignatures::sign::impl
