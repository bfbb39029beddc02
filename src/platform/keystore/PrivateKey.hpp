#pragma once
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace platform {

// A handle to a private key that may never leave its store (NSS, a token).
// The key signs itself.
class PrivateKey {
public:
    virtual ~PrivateKey() = default;

    // "RSA", "EC", "DSA".
    virtual std::string algorithm() const = 0;

    // "SHA256WithRSA" / "SHA512WithRSA": hash and sign (PKCS#1 v1.5).
    // "NONEwithRSA": sign the given bytes as they are (PKCS#1 v1.5 type 1).
    // Names are matched ignoring letter case. Returns the big-endian signature.
    virtual std::vector<std::uint8_t> sign(std::string_view algorithm,
                                           std::span<const std::uint8_t> data) const = 0;
};

}  // namespace platform
