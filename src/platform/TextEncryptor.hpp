#pragma once
// Password-based encryption of short texts (stored database passwords).
//
// Written form: "v2:" + Base64 of
//   iterations (4 bytes, big-endian) | salt (16) | nonce (12) | ciphertext | tag (16)
// with AES-256-GCM under a PBKDF2-HMAC-SHA256 key of the pass phrase; the
// 32 bytes before the ciphertext are authenticated too. A wrong pass phrase
// or an altered value fails.
//
// Read also: the older form without "v2:", Base64 of salt (8) | DES-CBC
// ciphertext, key and IV from PBKDF1-MD5 over 1000 iterations
// (PBEWithMD5AndDES), so values written before still decrypt. That form is
// never written.
#include <cstdint>
#include <stdexcept>
#include <string>
#include <string_view>

#include "platform/Exception.hpp"
#include "platform/Secret.hpp"

namespace platform {

// A value that does not decrypt: malformed, altered, or another pass phrase.
class DecryptionError : public Exception {
public:
    using Exception::Exception;
};

class TextEncryptor {
public:
    static constexpr std::uint32_t DEFAULT_ITERATIONS = 600000;
    // Bounds on a stored count: past it a value would only stall its reader.
    static constexpr std::uint32_t MAX_ITERATIONS = 10000000;
    static constexpr std::uint32_t LEGACY_ITERATIONS = 1000;

    explicit TextEncryptor(std::uint32_t iterations = DEFAULT_ITERATIONS);

    // Required before encrypt or decrypt (std::logic_error otherwise).
    void setPassword(std::string_view passPhrase);

    std::string encrypt(std::string_view text) const;
    // Throws DecryptionError.
    std::string decrypt(std::string_view encrypted) const;

private:
    std::uint32_t iterations_;
    Secret passPhrase_;
    bool hasPassPhrase_ = false;
};

}  // namespace platform
