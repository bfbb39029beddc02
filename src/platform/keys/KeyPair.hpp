#pragma once
#include "platform/keys/KeyAlgorithm.hpp"
#include "platform/keys/PublicKey.hpp"
#include "platform/keys/SoftwarePrivateKey.hpp"

namespace platform {

// The two halves of one key. Both are present in a pair made here.
struct KeyPair {
    PublicKeyPtr publicKey;
    SoftwarePrivateKeyPtr privateKey;

    // Both halves of an existing private key's handle.
    static KeyPair of(ossl::EvpPkeyPtr key);
};

// A new key pair. `bits` is the modulus size for RSA, the prime size for DSA
// (1024 with a 160-bit subgroup, 2048 and 3072 with a 256-bit one), the field
// size for EC (224, 256, 384 or 521: the NIST curve of that size) and the
// prime size for DH (2048, 3072, 4096, 6144 or 8192: the RFC 7919 group).
// Throws std::invalid_argument for a size the algorithm has no form for,
// ossl::OpenSslError when generation fails.
KeyPair generateKeyPair(KeyAlgorithm algorithm, int bits);

}  // namespace platform
