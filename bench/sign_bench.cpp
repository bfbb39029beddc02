// The plain signer and the digester against the raw OpenSSL calls doing the
// same work (EVP_DigestSign with the same RSA-2048 key, EVP_Digest over the
// same MiB), and the time one stored database password takes to decrypt at
// the iteration count the encrypter writes. Prints the ratios at the end.
#include <benchmark/benchmark.h>

#include <openssl/evp.h>

#include <memory>
#include <vector>

#include "RatioReporter.hpp"
#include "digitalsignatures/digest/BasicDigester.hpp"
#include "digitalsignatures/sign/impl/PrivateKeySigner.hpp"
#include "platform/TextEncryptor.hpp"
#include "platform/keys/KeyPair.hpp"

namespace {

using digitalsignatures::sign::SignatureType;

// Made on the first call and kept for the process. Both signing benches call it before their timed
// loop, so they share one key and the slow key generation stays out of the measured time.
const platform::KeyPair& rsa() {
    static const platform::KeyPair pair = platform::generateKeyPair(platform::KeyAlgorithm::RSA, 2048);
    return pair;
}

// 1024 bytes for the signers; the next buffer holds 1 << 20 = 1048576 bytes for the digesters.
// Both sides of a ratio read the same buffer.
const std::vector<std::uint8_t> kMessage(1024, 0x42);
const std::vector<std::uint8_t> kMiB(1 << 20, 0x5a);

void BM_PrivateKeySignerRsa2048(benchmark::State& state) {
    const digitalsignatures::sign::impl::PrivateKeySigner signer(rsa().privateKey, SignatureType::SHA256_RSA);
    for (auto _ : state) benchmark::DoNotOptimize(signer.sign(kMessage));
}
BENCHMARK(BM_PrivateKeySignerRsa2048)->Unit(benchmark::kMicrosecond)->UseRealTime();

void BM_EvpDigestSignRsa2048(benchmark::State& state) {
    EVP_PKEY* key = rsa().privateKey->native();
    // An RSA signature is as long as the modulus: 2048 / 8 = 256 bytes, so this holds it exactly.
    // A larger key in rsa() needs a larger buffer here.
    std::vector<unsigned char> sig(256);
    for (auto _ : state) {
        EVP_MD_CTX* ctx = EVP_MD_CTX_new();
        // EVP_DigestSign reads length as the room available and overwrites it with the bytes used,
        // so it is set again on each pass.
        std::size_t length = sig.size();
        EVP_DigestSignInit(ctx, nullptr, EVP_sha256(), nullptr, key);
        EVP_DigestSign(ctx, sig.data(), &length, kMessage.data(), kMessage.size());
        EVP_MD_CTX_free(ctx);
        benchmark::DoNotOptimize(sig.data());
    }
}
BENCHMARK(BM_EvpDigestSignRsa2048)->Unit(benchmark::kMicrosecond)->UseRealTime();

void BM_BasicDigesterSha256MiB(benchmark::State& state) {
    const digitalsignatures::digest::BasicDigester digester(digitalsignatures::digest::DigestType::SHA_256);
    for (auto _ : state) benchmark::DoNotOptimize(digester.digest(kMiB));
}
BENCHMARK(BM_BasicDigesterSha256MiB)->Unit(benchmark::kMicrosecond)->UseRealTime();

void BM_EvpDigestSha256MiB(benchmark::State& state) {
    // EVP_MAX_MD_SIZE leaves room for whichever digest OpenSSL offers; SHA-256 fills the first 32
    // bytes.
    unsigned char out[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    for (auto _ : state) {
        EVP_Digest(kMiB.data(), kMiB.size(), out, &length, EVP_sha256(), nullptr);
        benchmark::DoNotOptimize(out);
    }
}
BENCHMARK(BM_EvpDigestSha256MiB)->Unit(benchmark::kMicrosecond)->UseRealTime();

// What a reader of one stored value waits for; the floor is the key
// derivation alone (PKCS5_PBKDF2_HMAC at the same count).
void BM_DecryptStoredPassword(benchmark::State& state) {
    platform::TextEncryptor encryptor;
    encryptor.setPassword("frase-de-teste!");
    // Encrypted once during set-up, so the loop times decryption alone.
    const std::string value = encryptor.encrypt("senha do banco");
    for (auto _ : state) benchmark::DoNotOptimize(encryptor.decrypt(value));
}
// The fixed count becomes part of the reported name, giving
// "BM_DecryptStoredPassword/iterations:5/real_time". Changing the 5 means changing the names main
// looks up.
BENCHMARK(BM_DecryptStoredPassword)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);

void BM_Pbkdf2Floor(benchmark::State& state) {
    unsigned char key[32];
    const unsigned char salt[16] = {};
    for (auto _ : state) {
        // 15 is the length of the passphrase without its terminator. The 32 output bytes are one
        // SHA-256 block, so the iteration count is run through once; asking for 33 would need a
        // second block and double the time.
        PKCS5_PBKDF2_HMAC("frase-de-teste!", 15, salt, sizeof salt,
                          static_cast<int>(platform::TextEncryptor::DEFAULT_ITERATIONS), EVP_sha256(), 32, key);
        benchmark::DoNotOptimize(key);
    }
}
BENCHMARK(BM_Pbkdf2Floor)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    reporter.printRatio("BM_PrivateKeySignerRsa2048/real_time", "BM_EvpDigestSignRsa2048/real_time",
                        "RSA-2048 SHA256withRSA sign of 1 KiB, PrivateKeySigner / EVP_DigestSign");
    reporter.printRatio("BM_BasicDigesterSha256MiB/real_time", "BM_EvpDigestSha256MiB/real_time",
                        "SHA-256 of 1 MiB, BasicDigester / EVP_Digest");
    reporter.printRatio("BM_DecryptStoredPassword/iterations:5/real_time", "BM_Pbkdf2Floor/iterations:5/real_time",
                        "decrypt of one stored password at 600000 iterations / PBKDF2 alone");
    // A benchmark filter on the command line can leave this run out, so the entry is looked up
    // before use. The map holds seconds: 0.25 prints as 250 ms. The 600000 in the text is a
    // literal and has to follow DEFAULT_ITERATIONS by hand.
    const auto d = reporter.seconds.find("BM_DecryptStoredPassword/iterations:5/real_time");
    if (d != reporter.seconds.end())
        std::cout << "decrypt of one stored password at 600000 iterations: " << d->second * 1000 << " ms\n";
    benchmark::Shutdown();
    return 0;
}
