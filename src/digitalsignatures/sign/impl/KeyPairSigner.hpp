#pragma once
#include "digitalsignatures/sign/SignatureType.hpp"
#include "digitalsignatures/sign/Signer.hpp"
#include "platform/keys/PublicKey.hpp"
#include "platform/keystore/PrivateKey.hpp"

namespace digitalsignatures::sign::impl {

// Signs with the pair's private key (software, NSS or token) and verifies
// with its public key. No state between calls: safe from several threads.
class KeyPairSigner final : public Signer {
public:
    // An absent half fails the argument check ("error.notNull").
    KeyPairSigner(std::shared_ptr<const platform::PrivateKey> privateKey, platform::PublicKeyPtr publicKey,
                  SignatureType signType);

    std::vector<std::uint8_t> sign(std::span<const std::uint8_t> data) const override;
    bool verify(std::span<const std::uint8_t> data, std::span<const std::uint8_t> signature) const override;

private:
    std::shared_ptr<const platform::PrivateKey> privateKey_;
    platform::PublicKeyPtr publicKey_;
    SignatureType signType_;
};

}  // namespace digitalsignatures::sign::impl
