/*
 * Turns certificate and key files into platform objects by choosing between two encodings on the
 * first byte. DER goes straight to the platform's decoder; for keys, PEM text is first cut down to
 * the DER inside it, so both routes end in the same decoder, while certificates leave PEM to the
 * platform. The stream overloads read everything and hand on the bytes. Private-key buffers made
 * here sit in a wiping holder, public data in plain vectors.
 */
#include "digitalsignatures/util/SecurityUtils.hpp"

#include <string_view>

#include <openssl/crypto.h>
#include <openssl/pem.h>

#include "digitalsignatures/util/Assert.hpp"
#include "digitalsignatures/util/IOUtils.hpp"
#include "platform/Narrow.hpp"
#include "platform/keys/InvalidKeyError.hpp"

namespace digitalsignatures::util {

namespace {

namespace ossl = platform::ossl;

// DER starts with its SEQUENCE tag; anything else is read as PEM text.
bool isDer(std::span<const std::uint8_t> bytes) { return !bytes.empty() && bytes[0] == 0x30; }

// The DER of the first PEM block with this label; InvalidKeyError without one.
std::vector<std::uint8_t> pemBlock(std::span<const std::uint8_t> bytes, const char* label) {
    // The BIO reads the caller's memory in place, without a copy, so bytes must outlive it.
    ossl::BioPtr bio(ossl::check(BIO_new_mem_buf(bytes.data(), platform::narrow<int>(bytes.size(), "PEM text length")), "BIO_new_mem_buf"));
    unsigned char* data = nullptr;
    long length = 0;
    char* name = nullptr;
    // Blocks with other labels are passed over. Buffers are handed out only on success, so the
    // owners below are set up after this test.
    if (PEM_bytes_read_bio(&data, &length, &name, label, bio.get(), nullptr, nullptr) != 1)
        throw platform::InvalidKeyError(ossl::OpenSslError("PEM_bytes_read_bio").what());
    // Both owners exist before the vector is built, so the OpenSSL buffers are freed even if that
    // allocation throws.
    const ossl::BufferPtr<unsigned char> ownedData(data, {static_cast<std::size_t>(length)});
    const ossl::BufferPtr<char> ownedName(name);
    return std::vector<std::uint8_t>(data, data + length);
}

platform::X509CertificatePtr certificateOf(std::span<const std::uint8_t> bytes) {
    if (isDer(bytes)) return platform::X509Certificate::fromDer(bytes);
    return platform::X509Certificate::fromPem(
        std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
}

// Private-key bytes are wiped once read, whatever the outcome.
struct Wiped {
    std::vector<std::uint8_t> bytes;
    // A plain memset could be optimised away just before the memory is freed; OPENSSL_cleanse is
    // not.
    ~Wiped() { OPENSSL_cleanse(bytes.data(), bytes.size()); }
};

}  // namespace

// X.509 is the one certificate type there is.
platform::X509CertificatePtr SecurityUtils::getCertificateFromFile(std::istream& in, cert::CertificateType) {
    return certificateOf(IOUtils::toByteArray(in));
}

platform::X509CertificatePtr SecurityUtils::getCertificateFromFile(std::span<const std::uint8_t> bytes,
                                                                   cert::CertificateType) {
    Assert::notEmpty(bytes, "bytes");
    return certificateOf(bytes);
}

platform::SoftwarePrivateKeyPtr SecurityUtils::getPrivateKeyFromPKCS8File(std::istream& in, crypt::KeyPairType type) {
    // The holder outlives the call below, so the span stays valid while the key is parsed and the
    // wipe comes after.
    const Wiped read{IOUtils::toByteArray(in)};
    return getPrivateKeyFromPKCS8File(read.bytes, type);
}

platform::SoftwarePrivateKeyPtr SecurityUtils::getPrivateKeyFromPKCS8File(std::span<const std::uint8_t> bytes,
                                                                          crypt::KeyPairType type) {
    Assert::notEmpty(bytes, "bytes");
    const auto algorithm = crypt::getKeyAlgorithm(type);
    if (isDer(bytes)) return platform::SoftwarePrivateKey::fromPkcs8(bytes, algorithm);
    // PEM input yields a second copy of the key, which needs its own wipe. The span passed in
    // remains the caller's to clear.
    const Wiped der{pemBlock(bytes, PEM_STRING_PKCS8INF)};
    return platform::SoftwarePrivateKey::fromPkcs8(der.bytes, algorithm);
}

platform::PublicKeyPtr SecurityUtils::getPublicKeyFromX509File(std::istream& in, crypt::KeyPairType type) {
    // The temporary vector lives until the full expression ends, so the span overload can read it.
    return getPublicKeyFromX509File(IOUtils::toByteArray(in), type);
}

platform::PublicKeyPtr SecurityUtils::getPublicKeyFromX509File(std::span<const std::uint8_t> bytes,
                                                               crypt::KeyPairType type) {
    Assert::notEmpty(bytes, "bytes");
    const auto algorithm = crypt::getKeyAlgorithm(type);
    if (isDer(bytes)) return platform::PublicKey::fromX509(bytes, algorithm);
    return platform::PublicKey::fromX509(pemBlock(bytes, PEM_STRING_PUBLIC), algorithm);
}

// No DER or PEM detection here: a raw key may start with any byte, even 0x30, and 16 bytes in give
// a 16-byte key.
platform::SecretKey SecurityUtils::getSecretKeyFromFile(std::span<const std::uint8_t> bytes, crypt::KeyType type) {
    Assert::notEmpty(bytes, "bytes");
    return platform::SecretKey(std::string(crypt::getAlgorithm(type)), bytes);
}

}  // namespace digitalsignatures::util
