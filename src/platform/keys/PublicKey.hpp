#pragma once
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "platform/OpenSsl.hpp"
#include "platform/SignatureScheme.hpp"
#include "platform/keys/KeyAlgorithm.hpp"

namespace platform {

class PublicKey;
using PublicKeyPtr = std::shared_ptr<const PublicKey>;

// An RSA, DSA, EC or DH public key over an OpenSSL key handle. Immutable,
// safe to use from several threads.
class PublicKey {
public:
    // The public half of a key (a private key's handle is not kept). Throws
    // InvalidKeyError for a null handle or a key of another kind.
    explicit PublicKey(const EVP_PKEY* key);
    PublicKey(const PublicKey&) = delete;
    PublicKey& operator=(const PublicKey&) = delete;

    // A DER SubjectPublicKeyInfo; bytes after it are refused. When `expected`
    // is given, a key of another algorithm is refused too. Throws
    // InvalidKeyError.
    static PublicKeyPtr fromX509(std::span<const std::uint8_t> der,
                                 std::optional<KeyAlgorithm> expected = std::nullopt);

    KeyAlgorithm keyAlgorithm() const { return algorithm_; }
    // "RSA", "DSA", "EC", "DH".
    std::string algorithm() const { return std::string(nameOf(algorithm_)); }
    // The X.509 SubjectPublicKeyInfo DER.
    const std::vector<std::uint8_t>& getEncoded() const { return encoded_; }

    // The handle, still owned by this object; do not change it.
    EVP_PKEY* native() const { return key_.get(); }
    // A new reference to the handle, for APIs that take ownership.
    ossl::EvpPkeyPtr share() const;

    // Whether signature is a signature of data under the scheme: false for
    // a readable signature that does not match. Throws InvalidKeyError for a
    // scheme of another key algorithm, MalformedSignatureError for bytes that
    // are no signature of the scheme (an RSA value of another length than the
    // modulus, a DSA/ECDSA value that is not one DER SEQUENCE of two
    // INTEGERs), Exception for NONE input outside the raw limits
    // (requireRawInput).
    bool verify(SignatureScheme scheme, std::span<const std::uint8_t> data, std::span<const std::uint8_t> signature) const;

    // Equal when the encodings are.
    friend bool operator==(const PublicKey& a, const PublicKey& b) { return a.encoded_ == b.encoded_; }

private:
    struct Decoded {
        explicit Decoded() = default;
    };

public:
    // Used by fromX509 only (the tag is private).
    PublicKey(Decoded, ossl::EvpPkeyPtr key, KeyAlgorithm algorithm, std::vector<std::uint8_t> encoded);

private:
    ossl::EvpPkeyPtr key_;
    KeyAlgorithm algorithm_;
    std::vector<std::uint8_t> encoded_;
};

}  // namespace platform
