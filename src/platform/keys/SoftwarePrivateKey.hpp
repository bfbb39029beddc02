#pragma once
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "platform/OpenSsl.hpp"
#include "platform/keys/KeyAlgorithm.hpp"
#include "platform/keystore/PrivateKey.hpp"

namespace platform {

class SoftwarePrivateKey;
using SoftwarePrivateKeyPtr = std::shared_ptr<const SoftwarePrivateKey>;

// An RSA, DSA, EC or DH private key held in this process (generated, read
// from a file or a PKCS#12/JKS store). Immutable, safe to sign with from
// several threads.
class SoftwarePrivateKey final : public PrivateKey {
public:
    // Takes ownership. Throws InvalidKeyError for a null handle or a key of
    // another kind.
    explicit SoftwarePrivateKey(ossl::EvpPkeyPtr key);
    SoftwarePrivateKey(const SoftwarePrivateKey&) = delete;
    SoftwarePrivateKey& operator=(const SoftwarePrivateKey&) = delete;

    // A DER PKCS#8 PrivateKeyInfo (not encrypted); bytes after it are
    // refused. When `expected` is given, a key of another algorithm is
    // refused too. Throws InvalidKeyError.
    static SoftwarePrivateKeyPtr fromPkcs8(std::span<const std::uint8_t> der,
                                           std::optional<KeyAlgorithm> expected = std::nullopt);

    KeyAlgorithm keyAlgorithm() const { return algorithm_; }
    std::string algorithm() const override { return std::string(nameOf(algorithm_)); }

    // Every scheme of the key's algorithm. The NONE rows sign the data as it
    // stands: NONEwithRSA a DigestInfo of at most the modulus length less 11
    // bytes, NONEwithDSA exactly 20 bytes, NONEwithECDSA at most 64 bytes
    // (longer input throws Exception, as the classic raw engines refuse it).
    std::vector<std::uint8_t> sign(SignatureScheme scheme, std::span<const std::uint8_t> data) const override;

    // The unencrypted PKCS#8 DER: secret material, wipe it after use.
    std::vector<std::uint8_t> getEncoded() const;

    // The handle, still owned by this object; do not change it.
    EVP_PKEY* native() const { return key_.get(); }
    // A new reference to the handle, for APIs that take ownership.
    ossl::EvpPkeyPtr share() const;

private:
    ossl::EvpPkeyPtr key_;
    KeyAlgorithm algorithm_;
};

}  // namespace platform
