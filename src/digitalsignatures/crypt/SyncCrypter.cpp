/*
 * Encrypts and decrypts with one secret key, either generated here or supplied by the caller. Both
 * operations go through runOperation with the same key and differ only in mode. The key type is
 * kept beside the key for callers to query; the operations do not consult it.
 */
#include "digitalsignatures/crypt/SyncCrypter.hpp"

#include <exception>

#include "digitalsignatures/crypt/CrypterException.hpp"
#include "digitalsignatures/crypt/CrypterOperation.hpp"
#include "platform/keys/Cipher.hpp"

namespace digitalsignatures::crypt {

namespace {

platform::SecretKey generate(KeyType type, std::optional<std::string_view> seed) {
    // Must come before generateKey, which draws on the random source this adds to.
    addUsableSeed(seed);
    try {
        return platform::cipher::generateKey(getAlgorithm(type));
    } catch (const platform::Exception&) {
        throw CrypterException(std::current_exception());
    }
}

std::optional<KeyType> typeOf(const platform::SecretKey& key) {
    for (KeyType type : platform::enums::values<KeyType>()) {
        // Exact match, unlike getKeyType: a key whose algorithm is "aes" gets no type here.
        if (getAlgorithm(type) == key.algorithm()) return type;
    }
    return std::nullopt;
}

}  // namespace

SyncCrypter::SyncCrypter(KeyType type, std::optional<std::string_view> seed)
    : key_(generate(type, seed)), keyType_(type) {}

// typeOf reads key_, not the moved-from parameter, so key_ must stay declared before keyType_.
SyncCrypter::SyncCrypter(platform::SecretKey key) : key_(std::move(key)), keyType_(typeOf(key_)) {}

std::vector<std::uint8_t> SyncCrypter::decrypt(std::span<const std::uint8_t> data, Seed seed) const {
    return runOperation(std::cref(key_), CrypterOperation::Mode::DECRYPT, data, seed);
}

std::vector<std::uint8_t> SyncCrypter::encrypt(std::span<const std::uint8_t> data, Seed seed) const {
    return runOperation(std::cref(key_), CrypterOperation::Mode::ENCRYPT, data, seed);
}

std::optional<std::string_view> SyncCrypter::getAlgorithm() const {
    if (!keyType_) return std::nullopt;
    // Qualified because the member of the same name hides the free function.
    return crypt::getAlgorithm(*keyType_);
}

}  // namespace digitalsignatures::crypt
