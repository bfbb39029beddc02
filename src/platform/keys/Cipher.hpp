#pragma once
// One-shot encryption and decryption with a key, the transformation named by
// the key's algorithm alone (letters in any case), with the defaults that
// stored files and peers rely on:
//   AES, DES, DESede, Blowfish  ECB with PKCS#5 padding; AES-128/192/256 by
//                               key length, DES and DESede from the first 8
//                               or 24 key bytes
//   ARCFOUR (RC4)               the stream cipher, keys of 5 to 128 bytes
//   RSA                         PKCS#1 v1.5: a public key encrypts (type 2)
//                               and a private key decrypts it; a private key
//                               "encrypts" as a type-1 signature without
//                               digest, which the public key recovers
// DES, Blowfish and RC4 come from OpenSSL's legacy provider.
#include <cstdint>
#include <span>
#include <vector>

#include "platform/keys/PublicKey.hpp"
#include "platform/keys/SecretKey.hpp"
#include "platform/keys/SoftwarePrivateKey.hpp"

namespace platform::cipher {

enum class Direction { Encrypt, Decrypt };

// Throw NoSuchAlgorithmError for an algorithm without a cipher (DSA, EC and
// DH keys included), InvalidKeyError for a key of the wrong length, and
// ossl::OpenSslError for what the cipher refuses (bad padding, a length that
// is no whole block, data too long for the RSA modulus).
std::vector<std::uint8_t> run(const SecretKey& key, Direction direction, std::span<const std::uint8_t> data);
std::vector<std::uint8_t> run(const PublicKey& key, Direction direction, std::span<const std::uint8_t> data);
std::vector<std::uint8_t> run(const SoftwarePrivateKey& key, Direction direction, std::span<const std::uint8_t> data);

// A new random key for the algorithm at its default length: ARCFOUR 16
// bytes, DES 8 and DESede 24 (odd parity in every byte), AES 16, Blowfish
// 16. NoSuchAlgorithmError for any other name.
SecretKey generateKey(std::string_view algorithm);

}  // namespace platform::cipher
