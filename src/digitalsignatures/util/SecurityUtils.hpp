#pragma once
#include <cstdint>
#include <istream>
#include <span>

#include "digitalsignatures/cert/CertificateType.hpp"
#include "digitalsignatures/crypt/KeyPairType.hpp"
#include "digitalsignatures/crypt/KeyType.hpp"
#include "platform/X509Certificate.hpp"
#include "platform/keys/PublicKey.hpp"
#include "platform/keys/SecretKey.hpp"
#include "platform/keys/SoftwarePrivateKey.hpp"

namespace digitalsignatures::util {

// Readers of certificate and key files. Streams are read to their end and
// left open. Empty bytes fail the argument check (AssertionFailedException
// "Objeto sem Conteudo"); the platform's failures pass unwrapped.
class SecurityUtils final {
public:
    SecurityUtils() = delete;

    // DER, or the first PEM CERTIFICATE block (text around it is skipped).
    // Throws platform::CertificateParsingError.
    static platform::X509CertificatePtr getCertificateFromFile(std::istream& in, cert::CertificateType type);
    static platform::X509CertificatePtr getCertificateFromFile(std::span<const std::uint8_t> bytes,
                                                               cert::CertificateType type);

    // An unencrypted PKCS#8 PrivateKeyInfo, DER or a PEM PRIVATE KEY block,
    // of the type's algorithm. Throws platform::InvalidKeyError.
    static platform::SoftwarePrivateKeyPtr getPrivateKeyFromPKCS8File(std::istream& in, crypt::KeyPairType type);
    static platform::SoftwarePrivateKeyPtr getPrivateKeyFromPKCS8File(std::span<const std::uint8_t> bytes,
                                                                      crypt::KeyPairType type);

    // An X.509 SubjectPublicKeyInfo, DER or a PEM PUBLIC KEY block, of the
    // type's algorithm. Throws platform::InvalidKeyError.
    static platform::PublicKeyPtr getPublicKeyFromX509File(std::istream& in, crypt::KeyPairType type);
    static platform::PublicKeyPtr getPublicKeyFromX509File(std::span<const std::uint8_t> bytes,
                                                           crypt::KeyPairType type);

    // The bytes as they are, under the type's algorithm name (not checked
    // against the algorithm's key lengths).
    static platform::SecretKey getSecretKeyFromFile(std::span<const std::uint8_t> bytes, crypt::KeyType type);
};

}  // namespace digitalsignatures::util
