/*
 * Holds a symmetric key's bytes and clears them whenever the object gives them up, on assignment
 * and on destruction.
 */
#include "platform/keys/SecretKey.hpp"

#include <openssl/crypto.h>

#include "platform/Ascii.hpp"

namespace platform {

SecretKey::SecretKey(std::string algorithm, std::span<const std::uint8_t> bytes)
    : algorithm_(std::move(algorithm)), bytes_(bytes.begin(), bytes.end()) {}

SecretKey::SecretKey(const SecretKey& other) : algorithm_(other.algorithm_), bytes_(other.bytes_) {}

SecretKey& SecretKey::operator=(const SecretKey& other) {
    if (this != &other) {
        // Comes before the assignment, which may release the old buffer if the new key is longer,
        // leaving the old bytes in freed memory.
        wipe();
        algorithm_ = other.algorithm_;
        bytes_ = other.bytes_;
    }
    return *this;
}

SecretKey::SecretKey(SecretKey&& other) noexcept
    : algorithm_(std::move(other.algorithm_)), bytes_(std::move(other.bytes_)) {
    other.wipe();
}

SecretKey& SecretKey::operator=(SecretKey&& other) noexcept {
    if (this != &other) {
        wipe();
        algorithm_ = std::move(other.algorithm_);
        bytes_ = std::move(other.bytes_);
        other.wipe();
    }
    return *this;
}

SecretKey::~SecretKey() { wipe(); }

void SecretKey::wipe() noexcept {
    // Clears the whole capacity, so a 32-byte buffer holding a 16-byte key is cleared in full.
    if (bytes_.capacity() != 0) OPENSSL_cleanse(bytes_.data(), bytes_.capacity());
    bytes_.clear();
}

bool operator==(const SecretKey& a, const SecretKey& b) noexcept {
    // CRYPTO_memcmp reads the same count from both sides, so the sizes must match first.
    return ascii::equalsIgnoreCase(a.algorithm_, b.algorithm_) && a.bytes_.size() == b.bytes_.size() &&
           CRYPTO_memcmp(a.bytes_.data(), b.bytes_.data(), a.bytes_.size()) == 0;
}

}  // namespace platform
