/*
 * Moves keys between memory and streams as key text. save, writePrivate and writePublic frame that
 * text with fixed strings, and load finds its blocks by their BEGIN and END lines. store and the
 * write overloads emit bare key text, the form loadSecretKey reads. Buffers that held private key
 * text are wiped along the way.
 */
#include "digitalsignatures/crypt/CrypterHelper.hpp"

#include <openssl/crypto.h>

#include <stdexcept>

#include "digitalsignatures/crypt/detail/KeyText.hpp"
#include "digitalsignatures/util/IOUtils.hpp"
#include "platform/Ascii.hpp"
#include "platform/Narrow.hpp"
#include "platform/Secret.hpp"
#include "platform/keys/InvalidKeyError.hpp"

namespace digitalsignatures::crypt {

namespace {

// Key text held briefly is cleared before its memory goes back.
void wipe(std::string& text) noexcept {
    // The full capacity is cleared, since a longer earlier text can leave characters beyond the
    // present size. OPENSSL_cleanse is used because a compiler may drop a plain memset on memory
    // that is about to be released.
    if (text.capacity() != 0) OPENSSL_cleanse(text.data(), text.capacity());
    text.clear();
}

void put(std::ostream& out, std::string_view text) {
    out.write(text.data(), platform::narrow<std::streamsize>(text.size(), "key text"));
    // By default a stream records a failure and does not throw, so its state has to be tested
    // after the write.
    if (!out) throw platform::IoError("cannot write key text");
}

void block(std::ostream& out, std::string_view before, std::span<const std::uint8_t> encoded, std::string_view after) {
    put(out, before);
    detail::writeKeyText(out, encoded);
    put(out, after);
}

// Collects the lines between the BEGIN and END lines that contain the label and decodes them
// together. While "PUBLIC" is sought, a private block is passed over because its markers lack the
// label, so the blocks may come in either order.
std::vector<std::uint8_t> readBlock(std::span<const std::string> lines, std::string_view label) {
    std::string buffer;
    bool inside = false;
    for (const std::string& line : lines) {
        const bool names = line.find(label) != std::string::npos;
        // The first matching END line stops the scan, so a second block with the same label is not
        // read. Without an END line, reading runs to the last line.
        if (names && line.find("--END") != std::string::npos) break;
        if (names && line.find("--BEGIN") != std::string::npos) {
            inside = true;
        } else if (inside && !platform::ascii::isBlank(line) && line.find(':') == std::string::npos) {
            // Lines with a colon are left out because they are PEM header fields such as
            // "Proc-Type: 4,ENCRYPTED"; a colon does not occur in Base64.
            buffer += line;
            buffer += '\n';
        }
    }
    // An absent block leaves the buffer empty, and load takes an empty result to mean that there
    // is no such key.
    auto decoded = util::Base64Utils::fromBase64(
        std::span(reinterpret_cast<const std::uint8_t*>(buffer.data()), buffer.size()));
    wipe(buffer);
    return decoded;
}

// Splits at line feeds only: "a\nb\n" gives "a", "b" and a final empty line, and a carriage return
// stays at the end of its line. The marker search is by substring, so it is not disturbed by one.
std::vector<std::string> linesOf(const std::string& text) {
    std::vector<std::string> lines;
    std::size_t start = 0;
    for (;;) {
        const std::size_t end = text.find('\n', start);
        lines.push_back(text.substr(start, end == std::string::npos ? std::string::npos : end - start));
        if (end == std::string::npos) break;
        start = end + 1;
    }
    return lines;
}

}  // namespace

void CrypterHelper::save(const platform::KeyPair& keyPair, std::ostream& outputStream) {
    put(outputStream, PRIVATE_KEY_BEFORE);
    // Each key is checked only when its turn comes, after the text before it has gone out. An
    // exception therefore leaves partial output: without a public key, the stream already holds
    // the whole private block.
    if (!keyPair.privateKey) throw std::invalid_argument("the key pair has no private key");
    const platform::Secret der(keyPair.privateKey->getEncoded());
    detail::writeKeyText(outputStream, der.bytes());
    put(outputStream, PRIVATE_KEY_AFTER);
    put(outputStream, PUBLIC_KEY_BEFORE);
    if (!keyPair.publicKey) throw std::invalid_argument("the key pair has no public key");
    detail::writeKeyText(outputStream, keyPair.publicKey->getEncoded());
    put(outputStream, PUBLIC_KEY_AFTER);
}

void CrypterHelper::writePrivate(const platform::SoftwarePrivateKey& privateKey, std::ostream& outputStream) {
    const platform::Secret der(privateKey.getEncoded());
    block(outputStream, PRIVATE_KEY_BEFORE, der.bytes(), PRIVATE_KEY_AFTER);
}

void CrypterHelper::writePublic(const platform::PublicKey& publicKey, std::ostream& outputStream) {
    block(outputStream, PUBLIC_KEY_BEFORE, publicKey.getEncoded(), PUBLIC_KEY_AFTER);
}

void CrypterHelper::store(const platform::SecretKey& secretKey, std::ostream& outputStream) {
    write(secretKey, outputStream);
}

void CrypterHelper::write(const platform::SecretKey& key, std::ostream& outputStream) {
    detail::writeKeyText(outputStream, key.bytes());
}

void CrypterHelper::write(const platform::SoftwarePrivateKey& key, std::ostream& outputStream) {
    const platform::Secret der(key.getEncoded());
    detail::writeKeyText(outputStream, der.bytes());
}

void CrypterHelper::write(const platform::PublicKey& key, std::ostream& outputStream) {
    detail::writeKeyText(outputStream, key.getEncoded());
}

platform::SecretKey CrypterHelper::loadSecretKey(std::istream& inputStream, KeyType type) {
    const platform::Secret bytes(detail::readKeyText(inputStream));
    return detail::secretKeyOf(bytes.bytes(), type);
}

platform::KeyPair CrypterHelper::load(std::istream& inputStream, KeyPairType type) {
    std::string text = util::IOUtils::toString(inputStream);
    std::vector<std::string> lines = linesOf(text);
    // The text is cleared as soon as it has been split, but the lines must stay until both
    // readPrivate and readPublic have gone through them.
    wipe(text);
    const platform::Secret privateDer(readPrivate(lines));
    const std::vector<std::uint8_t> publicDer = readPublic(lines);
    for (std::string& line : lines) wipe(line);
    // One block is enough; the other half of the pair then stays null.
    if (privateDer.bytes().empty() && publicDer.empty()) {
        throw platform::InvalidKeyError("no PRIVATE KEY or PUBLIC KEY block");
    }
    const platform::KeyAlgorithm algorithm = getKeyAlgorithm(type);
    platform::KeyPair pair;
    if (!privateDer.bytes().empty()) pair.privateKey = platform::SoftwarePrivateKey::fromPkcs8(privateDer.bytes(), algorithm);
    if (!publicDer.empty()) pair.publicKey = platform::PublicKey::fromX509(publicDer, algorithm);
    return pair;
}

std::vector<std::uint8_t> CrypterHelper::readPrivate(std::span<const std::string> lines) {
    // The label also matches a marker such as "BEGIN RSA PRIVATE KEY", yet load parses the bytes
    // as PKCS#8 whatever the marker said.
    return readBlock(lines, "PRIVATE");
}

std::vector<std::uint8_t> CrypterHelper::readPublic(std::span<const std::string> lines) {
    return readBlock(lines, "PUBLIC");
}

}  // namespace digitalsignatures::crypt
