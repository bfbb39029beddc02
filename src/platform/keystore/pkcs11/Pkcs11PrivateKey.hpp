#pragma once
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include <p11-kit/pkcs11.h>

#include "platform/keystore/PrivateKey.hpp"

namespace platform {

struct Pkcs11TokenSession;

// A private key that stays on its token. Digests are taken here and the
// token signs the result with its plain mechanism (CKM_RSA_PKCS over a
// DigestInfo, CKM_ECDSA, CKM_DSA), so any token serves whatever hash
// mechanisms it lacks. A key that wants its PIN at every use asks the
// store's PIN source before each signature.
class Pkcs11PrivateKey final : public PrivateKey {
public:
    Pkcs11PrivateKey(std::shared_ptr<Pkcs11TokenSession> session, CK_OBJECT_HANDLE handle, CK_KEY_TYPE keyType,
                     bool alwaysAuthenticate = false);

    std::string algorithm() const override;
    std::vector<std::uint8_t> sign(SignatureScheme scheme, std::span<const std::uint8_t> data) const override;

    CK_OBJECT_HANDLE handle() const noexcept { return handle_; }

private:
    std::shared_ptr<Pkcs11TokenSession> session_;
    CK_OBJECT_HANDLE handle_;
    CK_KEY_TYPE keyType_;
    bool alwaysAuthenticate_;
};

}  // namespace platform
