/*
 * Encrypts and decrypts short texts under a pass phrase. encrypt() builds one buffer of header,
 * ciphertext and tag, deriving a new key from a random salt on each call. decrypt() picks the
 * reader by prefix: decryptV2 parses that same layout, and decryptLegacy handles salted DES
 * values. Both readers derive their key from the stored salt and report a failed final step as
 * DecryptionError. setPassword() must come before either public call.
 */
#include "platform/TextEncryptor.hpp"

#include <algorithm>
#include <array>

#include <openssl/err.h>
#include <openssl/evp.h>

#include "platform/Narrow.hpp"
#include "platform/OpenSsl.hpp"
#include "platform/Random.hpp"
#include "platform/codec/Base64.hpp"

namespace platform {

namespace {

constexpr std::string_view V2 = "v2:";
// HEADER is 4 + 16 + 12 = 32 bytes, so the shortest v2 value, an empty text, decodes to 48 bytes.
constexpr std::size_t SALT = 16, NONCE = 12, TAG = 16, HEADER = 4 + SALT + NONCE;
constexpr std::size_t LEGACY_SALT = 8, DES_BLOCK = 8;

using Bytes = std::vector<std::uint8_t>;

// A 32-byte key.
Secret pbkdf2(std::string_view passPhrase, std::span<const std::uint8_t> salt, std::uint32_t iterations) {
    // The key is written straight into wiped storage. narrow guards the conversions to the int
    // lengths OpenSSL takes.
    Secret key = Secret::zeros(32);
    ossl::check(PKCS5_PBKDF2_HMAC(passPhrase.data(), narrow<int>(passPhrase.size(), "pass phrase"), salt.data(),
                                  narrow<int>(salt.size(), "salt"), narrow<int>(iterations, "iterations"), EVP_sha256(),
                                  32, key.data()),
                "PKCS5_PBKDF2_HMAC");
    return key;
}

// PBKDF1 with MD5: the digest of pass phrase | salt, then of the digest,
// `iterations` times in all; key the first 8 bytes, IV the last 8.
Secret pbkdf1Md5(std::string_view passPhrase, std::span<const std::uint8_t> salt) {
    // An MD5 digest is exactly 16 bytes, so one buffer serves as digest, key and IV.
    Secret keyIv = Secret::zeros(16);
    unsigned char* out = keyIv.data();
    ossl::EvpMdCtxPtr ctx(ossl::check(EVP_MD_CTX_new(), "EVP_MD_CTX_new"));
    ossl::check(EVP_DigestInit_ex(ctx.get(), EVP_md5(), nullptr), "EVP_DigestInit_ex");
    ossl::check(EVP_DigestUpdate(ctx.get(), passPhrase.data(), passPhrase.size()), "EVP_DigestUpdate");
    ossl::check(EVP_DigestUpdate(ctx.get(), salt.data(), salt.size()), "EVP_DigestUpdate");
    ossl::check(EVP_DigestFinal_ex(ctx.get(), out, nullptr), "EVP_DigestFinal_ex");
    // Starts at 1 because the digest above was the first iteration: 1 + 999 makes 1000. Each round
    // hashes the 16 bytes in place.
    for (std::uint32_t i = 1; i < TextEncryptor::LEGACY_ITERATIONS; ++i)
        ossl::check(EVP_Digest(out, 16, out, nullptr, EVP_md5(), nullptr), "EVP_Digest");
    return keyIv;
}

std::string decryptV2(std::string_view passPhrase, std::string_view body) {
    const Secret data(base64::decode(body));
    const auto d = data.bytes();
    if (d.size() < HEADER + TAG) throw DecryptionError("Encrypted text too short");
    // 600000 is stored as 00 09 27 C0. The shifts read it back the same on any byte order.
    const std::uint32_t iterations = (std::uint32_t{d[0]} << 24) | (std::uint32_t{d[1]} << 16) |
                                     (std::uint32_t{d[2]} << 8) | std::uint32_t{d[3]};
    // Checked before pbkdf2 runs, because the count is only authenticated with the tag at the very
    // end.
    if (iterations == 0 || iterations > TextEncryptor::MAX_ITERATIONS)
        throw DecryptionError("Encrypted text names an unusable iteration count");
    const auto salt = std::span(d).subspan(4, SALT);
    const auto nonce = std::span(d).subspan(4 + SALT, NONCE);
    // What lies between header and tag: 53 decoded bytes give 5 of ciphertext at offset 32 and the
    // tag at 37. The length check above keeps the subtraction from wrapping.
    const auto cipher = std::span(d).subspan(HEADER, d.size() - HEADER - TAG);
    const auto tag = std::span(d).subspan(d.size() - TAG);
    const Secret key = pbkdf2(passPhrase, salt, iterations);

    ossl::EvpCipherCtxPtr ctx(ossl::check(EVP_CIPHER_CTX_new(), "EVP_CIPHER_CTX_new"));
    // The cipher is chosen first, then the nonce length, and only then key and nonce, since the
    // length decides how many nonce bytes are read.
    ossl::check(EVP_DecryptInit_ex(ctx.get(), EVP_aes_256_gcm(), nullptr, nullptr, nullptr), "EVP_DecryptInit_ex");
    ossl::check(EVP_CIPHER_CTX_ctrl(ctx.get(), EVP_CTRL_GCM_SET_IVLEN, NONCE, nullptr), "EVP_CTRL_GCM_SET_IVLEN");
    ossl::check(EVP_DecryptInit_ex(ctx.get(), nullptr, nullptr, key.bytes().data(), nonce.data()), "EVP_DecryptInit_ex");
    int n = 0;
    // A null output passes the header as additional authenticated data. It must precede the
    // ciphertext and match what encrypt() passed, or the tag check fails.
    ossl::check(EVP_DecryptUpdate(ctx.get(), nullptr, &n, d.data(), HEADER), "EVP_DecryptUpdate");
    Secret plain = Secret::zeros(cipher.size() + 16);
    ossl::check(EVP_DecryptUpdate(ctx.get(), plain.data(), &n, cipher.data(), narrow<int>(cipher.size(), "text")),
                "EVP_DecryptUpdate");
    std::size_t length = static_cast<std::size_t>(n);
    // A mutable copy, as the control call takes a non-const pointer.
    Bytes expectedTag(tag.begin(), tag.end());
    ossl::check(EVP_CIPHER_CTX_ctrl(ctx.get(), EVP_CTRL_GCM_SET_TAG, TAG, expectedTag.data()), "EVP_CTRL_GCM_SET_TAG");
    // The tag is compared here; until this succeeds the bytes in plain must not be used. On
    // failure the error queue is cleared so a later OpenSSL call does not report this error, and
    // plain is wiped as it goes out of scope.
    if (EVP_DecryptFinal_ex(ctx.get(), plain.data() + length, &n) <= 0) {
        ERR_clear_error();
        throw DecryptionError("Wrong pass phrase, or the encrypted text was altered");
    }
    length += static_cast<std::size_t>(n);
    return std::string(plain.view().substr(0, length));
}

std::string decryptLegacy(std::string_view passPhrase, std::string_view body) {
    const Secret data(base64::decode(body));
    const auto d = data.bytes();
    // Padding adds at least one block even to an empty text, so 16 bytes is the minimum. 24 bytes
    // pass as salt and two blocks; 20 are refused.
    if (d.size() < LEGACY_SALT + DES_BLOCK || (d.size() - LEGACY_SALT) % DES_BLOCK != 0)
        throw DecryptionError("Encrypted text is not a salt and whole DES blocks");
    // Has to come before the fetch below: OpenSSL 3 keeps single DES in its legacy provider.
    ossl::ensureLegacyProvider();  // DES
    const Secret keyIv = pbkdf1Md5(passPhrase, d.first(LEGACY_SALT));
    ossl::EvpCipherCtxPtr ctx(ossl::check(EVP_CIPHER_CTX_new(), "EVP_CIPHER_CTX_new"));
    std::unique_ptr<EVP_CIPHER, ossl::Deleter<EVP_CIPHER_free>> des(
        ossl::check(EVP_CIPHER_fetch(nullptr, "DES-CBC", nullptr), "EVP_CIPHER_fetch"));
    ossl::check(EVP_DecryptInit_ex(ctx.get(), des.get(), nullptr, keyIv.bytes().data(), keyIv.bytes().data() + 8),
                "EVP_DecryptInit_ex");
    const auto cipher = d.subspan(LEGACY_SALT);
    // One block of slack, because OpenSSL may write up to a block more than its input length.
    Secret plain = Secret::zeros(cipher.size() + DES_BLOCK);
    int n = 0;
    ossl::check(EVP_DecryptUpdate(ctx.get(), plain.data(), &n, cipher.data(), narrow<int>(cipher.size(), "text")),
                "EVP_DecryptUpdate");
    // Update holds back the last block until its padding is checked. For a 3-byte text it yields 0
    // bytes here and the final call yields 3.
    std::size_t length = static_cast<std::size_t>(n);
    if (EVP_DecryptFinal_ex(ctx.get(), plain.data() + length, &n) <= 0) {
        ERR_clear_error();
        throw DecryptionError("Wrong pass phrase, or the encrypted text was altered");
    }
    length += static_cast<std::size_t>(n);
    return std::string(plain.view().substr(0, length));
}

}  // namespace

TextEncryptor::TextEncryptor(std::uint32_t iterations) : iterations_(iterations) {
    // The same range decryptV2 accepts, so a count written here can also be read back.
    if (iterations == 0 || iterations > MAX_ITERATIONS) throw std::invalid_argument("iteration count out of range");
}

void TextEncryptor::setPassword(std::string_view passPhrase) {
    passPhrase_ = Secret(passPhrase);
    // A separate flag, since an empty pass phrase also leaves the Secret empty and would look like
    // none set.
    hasPassPhrase_ = true;
}

std::string TextEncryptor::encrypt(std::string_view text) const {
    if (!hasPassPhrase_) throw std::logic_error("TextEncryptor: no pass phrase set");
    Bytes out(HEADER);
    out[0] = static_cast<std::uint8_t>(iterations_ >> 24);
    out[1] = static_cast<std::uint8_t>(iterations_ >> 16);
    out[2] = static_cast<std::uint8_t>(iterations_ >> 8);
    out[3] = static_cast<std::uint8_t>(iterations_);
    // Salt and nonce lie side by side, so one call fills both. This must happen before the key is
    // derived from the salt, and it makes equal texts encrypt differently.
    random::fill(std::span(out).subspan(4, SALT + NONCE));
    const Secret key = pbkdf2(passPhrase_.view(), std::span(out).subspan(4, SALT), iterations_);

    ossl::EvpCipherCtxPtr ctx(ossl::check(EVP_CIPHER_CTX_new(), "EVP_CIPHER_CTX_new"));
    ossl::check(EVP_EncryptInit_ex(ctx.get(), EVP_aes_256_gcm(), nullptr, nullptr, nullptr), "EVP_EncryptInit_ex");
    ossl::check(EVP_CIPHER_CTX_ctrl(ctx.get(), EVP_CTRL_GCM_SET_IVLEN, NONCE, nullptr), "EVP_CTRL_GCM_SET_IVLEN");
    ossl::check(EVP_EncryptInit_ex(ctx.get(), nullptr, nullptr, key.bytes().data(), out.data() + 4 + SALT),
                "EVP_EncryptInit_ex");
    int n = 0;
    // Authenticates the finished header, count included; none of its bytes may change after this.
    ossl::check(EVP_EncryptUpdate(ctx.get(), nullptr, &n, out.data(), HEADER), "EVP_EncryptUpdate");
    // GCM ciphertext is as long as the text, so the final size is known. The resize may move the
    // buffer, so later calls take out.data() afresh.
    out.resize(HEADER + text.size() + TAG);
    ossl::check(EVP_EncryptUpdate(ctx.get(), out.data() + HEADER, &n, reinterpret_cast<const unsigned char*>(text.data()),
                                  narrow<int>(text.size(), "text")),
                "EVP_EncryptUpdate");
    // Adds no bytes in GCM, but it completes the tag and so has to run before the tag is fetched.
    ossl::check(EVP_EncryptFinal_ex(ctx.get(), out.data() + HEADER + n, &n), "EVP_EncryptFinal_ex");
    ossl::check(EVP_CIPHER_CTX_ctrl(ctx.get(), EVP_CTRL_GCM_GET_TAG, TAG, out.data() + HEADER + text.size()),
                "EVP_CTRL_GCM_GET_TAG");
    return std::string(V2) + base64::encode(out, base64::Layout::Standard);
}

std::string TextEncryptor::decrypt(std::string_view encrypted) const {
    if (!hasPassPhrase_) throw std::logic_error("TextEncryptor: no pass phrase set");
    // The colon is not a Base64 character, so an older value cannot be mistaken for this form.
    if (encrypted.starts_with(V2)) return decryptV2(passPhrase_.view(), encrypted.substr(V2.size()));
    return decryptLegacy(passPhrase_.view(), encrypted);
}

}  // namespace platform
