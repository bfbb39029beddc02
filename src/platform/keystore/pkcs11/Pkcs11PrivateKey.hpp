#pragma once
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include <p11-kit/pkcs11.h>

#include "platform/keystore/PrivateKey.hpp"

namespace platform {

struct Pkcs11TokenSession;

// A private key that stays on its token; signs with CKM_RSA_PKCS. For
// "SHA256WithRSA"/"SHA512WithRSA" the digest is taken here and the token
// signs its DigestInfo, so any RSA token serves, whatever hash mechanisms it
// lacks.
class Pkcs11PrivateKey final : public PrivateKey {
public:
    Pkcs11PrivateKey(std::shared_ptr<Pkcs11TokenSession> session, CK_OBJECT_HANDLE handle,
                     CK_KEY_TYPE keyType);

    std::string algorithm() const override;
    std::vector<std::uint8_t> sign(std::string_view algorithm,
                                   std::span<const std::uint8_t> data) const override;

    CK_OBJECT_HANDLE handle() const noexcept { return handle_; }

private:
    std::shared_ptr<Pkcs11TokenSession> session_;
    CK_OBJECT_HANDLE handle_;
    CK_KEY_TYPE keyType_;
};

// DER DigestInfo (PKCS#1 v1.5) of a hash: digest "SHA-256" or "SHA-512"
// (also "SHA-1"). Throws std::invalid_argument for another name.
std::vector<std::uint8_t> digestInfo(std::string_view digest, std::span<const std::uint8_t> hash);

}  // namespace platform
