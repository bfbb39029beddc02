#pragma once
// Keys as text on streams: a key pair as two marked blocks (PRIVATE KEY, a
// PKCS#8 key, then PUBLIC KEY, an X.509 key) in one stream, one key as one
// marked block, and bare key text. A marked block is its begin line and LF,
// the library's Base64 of the key (lines of 76 characters joined by CR LF),
// then LF and its end line and LF. Streams are neither flushed nor closed;
// their failures pass as platform::IoError.
#include <cstdint>
#include <istream>
#include <ostream>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "digitalsignatures/crypt/KeyPairType.hpp"
#include "digitalsignatures/crypt/KeyType.hpp"
#include "platform/keys/KeyPair.hpp"
#include "platform/keys/SecretKey.hpp"

namespace digitalsignatures::crypt {

class CrypterHelper final {
public:
    CrypterHelper() = delete;

    static constexpr std::string_view PRIVATE_KEY_BEFORE = "-----BEGIN PRIVATE KEY-----\n";
    static constexpr std::string_view PRIVATE_KEY_AFTER = "\n-----END PRIVATE KEY-----\n";
    static constexpr std::string_view PUBLIC_KEY_BEFORE = "-----BEGIN PUBLIC KEY-----\n";
    static constexpr std::string_view PUBLIC_KEY_AFTER = "\n-----END PUBLIC KEY-----\n";

    // The private block, then the public block. A pair without one of its
    // halves fails there (std::invalid_argument); what was written before
    // stays in the stream.
    static void save(const platform::KeyPair& keyPair, std::ostream& outputStream);
    static void writePrivate(const platform::SoftwarePrivateKey& privateKey, std::ostream& outputStream);
    static void writePublic(const platform::PublicKey& publicKey, std::ostream& outputStream);

    // Bare key text of the key's encoded form.
    static void store(const platform::SecretKey& secretKey, std::ostream& outputStream);
    static void write(const platform::SecretKey& key, std::ostream& outputStream);
    static void write(const platform::SoftwarePrivateKey& key, std::ostream& outputStream);
    static void write(const platform::PublicKey& key, std::ostream& outputStream);

    // A secret key of the type from bare key text, the stream read to its
    // end; text without key bytes is std::invalid_argument "Empty key".
    static platform::SecretKey loadSecretKey(std::istream& inputStream, KeyType type);
    // The key pair of the first PRIVATE KEY and the first PUBLIC KEY block
    // of the whole stream, keys of the type's algorithm; a missing block
    // leaves its half null, a text with neither is platform::InvalidKeyError,
    // as is a block that holds no key of the type.
    static platform::KeyPair load(std::istream& inputStream, KeyPairType type);

    // The decoded content of the first block whose begin line names the
    // label: lines from a line holding "--BEGIN" and the label to one
    // holding "--END" and the label, header lines (with ":") and blank lines
    // left out; empty when there is none.
    static std::vector<std::uint8_t> readPrivate(std::span<const std::string> lines);
    static std::vector<std::uint8_t> readPublic(std::span<const std::string> lines);
};

}  // namespace digitalsignatures::crypt
