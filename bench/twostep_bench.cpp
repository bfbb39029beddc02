// Two-step signing, validation and merging against OpenSSL's own CMS:
// two-step (bytes to sign, an external SHA512withRSA signature, the package)
// / CMS_sign with SHA-512; validateP7S / CMS_verify; merge of three packages
// / three d2i_CMS_ContentInfo + i2d. 1 KiB and 1 MiB of content. Prints the
// ratios at the end.
#include <benchmark/benchmark.h>

#include <openssl/cms.h>
#include <openssl/evp.h>
#include <openssl/x509.h>

#include "BenchCertificate.hpp"
#include "RatioReporter.hpp"
#include "digitalsignatures/sign/PKCS7SignatureParameters.hpp"
#include "digitalsignatures/sign/impl/BouncyCastlePKCS7Signer.hpp"
#include "digitalsignatures/util/P7SValidatorUtil.hpp"
#include "digitalsignatures/util/P7sUtil.hpp"
#include "platform/Log.hpp"
#include "platform/keys/KeyPair.hpp"

using digitalsignatures::sign::PKCS7SignatureParameters;
using digitalsignatures::sign::impl::BouncyCastlePKCS7Signer;
using Bytes = std::vector<std::uint8_t>;
using CmsPtr = std::unique_ptr<CMS_ContentInfo, platform::CDeleter<CMS_ContentInfo_free>>;

namespace {

// Members are initialized in the order declared, and the certificate is made from the keys, so
// keys must stay above it.
struct Fixture {
    platform::KeyPair keys = platform::generateKeyPair(platform::KeyAlgorithm::RSA, 2048);
    platform::ossl::X509Ptr certificate = selfSignedBenchCertificate(keys);
    platform::X509CertificatePtr cert;
    std::shared_ptr<BouncyCastlePKCS7Signer> signer =
        std::make_shared<BouncyCastlePKCS7Signer>(std::make_shared<PKCS7SignatureParameters>());

    Fixture() {
        // Log lines are dropped so that writing them does not enter the times of the library's
        // side.
        platform::log::setSink([](std::string_view) {});
        X509* x = certificate.get();
        // The library's form of the certificate above: twoStep signs with this one and opensslSign
        // with the raw one, so both packages name the same signer.
        cert = platform::X509Certificate::fromX509(x);
    }
};

Fixture& fixture() {
    static Fixture f;
    return f;
}

Bytes contentOf(std::int64_t size) { return Bytes(static_cast<std::size_t>(size), 0x5A); }

// What the key outside the library does.
Bytes sha512WithRsa(const Bytes& data) {
    platform::ossl::EvpMdCtxPtr ctx(EVP_MD_CTX_new());
    EVP_DigestSignInit(ctx.get(), nullptr, EVP_sha512(), nullptr, fixture().keys.privateKey->native());
    std::size_t length = 0;
    // With a null buffer this just reports the largest size a signature can have; the second call
    // signs. For RSA-2048 both lengths are 256, and the resize covers a key type whose signatures
    // come out shorter.
    EVP_DigestSign(ctx.get(), nullptr, &length, data.data(), data.size());
    Bytes out(length);
    EVP_DigestSign(ctx.get(), out.data(), &length, data.data(), data.size());
    out.resize(length);
    return out;
}

Bytes twoStep(const Bytes& data) {
    auto& f = fixture();
    // Taken once and passed to both calls. The signature covers bytes made with this time, so a
    // second clock reading for the package could leave it with a signature that does not match.
    const auto when = std::chrono::time_point_cast<std::chrono::milliseconds>(std::chrono::system_clock::now());
    const Bytes toSign = f.signer->getBytesToSign(when, data, *f.cert);
    return f.signer->generateCMSPackage(when, data, *f.cert, sha512WithRsa(toSign));
}

Bytes opensslSign(const Bytes& data) {
    auto& f = fixture();
    platform::ossl::BioPtr in(BIO_new_mem_buf(data.data(), static_cast<int>(data.size())));
    // CMS_PARTIAL puts off the signing so that a signer with SHA-512 can be added next; CMS_final
    // then reads the content, hashes and signs. CMS_BINARY keeps line endings as they are, and
    // without CMS_DETACHED the content is stored in the package.
    CmsPtr cms(CMS_sign(nullptr, nullptr, nullptr, in.get(), CMS_BINARY | CMS_PARTIAL));
    CMS_add1_signer(cms.get(), f.certificate.get(), f.keys.privateKey->native(), EVP_sha512(), CMS_BINARY);
    CMS_final(cms.get(), in.get(), nullptr, CMS_BINARY);
    return platform::ossl::encode(cms.get(), i2d_CMS_ContentInfo);
}

void BM_TwoStep(benchmark::State& state) {
    const Bytes data = contentOf(state.range(0));
    for (auto _ : state) benchmark::DoNotOptimize(twoStep(data));
}
// The second size is reported as 1048576, the spelling main uses in its lookups.
BENCHMARK(BM_TwoStep)->Arg(1024)->Arg(1 << 20)->UseRealTime();

void BM_CmsSignSha512(benchmark::State& state) {
    const Bytes data = contentOf(state.range(0));
    for (auto _ : state) benchmark::DoNotOptimize(opensslSign(data));
}
BENCHMARK(BM_CmsSignSha512)->Arg(1024)->Arg(1 << 20)->UseRealTime();

void BM_Validate(benchmark::State& state) {
    // Built before the loop, so only validation is timed. BM_CmsVerify makes its package the same
    // way, which keeps the two inputs comparable.
    const Bytes package = twoStep(contentOf(state.range(0)));
    for (auto _ : state) benchmark::DoNotOptimize(digitalsignatures::util::P7SValidatorUtil::validateP7S(package));
}
BENCHMARK(BM_Validate)->Arg(1024)->Arg(1 << 20)->UseRealTime();

void BM_CmsVerify(benchmark::State& state) {
    const Bytes package = twoStep(contentOf(state.range(0)));
    for (auto _ : state) {
        // Set anew on each pass because d2i_CMS_ContentInfo moves it to the end of the package.
        const unsigned char* p = package.data();
        CmsPtr cms(d2i_CMS_ContentInfo(nullptr, &p, static_cast<long>(package.size())));
        platform::ossl::BioPtr out(BIO_new(BIO_s_mem()));
        // The certificate is self-signed and no trust store is passed, so a chain check would
        // fail; the flag skips that and leaves the signature and digest checks. No separate
        // content is given either, so it is looked for in the package and written to the memory
        // BIO.
        benchmark::DoNotOptimize(
            CMS_verify(cms.get(), nullptr, nullptr, nullptr, out.get(), CMS_BINARY | CMS_NO_SIGNER_CERT_VERIFY));
    }
}
BENCHMARK(BM_CmsVerify)->Arg(1024)->Arg(1 << 20)->UseRealTime();

// Two packages from the library and one from OpenSSL, all over the same content, so a merge meets
// both encodings.
std::vector<Bytes> threePackages(const Bytes& data) { return {twoStep(data), twoStep(data), opensslSign(data)}; }

void BM_Merge3(benchmark::State& state) {
    const Bytes data = contentOf(state.range(0));
    const auto packages = threePackages(data);
    // The merge takes the content as well as the packages, so data must be what they were made
    // from.
    for (auto _ : state) benchmark::DoNotOptimize(digitalsignatures::util::P7sUtil::mergeP7s(data, packages));
}
BENCHMARK(BM_Merge3)->Arg(1024)->Arg(1 << 20)->UseRealTime();

void BM_ParseEncode3(benchmark::State& state) {
    const auto packages = threePackages(contentOf(state.range(0)));
    for (auto _ : state) {
        // One pass handles all three packages, so its time stands against one whole merge and
        // needs no scaling. It is the least a merge has to do: read each package and write it out.
        for (const auto& package : packages) {
            const unsigned char* p = package.data();
            CmsPtr cms(d2i_CMS_ContentInfo(nullptr, &p, static_cast<long>(package.size())));
            benchmark::DoNotOptimize(platform::ossl::encode(cms.get(), i2d_CMS_ContentInfo));
        }
    }
}
BENCHMARK(BM_ParseEncode3)->Arg(1024)->Arg(1 << 20)->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    // The strings match the Arg values of the benches: 1 << 20 is 1048576. A size added there gets
    // no ratio until it is listed here, and the label choice below knows just these two.
    for (const std::string size : {"1024", "1048576"}) {
        const std::string label = size == "1024" ? "1 KiB" : "1 MiB";
        reporter.printRatio("BM_TwoStep/" + size + "/real_time", "BM_CmsSignSha512/" + size + "/real_time",
                            "two-step / CMS_sign SHA-512, " + label);
        reporter.printRatio("BM_Validate/" + size + "/real_time", "BM_CmsVerify/" + size + "/real_time",
                            "validate / CMS_verify, " + label);
        reporter.printRatio("BM_Merge3/" + size + "/real_time", "BM_ParseEncode3/" + size + "/real_time",
                            "merge(3) / (3 x parse + encode), " + label);
    }
    benchmark::Shutdown();
    return 0;
}
