// TalvorHostExtension: the signature that answers "sign".
#include "digitalsignatures/extension/TalvorHostExtension.hpp"
#include "digitalsignatures/extension/pkcs11/PKCS11PrivateKeyAndProvider.hpp"
#include "digitalsignatures/extension/Utils.hpp"
#include "platform/Exception.hpp"
#include "platform/DigestAlgorithm.hpp"
#include "platform/codec/Base64.hpp"

namespace digitalsignatures::extension {

namespace {

using Bytes = std::vector<std::uint8_t>;

using platform::DigestAlgorithm;
using platform::SignatureScheme;

// The personal store signs a page's hash as a SHA-512 hash, as CryptoAPI's
// hash signing does; a hash of another length is refused the way that
// routine refuses it, never signed under a wrong identifier.
Bytes sha512DigestInfo(std::span<const std::uint8_t> hash) {
    constexpr std::size_t SHA512_LENGTH = 64;
    // A 32-byte SHA-256 hash, for example, throws here, and signHash turns that into an "ERRO : "
    // text.
    if (hash.size() != SHA512_LENGTH)
        throw platform::Exception("Invalid hash length " + std::to_string(hash.size()) + " for SHA-512 (" +
                                  std::to_string(SHA512_LENGTH) + " bytes)");
    return platform::digestInfo(DigestAlgorithm::SHA512, hash);
}

// The returned reference points into what holder owns, so the caller must keep holder alive until
// signing is done.
const platform::PrivateKey& keyOf(const pkcs11::CertificatePrivateKey& entry,
                                  std::shared_ptr<const platform::PrivateKey>& holder) {
    holder = entry.getPrivateKey();
    if (!holder) throw platform::Exception("Private key not available");
    return *holder;
}

}  // namespace

// With onlyEncrypt the content is already a hash; otherwise it is data still to be hashed.
// Failures do not leave as exceptions: they come back as text starting with "ERRO : ", which
// sign() tests for to drop the cached key, so the prefix must stay the same in both places.
std::string TalvorHostExtension::signHash(const std::string& contentBase64, const pkcs11::CertificatePrivateKey& entry,
                                          bool onlyEncrypt, SignatureScheme cryptAlg) {
    try {
        const Bytes content = platform::base64::decode(contentBase64);
        Utils::log("Hash length: " + std::to_string(content.size()));
        // Null for a key from a store; non-null means the key lives on a token and has to be used
        // through PKCS#11.
        const auto* token = dynamic_cast<const pkcs11::PKCS11PrivateKeyAndProvider*>(&entry);
        std::shared_ptr<const platform::PrivateKey> holder;
        const platform::PrivateKey& key = keyOf(entry, holder);
        // Linux shares the Windows branches, including their log texts.
        const bool windowsRows = isWindows || isLinux;

        Bytes signature;
        if (onlyEncrypt) {
            if (windowsRows && token) {
                Utils::log("Using PKCS#11 provider - PADES");
                signature = pkcs11::signWithPKCS11(content, cryptAlg, *token);
            } else if (windowsRows) {
                Utils::log("Assinando HASH de forma NATIVA no windows - PADES");
                // NONE_RSA adds no hash identifier of its own, so the DigestInfo is built
                // beforehand. cryptAlg plays no part in this branch: the hash is taken as SHA-512
                // whatever the request named.
                signature = key.sign(SignatureScheme::NONE_RSA, sha512DigestInfo(content));
            } else if (isMac) {
                // The keychain's raw "RSA" engine.
                signature = key.sign(SignatureScheme::NONE_RSA, sha512DigestInfo(content));
            } else {
                signature = key.sign(SignatureScheme::NONE_RSA, sha512DigestInfo(content));
            }
        } else if (isMac) {
            // The token test comes after this one, so on macOS the key object signs and does the
            // hashing itself.
            signature = key.sign(cryptAlg, content);
        } else if (token) {
            Utils::log("Using PKCS#11 provider - CADES");
            // signWithPKCS11 is given a digest in both modes, so the data is hashed here first.
            // The dereference relies on a scheme that names a digest; parseCryptAlg yields just
            // the SHA-256 and SHA-512 ones.
            signature = pkcs11::signWithPKCS11(platform::digest(*platform::digestOf(cryptAlg), content), cryptAlg, *token);
        } else {
            Utils::log("Assinando HASH de forma NATIVA no windows - CADES");
            signature = key.sign(cryptAlg, content);
        }
        // The URL-safe alphabet uses '-' and '_' in place of '+' and '/'.
        return platform::base64::encode(signature, platform::base64::Layout::UrlSafe);
    } catch (...) {
        const std::string message = platform::messageOf(std::current_exception());
        Utils::log("Error while signing : " + message);
        return "ERRO : " + message;
    }
}

}  // namespace digitalsignatures::extension
