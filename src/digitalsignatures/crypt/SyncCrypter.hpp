#pragma once
#include <optional>
#include <string_view>

#include "digitalsignatures/crypt/AbstractCrypter.hpp"
#include "digitalsignatures/crypt/KeyType.hpp"
#include "digitalsignatures/crypt/SecretKeySupport.hpp"

namespace digitalsignatures::crypt {

// A crypter over one secret key. Immutable; one instance may serve several
// threads.
class SyncCrypter final : public AbstractCrypter, public SecretKeySupport {
public:
    // A new key of the type at the algorithm's default length (see
    // platform::cipher::generateKey); a usable seed is mixed into the random
    // source first. A platform failure is CrypterException.
    explicit SyncCrypter(KeyType type, std::optional<std::string_view> seed = std::nullopt);
    // The type is the row whose algorithm is the key's, letter case counting;
    // absent when none is.
    explicit SyncCrypter(platform::SecretKey key);

    using AbstractCrypter::decrypt;
    using AbstractCrypter::encrypt;
    // Every failure is a CrypterException whose cause is the operation's.
    std::vector<std::uint8_t> decrypt(std::span<const std::uint8_t> data, Seed seed) const override;
    std::vector<std::uint8_t> encrypt(std::span<const std::uint8_t> data, Seed seed) const override;

    // The type's algorithm, absent with the type.
    std::optional<std::string_view> getAlgorithm() const;
    std::optional<KeyType> keyType() const noexcept { return keyType_; }
    const platform::SecretKey& getSecretKey() const override { return key_; }

private:
    platform::SecretKey key_;
    std::optional<KeyType> keyType_;
};

}  // namespace digitalsignatures::crypt
