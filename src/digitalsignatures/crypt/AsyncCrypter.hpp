#pragma once
#include <optional>
#include <string_view>

#include "digitalsignatures/crypt/AbstractCrypter.hpp"
#include "digitalsignatures/crypt/KeyPairSupport.hpp"
#include "digitalsignatures/crypt/KeyPairType.hpp"
#include "platform/keys/KeyPair.hpp"

namespace digitalsignatures::crypt {

// A crypter over a key pair: encrypt works with the private key (a PKCS#1
// type-1 block for RSA) and decrypt with the public key, so that what the
// holder of the private key writes, any holder of the public key reads.
// Only RSA keys encrypt; other pairs fail at the first operation.
// Immutable; one instance may serve several threads.
class AsyncCrypter final : public AbstractCrypter, public KeyPairSupport {
public:
    // The size in bits a seeded generation uses.
    static constexpr int DEFAULT_KEY_SIZE = 1024;

    // A new pair: without a usable seed at the algorithm's default size (RSA,
    // DSA and DH 2048 bits, EC P-256); with one at DEFAULT_KEY_SIZE, the seed
    // mixed into the random source first. A size the algorithm has no form
    // for, like any platform failure, is CrypterException.
    explicit AsyncCrypter(KeyPairType type, std::optional<std::string_view> seed = std::nullopt);
    // Either half may be null. The type is the row whose algorithm is the
    // private key's (the public key's without one), letter case counting.
    explicit AsyncCrypter(platform::KeyPair keyPair);

    using AbstractCrypter::decrypt;
    using AbstractCrypter::encrypt;
    // Without the needed half: CrypterException "Public key is null" /
    // "Private key is null" (its cause a std::logic_error of that text).
    // Every other failure is a CrypterException whose cause is the
    // operation's.
    std::vector<std::uint8_t> decrypt(std::span<const std::uint8_t> data, Seed seed) const override;
    std::vector<std::uint8_t> encrypt(std::span<const std::uint8_t> data, Seed seed) const override;

    std::optional<std::string_view> getAlgorithm() const;
    std::optional<KeyPairType> keyPairType() const noexcept { return keyPairType_; }
    platform::SoftwarePrivateKeyPtr getPrivateKey() const override { return keyPair_.privateKey; }
    platform::PublicKeyPtr getPublicKey() const override { return keyPair_.publicKey; }

private:
    platform::KeyPair keyPair_;
    std::optional<KeyPairType> keyPairType_;
};

}  // namespace digitalsignatures::crypt
