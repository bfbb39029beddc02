// TalvorHostExtension: the signature that answers "sign".
#include <array>

#include <openssl/evp.h>

#include "digitalsignatures/extension/TalvorHostExtension.hpp"
#include "digitalsignatures/extension/Utils.hpp"
#include "platform/Exception.hpp"
#include "platform/OpenSsl.hpp"
#include "platform/codec/Base64.hpp"

namespace digitalsignatures::extension {

namespace {

using Bytes = std::vector<std::uint8_t>;

// AlgorithmIdentifier { OID, NULL } of the two digests a DigestInfo names.
constexpr std::array<std::uint8_t, 15> SHA256_ID{0x30, 0x0d, 0x06, 0x09, 0x60, 0x86, 0x48, 0x01,
                                                 0x65, 0x03, 0x04, 0x02, 0x01, 0x05, 0x00};
constexpr std::array<std::uint8_t, 15> SHA512_ID{0x30, 0x0d, 0x06, 0x09, 0x60, 0x86, 0x48, 0x01,
                                                 0x65, 0x03, 0x04, 0x02, 0x03, 0x05, 0x00};

bool isSha512(std::string_view cryptAlg) {
    constexpr std::string_view name = TalvorHostExtension::SIGN_ALG_SHA512;
    return cryptAlg.size() == name.size() &&
           std::equal(cryptAlg.begin(), cryptAlg.end(), name.begin(), [](unsigned char a, unsigned char b) {
               return std::tolower(a) == std::tolower(b);
           });
}

void appendLength(Bytes& out, std::size_t n) {
    if (n < 0x80) {
        out.push_back(static_cast<std::uint8_t>(n));
        return;
    }
    std::array<std::uint8_t, sizeof(std::size_t)> digits{};
    std::size_t count = 0;
    for (; n != 0; n >>= 8) digits[count++] = static_cast<std::uint8_t>(n & 0xFF);
    out.push_back(static_cast<std::uint8_t>(0x80 | count));
    while (count != 0) out.push_back(digits[--count]);
}

// DER of DigestInfo { AlgorithmIdentifier, OCTET STRING hash } (PKCS#1 v1.5),
// for a hash of any length: a page may send what it wants signed.
Bytes digestInfo(bool sha512, std::span<const std::uint8_t> hash) {
    const auto& id = sha512 ? SHA512_ID : SHA256_ID;
    Bytes octets{0x04};
    appendLength(octets, hash.size());
    octets.insert(octets.end(), hash.begin(), hash.end());
    Bytes out{0x30};
    appendLength(out, id.size() + octets.size());
    out.insert(out.end(), id.begin(), id.end());
    out.insert(out.end(), octets.begin(), octets.end());
    return out;
}

Bytes digest(bool sha512, std::span<const std::uint8_t> content) {
    Bytes out(EVP_MAX_MD_SIZE);
    unsigned int length = 0;
    platform::ossl::check(EVP_Digest(content.data(), content.size(), out.data(), &length,
                                     sha512 ? EVP_sha512() : EVP_sha256(), nullptr),
                          "EVP_Digest");
    out.resize(length);
    return out;
}

const platform::PrivateKey& keyOf(const pkcs11::CertificatePrivateKey& entry,
                                  std::shared_ptr<const platform::PrivateKey>& holder) {
    holder = entry.getPrivateKey();
    if (!holder) throw platform::Exception("Private key not available");
    return *holder;
}

}  // namespace

std::string TalvorHostExtension::signHash(const std::string& contentBase64, const pkcs11::CertificatePrivateKey& entry,
                                          bool onlyEncrypt, std::string_view cryptAlg) {
    try {
        const Bytes content = platform::base64::decode(contentBase64);
        Utils::log("Hash length: " + std::to_string(content.size()));
        const auto* token = dynamic_cast<const pkcs11::PKCS11PrivateKeyAndProvider*>(&entry);
        std::shared_ptr<const platform::PrivateKey> holder;
        const platform::PrivateKey& key = keyOf(entry, holder);
        const bool windowsRows = isWindows || isLinux;

        Bytes signature;
        if (onlyEncrypt) {
            if (windowsRows && token) {
                Utils::log("Using PKCS#11 provider - PADES");
                signature = signWithPKCS11(content, cryptAlg, *token);
            } else if (windowsRows) {
                // The personal store always declares the hash as SHA-512.
                Utils::log("Assinando HASH de forma NATIVA no windows - PADES");
                signature = key.sign("NONEwithRSA", digestInfo(true, content));
            } else if (isMac) {
                signature = key.sign("RSA", digestInfo(true, content));
            } else {
                signature = key.sign("NONEwithRSA", digestInfo(true, content));
            }
        } else if (isMac) {
            signature = key.sign(cryptAlg, content);
        } else if (token) {
            Utils::log("Using PKCS#11 provider - CADES");
            signature = signWithPKCS11(digest(isSha512(cryptAlg), content), cryptAlg, *token);
        } else {
            Utils::log("Assinando HASH de forma NATIVA no windows - CADES");
            signature = key.sign(cryptAlg, content);
        }
        return platform::base64::encode(signature, platform::base64::Layout::UrlSafe);
    } catch (...) {
        const std::string message = platform::messageOf(std::current_exception());
        Utils::log("Error while signing : " + message);
        return "ERRO : " + message;
    }
}

std::vector<std::uint8_t> TalvorHostExtension::signWithPKCS11(std::span<const std::uint8_t> hash,
                                                              std::string_view cryptAlg,
                                                              const pkcs11::PKCS11PrivateKeyAndProvider& key) {
    std::shared_ptr<const platform::PrivateKey> holder;
    return keyOf(key, holder).sign("NONEwithRSA", digestInfo(isSha512(cryptAlg), hash));
}

}  // namespace digitalsignatures::extension
