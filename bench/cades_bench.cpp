// The CAdES signer against OpenSSL's own CMS: sign / CMS_sign(CMS_CADES) and
// verify / CMS_verify over the same key, certificate and content, at 1 KiB
// and 10 MiB. Prints the ratios at the end.
#include <benchmark/benchmark.h>

#include <openssl/cms.h>
#include <openssl/x509.h>

#include "BenchCertificate.hpp"
#include "RatioReporter.hpp"
#include "digitalsignatures/sign/impl/BouncyCastlePKCS7Signer.hpp"
#include "digitalsignatures/store/MemoryStore.hpp"
#include "platform/Log.hpp"
#include "platform/keys/KeyPair.hpp"

using digitalsignatures::sign::PKCS7SignatureParameters;
using digitalsignatures::sign::impl::BouncyCastlePKCS7Signer;
using Bytes = std::vector<std::uint8_t>;

namespace {

// Members initialise in declaration order, so keys must stay above certificate, whose initialiser
// reads it. The constructor body runs after both and builds the signer from them.
struct Fixture {
    platform::KeyPair keys = platform::generateKeyPair(platform::KeyAlgorithm::RSA, 2048);
    platform::ossl::X509Ptr certificate = selfSignedBenchCertificate(keys);
    std::shared_ptr<BouncyCastlePKCS7Signer> signer;

    Fixture() {
        // The empty sink drops each log message handed to it, so no log output mixes with the
        // benchmark's own.
        platform::log::setSink([](std::string_view) {});
        X509* x = certificate.get();

        auto memory = std::make_shared<digitalsignatures::store::MemoryStore>();
        auto alias = std::make_shared<digitalsignatures::Alias>("bench");
        // The chain holds just the self-signed certificate. The same alias object goes to the
        // store entry and to the signature parameters, which is how the signer is pointed at this
        // key.
        memory->add(std::make_shared<digitalsignatures::store::PrivateKeyEntry>(
            alias, keys.privateKey, digitalsignatures::store::CertificateChain{platform::X509Certificate::fromX509(x)}));
        auto parameters = std::make_shared<PKCS7SignatureParameters>(alias, memory);
        parameters->setCryptAlg("SHA256WITHRSA");
        signer = std::make_shared<BouncyCastlePKCS7Signer>(parameters);
    }
};

// Built on the first call and kept until exit, so both signers work with one key and one
// certificate.
Fixture& fixture() {
    static Fixture f;
    return f;
}

Bytes contentOf(std::int64_t size) { return Bytes(static_cast<std::size_t>(size), 0x5A); }

Bytes opensslSign(const Bytes& data) {
    auto& f = fixture();
    // The memory BIO reads straight from data without copying it, so data has to outlive the BIO.
    // The length is an int; 10 MiB, 10485760, fits.
    platform::ossl::BioPtr in(BIO_new_mem_buf(data.data(), static_cast<int>(data.size())));
    std::unique_ptr<CMS_ContentInfo, platform::CDeleter<CMS_ContentInfo_free>> cms(
        CMS_sign(f.certificate.get(), f.keys.privateKey->native(), nullptr, in.get(), CMS_BINARY | CMS_CADES));
    return platform::ossl::encode(cms.get(), i2d_CMS_ContentInfo);
}

void BM_Sign(benchmark::State& state) {
    const Bytes data = contentOf(state.range(0));
    for (auto _ : state) benchmark::DoNotOptimize(fixture().signer->sign(data));
}
// The arguments and UseRealTime become part of the run's name: 10 << 20 gives
// BM_Sign/10485760/real_time, the exact string main looks up.
BENCHMARK(BM_Sign)->Arg(1024)->Arg(10 << 20)->UseRealTime();

void BM_CmsSign(benchmark::State& state) {
    const Bytes data = contentOf(state.range(0));
    for (auto _ : state) benchmark::DoNotOptimize(opensslSign(data));
}
BENCHMARK(BM_CmsSign)->Arg(1024)->Arg(10 << 20)->UseRealTime();

void BM_Verify(benchmark::State& state) {
    const Bytes data = contentOf(state.range(0));
    // Signing once ahead of the loop keeps its cost out of the verify timing.
    const Bytes package = fixture().signer->sign(data);
    for (auto _ : state) benchmark::DoNotOptimize(fixture().signer->verify(data, package));
}
BENCHMARK(BM_Verify)->Arg(1024)->Arg(10 << 20)->UseRealTime();

void BM_CmsVerify(benchmark::State& state) {
    const Bytes data = contentOf(state.range(0));
    const Bytes package = opensslSign(data);
    for (auto _ : state) {
        // d2i_CMS_ContentInfo moves the pointer past what it read, so each round starts with a
        // fresh one at the head of the package.
        const unsigned char* p = package.data();
        std::unique_ptr<CMS_ContentInfo, platform::CDeleter<CMS_ContentInfo_free>> cms(
            d2i_CMS_ContentInfo(nullptr, &p, static_cast<long>(package.size())));
        // A new BIO per round, because CMS_verify writes the content into it and a shared one
        // would grow by up to 10 MiB each time.
        platform::ossl::BioPtr out(BIO_new(BIO_s_mem()));
        // The content travels inside the package, so no detached data is passed. The flag skips
        // the certificate chain check, which lets the store be null, while the signature itself is
        // still checked.
        benchmark::DoNotOptimize(
            CMS_verify(cms.get(), nullptr, nullptr, nullptr, out.get(), CMS_BINARY | CMS_NO_SIGNER_CERT_VERIFY));
    }
}
BENCHMARK(BM_CmsVerify)->Arg(1024)->Arg(10 << 20)->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    // The reporter has to see the runs before printRatio can find them by name, so the ratios come
    // after RunSpecifiedBenchmarks.
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    reporter.printRatio("BM_Sign/1024/real_time", "BM_CmsSign/1024/real_time", "sign / CMS_sign(CMS_CADES), 1 KiB");
    reporter.printRatio("BM_Sign/10485760/real_time", "BM_CmsSign/10485760/real_time",
                        "sign / CMS_sign(CMS_CADES), 10 MiB");
    reporter.printRatio("BM_Verify/1024/real_time", "BM_CmsVerify/1024/real_time", "verify / CMS_verify, 1 KiB");
    reporter.printRatio("BM_Verify/10485760/real_time", "BM_CmsVerify/10485760/real_time",
                        "verify / CMS_verify, 10 MiB");
    benchmark::Shutdown();
    return 0;
}
