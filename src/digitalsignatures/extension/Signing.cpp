// TalvorHostExtension: the signature that answers "sign".
#include <openssl/evp.h>

#include "digitalsignatures/extension/TalvorHostExtension.hpp"
#include "digitalsignatures/extension/pkcs11/PKCS11PrivateKeyAndProvider.hpp"
#include "digitalsignatures/extension/Utils.hpp"
#include "platform/Ascii.hpp"
#include "platform/Exception.hpp"
#include "platform/OpenSsl.hpp"
#include "platform/codec/Base64.hpp"
#include "platform/keystore/pkcs11/Pkcs11PrivateKey.hpp"

namespace digitalsignatures::extension {

namespace {

using Bytes = std::vector<std::uint8_t>;

bool isSha512(std::string_view cryptAlg) {
    return platform::ascii::equalsIgnoreCase(cryptAlg, TalvorHostExtension::SIGN_ALG_SHA512);
}

// The personal store always declares a page's hash as SHA-512, whatever its
// length.
Bytes sha512DigestInfo(std::span<const std::uint8_t> hash) { return platform::digestInfo("SHA-512", hash); }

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
                signature = pkcs11::signWithPKCS11(content, cryptAlg, *token);
            } else if (windowsRows) {
                Utils::log("Assinando HASH de forma NATIVA no windows - PADES");
                signature = key.sign("NONEwithRSA", sha512DigestInfo(content));
            } else if (isMac) {
                signature = key.sign("RSA", sha512DigestInfo(content));
            } else {
                signature = key.sign("NONEwithRSA", sha512DigestInfo(content));
            }
        } else if (isMac) {
            signature = key.sign(cryptAlg, content);
        } else if (token) {
            Utils::log("Using PKCS#11 provider - CADES");
            signature = pkcs11::signWithPKCS11(digest(isSha512(cryptAlg), content), cryptAlg, *token);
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

}  // namespace digitalsignatures::extension
