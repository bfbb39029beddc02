/*
 * Runs a whole input through a symmetric cipher or an RSA operation chosen by the key's algorithm
 * and the direction, and makes random symmetric keys. For a secret key, a table lookup by name
 * gives the family, the family and key length give the OpenSSL cipher and the key bytes to use,
 * and one routine runs it. RSA keys share a second routine, onto whose four steps the public and
 * private halves map their two directions. The calls share one piece of state here, a cache of
 * fetched ciphers guarded by a mutex.
 */
#include "platform/keys/Cipher.hpp"

#include <openssl/crypto.h>
#include <openssl/core_names.h>
#include <openssl/rsa.h>

#include <algorithm>
#include <array>
#include <bit>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include "platform/Ascii.hpp"
#include "platform/Narrow.hpp"
#include "platform/Random.hpp"
#include "platform/keys/InvalidKeyError.hpp"
#include "platform/keys/NoSuchAlgorithmError.hpp"

namespace platform::cipher {

namespace {

enum class Family { AES, DES, DESEDE, BLOWFISH, RC4 };

struct Row {
    Family family;
    std::string_view name;  // as key generators and ciphers are asked for it
    std::string_view alias;
    std::size_t defaultLength;
};

constexpr std::array<Row, 5> kRows{{
    {Family::AES, "AES", "AES", 16},
    {Family::DES, "DES", "DES", 8},
    {Family::DESEDE, "DESede", "TripleDES", 24},
    {Family::BLOWFISH, "Blowfish", "Blowfish", 16},
    {Family::RC4, "ARCFOUR", "RC4", 16},
}};

// Either column matches, so "tripledes" and "DESEDE" give the same row.
std::optional<Row> rowOf(std::string_view algorithm) {
    for (const Row& row : kRows) {
        if (ascii::equalsIgnoreCase(algorithm, row.name) || ascii::equalsIgnoreCase(algorithm, row.alias)) return row;
    }
    return std::nullopt;
}

NoSuchAlgorithmError noCipher(std::string_view algorithm) {
    return NoSuchAlgorithmError("Cannot find any provider supporting " + std::string(algorithm));
}

struct CipherDeleter {
    void operator()(EVP_CIPHER* c) const noexcept { EVP_CIPHER_free(c); }
};

// Fetched once: a fetch walks the providers and costs more than a small
// encryption.
enum class Provider { Default, Legacy };

// The cache keeps ownership of the result. Entries are never removed, and growth of the vector
// moves the owning pointers but not the ciphers, so a returned pointer stays good after the lock
// is released. The name alone is the cache key; the provider only decides what is loaded first.
const EVP_CIPHER* fetched(const char* name, Provider provider = Provider::Default) {
    // The providers first, so that the cache goes at exit while they are
    // still loaded.
    ossl::ensureProviders();
    if (provider == Provider::Legacy) ossl::ensureLegacyProvider();
    static std::mutex lock;
    static std::vector<std::pair<std::string, std::unique_ptr<EVP_CIPHER, CipherDeleter>>> cache;
    // Held during the fetch as well, so two threads asking for one name cannot both add it. A
    // failed fetch throws before anything is stored, and the next call tries again.
    std::lock_guard guard(lock);
    for (const auto& [n, c] : cache) {
        if (n == name) return c.get();
    }
    std::unique_ptr<EVP_CIPHER, CipherDeleter> cipher(EVP_CIPHER_fetch(nullptr, name, nullptr));
    if (!cipher) throw ossl::OpenSslError(std::string("EVP_CIPHER_fetch ") + name);
    cache.emplace_back(name, std::move(cipher));
    return cache.back().second.get();
}

// The cipher and the key bytes it takes from the key.
std::pair<const EVP_CIPHER*, std::span<const std::uint8_t>> select(const Row& row, std::span<const std::uint8_t> key) {
    const std::size_t n = key.size();
    switch (row.family) {
        case Family::AES:
            if (n == 16) return {fetched("AES-128-ECB"), key};
            if (n == 24) return {fetched("AES-192-ECB"), key};
            if (n == 32) return {fetched("AES-256-ECB"), key};
            throw InvalidKeyError("Invalid AES key length: " + std::to_string(n) + " bytes");
        case Family::DES:
            if (n < 8) throw InvalidKeyError("Wrong key size");
            // Longer keys are accepted and cut: of a 10-byte key the first 8 bytes count. The span
            // returned is a view into the caller's key, which must outlive its use.
            return {fetched("DES-ECB", Provider::Legacy), key.first(8)};
        case Family::DESEDE:
            if (n < 24) throw InvalidKeyError("Invalid key length: " + std::to_string(n) + " bytes");
            return {fetched("DES-EDE3-ECB"), key.first(24)};
        case Family::BLOWFISH:
            if (n < 4 || n > 56) throw InvalidKeyError("Key length must be between 32 and 448 bits");
            return {fetched("BF-ECB", Provider::Legacy), key};
        case Family::RC4:
            if (n < 5 || n > 128) throw InvalidKeyError("Key length must be between 40 and 1024 bit");
            return {fetched("RC4", Provider::Legacy), key};
    }
    throw noCipher(row.name);
}

std::vector<std::uint8_t> runSymmetric(const EVP_CIPHER* cipher, std::span<const std::uint8_t> key, bool encrypt,
                                       std::span<const std::uint8_t> data) {
    // Nothing decrypts to nothing, as with Java's ciphers; OpenSSL would
    // call it a short final block.
    if (!encrypt && data.empty()) return {};
    ossl::EvpCipherCtxPtr ctx(ossl::check(EVP_CIPHER_CTX_new(), "EVP_CIPHER_CTX_new"));
    const int enc = encrypt ? 1 : 0;
    const int keyLength = narrow<int>(key.size(), "key");
    if (EVP_CIPHER_get_key_length(cipher) == keyLength) {
        ossl::check(EVP_CipherInit_ex2(ctx.get(), cipher, key.data(), nullptr, enc, nullptr), "EVP_CipherInit_ex2");
    } else {
        // Blowfish and RC4 take other lengths than their default: set it before the key.
        ossl::check(EVP_CipherInit_ex2(ctx.get(), cipher, nullptr, nullptr, enc, nullptr), "EVP_CipherInit_ex2");
        // Had the key gone into the call above, it would be read at the default length, 16 bytes
        // even from a 5-byte RC4 key. The null cipher in the next call keeps the cipher and the
        // length set here.
        ossl::check(EVP_CIPHER_CTX_set_key_length(ctx.get(), keyLength), "EVP_CIPHER_CTX_set_key_length");
        ossl::check(EVP_CipherInit_ex2(ctx.get(), nullptr, key.data(), nullptr, enc, nullptr), "EVP_CipherInit_ex2");
    }
    const std::size_t block = static_cast<std::size_t>(EVP_CIPHER_CTX_get_block_size(ctx.get()));
    // Padding adds at most one block. 20 bytes under AES get a buffer of 36: the update writes 16,
    // the final call 16, and the resize at the end leaves 32.
    std::vector<std::uint8_t> out(data.size() + block);
    std::size_t written = 0;
    // Whole input in steps the int-sized length can carry.
    constexpr std::size_t kStep = std::size_t{1} << 30;
    // Output goes to `written`, not `at`, because the cipher can hold bytes back between steps.
    // Empty input skips the loop, and encryption then yields just the padding block from the final
    // call.
    for (std::size_t at = 0; at < data.size(); at += kStep) {
        const std::size_t n = std::min(kStep, data.size() - at);
        int got = 0;
        ossl::check(EVP_CipherUpdate(ctx.get(), out.data() + written, &got, data.data() + at, narrow<int>(n, "data")),
                    "EVP_CipherUpdate");
        written += static_cast<std::size_t>(got);
    }
    int last = 0;
    // Encryption writes the padded last block here; decryption checks and strips the padding, so
    // wrong padding or a partial block shows up only now.
    ossl::check(EVP_CipherFinal_ex(ctx.get(), out.data() + written, &last), "EVP_CipherFinal_ex");
    out.resize(written + static_cast<std::size_t>(last));
    return out;
}

enum class RsaStep { Encrypt, Decrypt, Sign, Recover };

std::vector<std::uint8_t> runRsa(EVP_PKEY* key, RsaStep step, std::span<const std::uint8_t> data) {
    ossl::EvpPkeyCtxPtr ctx(ossl::check(EVP_PKEY_CTX_new_from_pkey(nullptr, key, nullptr), "EVP_PKEY_CTX_new"));
    switch (step) {
        case RsaStep::Encrypt: ossl::check(EVP_PKEY_encrypt_init(ctx.get()), "EVP_PKEY_encrypt_init"); break;
        case RsaStep::Decrypt: ossl::check(EVP_PKEY_decrypt_init(ctx.get()), "EVP_PKEY_decrypt_init"); break;
        case RsaStep::Sign: ossl::check(EVP_PKEY_sign_init(ctx.get()), "EVP_PKEY_sign_init"); break;
        case RsaStep::Recover: ossl::check(EVP_PKEY_verify_recover_init(ctx.get()), "EVP_PKEY_verify_recover_init"); break;
    }
    // Must follow the init above: OpenSSL takes a padding mode only once the context has an
    // operation.
    ossl::check(EVP_PKEY_CTX_set_rsa_padding(ctx.get(), RSA_PKCS1_PADDING), "EVP_PKEY_CTX_set_rsa_padding");
    // Capacity on the way in, bytes written on the way out. A 2048-bit key gives 256; a decrypted
    // or recovered text is shorter, hence the resize at the end.
    std::size_t length = static_cast<std::size_t>(EVP_PKEY_get_size(key));
    std::vector<std::uint8_t> out(length);
    switch (step) {
        case RsaStep::Encrypt:
            ossl::check(EVP_PKEY_encrypt(ctx.get(), out.data(), &length, data.data(), data.size()), "EVP_PKEY_encrypt");
            break;
        case RsaStep::Decrypt:
            ossl::check(EVP_PKEY_decrypt(ctx.get(), out.data(), &length, data.data(), data.size()), "EVP_PKEY_decrypt");
            break;
        case RsaStep::Sign:
            // No digest is set on the context, so the data is padded as it stands, without a
            // DigestInfo. Padding takes at least 11 bytes, which leaves 245 for a 2048-bit key.
            ossl::check(EVP_PKEY_sign(ctx.get(), out.data(), &length, data.data(), data.size()), "EVP_PKEY_sign");
            break;
        case RsaStep::Recover:
            ossl::check(EVP_PKEY_verify_recover(ctx.get(), out.data(), &length, data.data(), data.size()),
                        "EVP_PKEY_verify_recover");
            break;
    }
    out.resize(length);
    return out;
}

}  // namespace

std::vector<std::uint8_t> run(const SecretKey& key, Direction direction, std::span<const std::uint8_t> data) {
    const auto row = rowOf(key.algorithm());
    if (!row) throw noCipher(key.algorithm());
    // The key bytes are a view into `key`, which lives until the cipher has run.
    const auto [cipher, bytes] = select(*row, key.bytes());
    return runSymmetric(cipher, bytes, direction == Direction::Encrypt, data);
}

std::vector<std::uint8_t> run(const PublicKey& key, Direction direction, std::span<const std::uint8_t> data) {
    if (key.keyAlgorithm() != KeyAlgorithm::RSA) throw noCipher(key.algorithm());
    // Decrypting with a public key means recovering what the private key signed, the counterpart
    // of Sign in the overload below.
    return runRsa(key.native(), direction == Direction::Encrypt ? RsaStep::Encrypt : RsaStep::Recover, data);
}

std::vector<std::uint8_t> run(const SoftwarePrivateKey& key, Direction direction, std::span<const std::uint8_t> data) {
    if (key.keyAlgorithm() != KeyAlgorithm::RSA) throw noCipher(key.algorithm());
    return runRsa(key.native(), direction == Direction::Encrypt ? RsaStep::Sign : RsaStep::Decrypt, data);
}

SecretKey generateKey(std::string_view algorithm) {
    const auto row = rowOf(algorithm);
    if (!row) throw NoSuchAlgorithmError(std::string(algorithm) + " KeyGenerator not available");
    std::vector<std::uint8_t> bytes = random::bytes(row->defaultLength);
    if (row->family == Family::DES || row->family == Family::DESEDE) {
        // The low bit of each byte makes its count of set bits odd.
        for (auto& b : bytes) {
            // Clearing the low bit first lets the count cover the upper seven bits alone. 0x07
            // becomes 0x06 with two bits set, so the low bit goes back on; 0x0F becomes 0x0E with
            // three and stays.
            b = static_cast<std::uint8_t>(b & 0xFE);
            if (std::popcount(b) % 2 == 0) b |= 1;
        }
    }
    // The key takes the table's name, not the caller's spelling: a request for "tripledes" gives a
    // "DESede" key.
    SecretKey key(std::string(row->name), bytes);
    // Has to come after the key is built from these bytes. A plain memset on a buffer about to be
    // freed could be optimized away.
    OPENSSL_cleanse(bytes.data(), bytes.size());
    return key;
}

}  // namespace platform::cipher
