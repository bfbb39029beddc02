#pragma once
#include <memory>

#include "digitalsignatures/crypt/Base64Crypter.hpp"
#include "digitalsignatures/crypt/CrypterEncoder.hpp"
#include "digitalsignatures/digest/DigesterEncoder.hpp"
#include "digitalsignatures/digest/HexDigester.hpp"

namespace digitalsignatures {

// Ready-made crypters, digesters and encoders, all built together at the
// first use of any of them and kept for the process. The crypters' keys are
// drawn afresh in every process: what they encrypt only this process can
// decrypt.
class SecurityHolder final {
public:
    SecurityHolder() = delete;

    // Base64 over DESede with a random key.
    static const std::shared_ptr<const crypt::Base64Crypter>& getSyncCrypter();
    // Base64 over RSA with a random key pair.
    static const std::shared_ptr<const crypt::Base64Crypter>& getAsyncCrypter();
    // Lower-case hex of MD5 and of SHA-1.
    static const std::shared_ptr<const digest::HexDigester>& getMd5Digester();
    static const std::shared_ptr<const digest::HexDigester>& getSha1Digester();
    static const std::shared_ptr<const crypt::CrypterEncoder>& getSyncEncoder();
    static const std::shared_ptr<const crypt::CrypterEncoder>& getAsyncEncoder();
    static const std::shared_ptr<const digest::DigesterEncoder>& getMd5Encoder();
    static const std::shared_ptr<const digest::DigesterEncoder>& getSha1Encoder();
};

}  // namespace digitalsignatures
