/*
 * Measures what the crypter classes cost on top of plain OpenSSL EVP calls for three jobs: AES
 * encryption of 1 MiB, an RSA private-key operation on 32 bytes, and reading one encrypted
 * property. Each job has a pair of benchmarks that share the same key and input, so their quotient
 * reflects the wrapper rather than the data. The AES key and the crypters live for the whole
 * process and are built outside the per-iteration work of the raw side. After the runs, main
 * divides the paired times by looking them up under their registered names.
 */
#include <benchmark/benchmark.h>

#include <openssl/evp.h>
#include <openssl/rsa.h>

#include <memory>
#include <string>
#include <vector>

#include "RatioReporter.hpp"
#include "digitalsignatures/crypt/AsyncCrypter.hpp"
#include "digitalsignatures/crypt/Base64Crypter.hpp"
#include "digitalsignatures/crypt/SyncCrypter.hpp"
#include "digitalsignatures/util/Base64Utils.hpp"
#include "digitalsignatures/util/EncryptedProperties.hpp"
#include "platform/OpenSsl.hpp"

namespace ct = digitalsignatures::crypt;
using Bytes = std::vector<std::uint8_t>;

namespace {

// Sixteen bytes select AES-128. The crypter and rawAes share it, so either can decrypt what the
// other encrypted.
const Bytes kKey(16, 0x2B);

const ct::SyncCrypter& aes() {
    static const ct::SyncCrypter crypter(platform::SecretKey("AES", kKey));
    return crypter;
}

// One instance for both RSA benchmarks, which therefore use the same private key.
const ct::AsyncCrypter& rsa() {
    static const ct::AsyncCrypter crypter(ct::KeyPairType::RSA);
    return crypter;
}

Bytes rawAes(const EVP_CIPHER* cipher, bool encrypt, const Bytes& data) {
    EVP_CIPHER_CTX* ctx = EVP_CIPHER_CTX_new();
    // Padding adds 1 to 16 bytes on encryption, so one spare block is enough: 1048576 bytes become
    // 1048592. Decryption yields less than its input.
    Bytes out(data.size() + 16);
    int n = 0;
    int last = 0;
    // The null IV fits ECB, the mode passed in here, which takes none.
    EVP_CipherInit_ex2(ctx, cipher, kKey.data(), nullptr, encrypt ? 1 : 0, nullptr);
    EVP_CipherUpdate(ctx, out.data(), &n, data.data(), static_cast<int>(data.size()));
    // Encryption writes the padded last block here; decryption checks and strips the padding. Its
    // output goes after the first n bytes, and the final size is n + last.
    EVP_CipherFinal_ex(ctx, out.data() + n, &last);
    EVP_CIPHER_CTX_free(ctx);
    out.resize(static_cast<std::size_t>(n + last));
    return out;
}

// The floor fetches its cipher once, as the crypter's cache does.
const EVP_CIPHER* aes128Ecb() {
    static const std::unique_ptr<EVP_CIPHER, decltype(&EVP_CIPHER_free)> cipher(
        EVP_CIPHER_fetch(nullptr, "AES-128-ECB", nullptr), &EVP_CIPHER_free);
    return cipher.get();
}

void BM_AesEncrypt1MiB(benchmark::State& state) {
    const Bytes data(1 << 20, 0x61);
    for (auto _ : state) benchmark::DoNotOptimize(aes().encrypt(data));
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * (1 << 20));
}
BENCHMARK(BM_AesEncrypt1MiB)->UseRealTime();

void BM_RawEvpEncryptUpdate1MiB(benchmark::State& state) {
    const Bytes data(1 << 20, 0x61);
    for (auto _ : state) benchmark::DoNotOptimize(rawAes(aes128Ecb(), true, data));
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * (1 << 20));
}
BENCHMARK(BM_RawEvpEncryptUpdate1MiB)->UseRealTime();

void BM_RsaPrivateEncrypt(benchmark::State& state) {
    const Bytes data(32, 0x61);
    for (auto _ : state) benchmark::DoNotOptimize(rsa().encrypt(data));
}
BENCHMARK(BM_RsaPrivateEncrypt)->UseRealTime();

void BM_RawEvpPkeySign(benchmark::State& state) {
    const Bytes data(32, 0x61);
    EVP_PKEY* key = rsa().getPrivateKey()->native();
    for (auto _ : state) {
        EVP_PKEY_CTX* ctx = EVP_PKEY_CTX_new_from_pkey(nullptr, key, nullptr);
        EVP_PKEY_sign_init(ctx);
        // No digest is set on the context, so the 32 bytes are padded and signed as they are, with
        // no digest header around them.
        EVP_PKEY_CTX_set_rsa_padding(ctx, RSA_PKCS1_PADDING);
        Bytes out(static_cast<std::size_t>(EVP_PKEY_get_size(key)));
        // Passed in as the buffer's capacity and overwritten with the signature's length; a
        // 2048-bit key gives 256 bytes for both.
        std::size_t length = out.size();
        EVP_PKEY_sign(ctx, out.data(), &length, data.data(), data.size());
        EVP_PKEY_CTX_free(ctx);
        benchmark::DoNotOptimize(out);
    }
}
BENCHMARK(BM_RawEvpPkeySign)->UseRealTime();

// These 28 characters pad to 32 encrypted bytes, which take 44 characters of Base64.
const std::string kValue = "jdbc-password-of-some-length";

void BM_EncryptedGetProperty(benchmark::State& state) {
    // The table gets its own copy of the AES crypter, wrapped in the Base64 one. The value is
    // stored before the loop, so only the lookup is timed.
    digitalsignatures::util::EncryptedProperties table(
        std::make_shared<const ct::Base64Crypter>(std::make_shared<const ct::SyncCrypter>(aes())));
    table.setProperty("db.password", kValue);
    for (auto _ : state) benchmark::DoNotOptimize(table.getProperty("db.password"));
}
BENCHMARK(BM_EncryptedGetProperty)->UseRealTime();

// The same stored text decoded and decrypted by hand: Base64 then EVP.
void BM_DirectDecodeDecrypt(benchmark::State& state) {
    // Sealed with the crypter but opened below with rawAes, which works because both use kKey and
    // the same cipher.
    const Bytes stored = digitalsignatures::util::Base64Utils::toBase64(aes().encrypt(Bytes(kValue.begin(), kValue.end())));
    for (auto _ : state) {
        const Bytes sealed = digitalsignatures::util::Base64Utils::fromBase64(stored);
        const Bytes plain = rawAes(aes128Ecb(), false, sealed);
        benchmark::DoNotOptimize(std::string(plain.begin(), plain.end()));
    }
}
BENCHMARK(BM_DirectDecodeDecrypt)->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    // UseRealTime puts the /real_time ending on each name, so the lookups need it too.
    reporter.printRatio("BM_AesEncrypt1MiB/real_time", "BM_RawEvpEncryptUpdate1MiB/real_time",
                        "AES-128 encrypt of 1 MiB, crypter / raw EVP_EncryptUpdate");
    reporter.printRatio("BM_RsaPrivateEncrypt/real_time", "BM_RawEvpPkeySign/real_time",
                        "RSA-2048 private encrypt of 32 bytes, crypter / raw EVP_PKEY_sign");
    reporter.printRatio("BM_EncryptedGetProperty/real_time", "BM_DirectDecodeDecrypt/real_time",
                        "encrypted getProperty / direct Base64 decode + EVP decrypt");
    benchmark::Shutdown();
}
