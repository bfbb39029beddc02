#pragma once
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "platform/SignatureScheme.hpp"

namespace platform {

// A handle to a private key that may never leave its store (NSS, a token).
// The key signs itself.
class PrivateKey {
public:
    virtual ~PrivateKey() = default;

    // "RSA", "EC", "DSA".
    virtual std::string algorithm() const = 0;

    // The signature of data under the scheme (for the NONE rows, data is what
    // gets signed as it stands). RSA signatures are big-endian PKCS#1 v1.5,
    // DSA and ECDSA ones DER. A scheme of another key algorithm, or one the
    // store cannot make, throws Exception.
    virtual std::vector<std::uint8_t> sign(SignatureScheme scheme, std::span<const std::uint8_t> data) const = 0;
};

// Throws Exception "<algorithm> Signature not available for a <key> key"
// unless the scheme belongs to the key algorithm.
void requireKeyAlgorithm(SignatureScheme scheme, std::string_view keyAlgorithm);

// The input limits of the classic raw engines, which every key keeps so a
// token or store never signs what a software key refuses: NONEwithDSA takes
// exactly 20 bytes (a SHA-1 value), NONEwithECDSA at most 64 (a SHA-512
// value). Throws Exception otherwise; other schemes pass.
void requireRawInput(SignatureScheme scheme, std::size_t size);

}  // namespace platform
