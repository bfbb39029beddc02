// The older software-key signer against the CAdES signer it hands the work
// to and against OpenSSL's own CMS_sign(CMS_CADES), over the same key,
// certificate and content at 1 KiB and 1 MiB. The older signer reads its key
// from a PKCS#12 file on every call, as it does for its callers. Prints the
// ratios at the end.
#include <benchmark/benchmark.h>

#include <openssl/cms.h>
#include <openssl/x509.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>

#include "BenchCertificate.hpp"
#include "RatioReporter.hpp"
#include "digitalsignatures/applet/JCESigner.hpp"
#include "digitalsignatures/sign/impl/BouncyCastlePKCS7Signer.hpp"
#include "digitalsignatures/store/MemoryStore.hpp"
#include "platform/Log.hpp"
#include "platform/keys/KeyPair.hpp"
#include "platform/keystore/pkcs12/Pkcs12KeyStore.hpp"

using digitalsignatures::applet::JCESigner;
using digitalsignatures::sign::PKCS7SignatureParameters;
using digitalsignatures::sign::impl::BouncyCastlePKCS7Signer;
using Bytes = std::vector<std::uint8_t>;
namespace fs = std::filesystem;

namespace {

constexpr const char* kPassword = "bench-pass";

// Sets up one key and certificate for all three signers, so that their times differ by the signing
// code alone. Members are initialised in the order written: keys must stay above certificate,
// which is built from it.
struct Fixture {
    platform::KeyPair keys = platform::generateKeyPair(platform::KeyAlgorithm::RSA, 2048);
    platform::ossl::X509Ptr certificate = selfSignedBenchCertificate(keys);
    std::shared_ptr<BouncyCastlePKCS7Signer> cades;
    JCESigner older;
    fs::path dir;

    Fixture() {
        // Drops log messages, so that writing them neither disturbs the report nor adds output
        // time to the measurements.
        platform::log::setSink([](std::string_view) {});
        X509* x = certificate.get();
        const auto cert = platform::X509Certificate::fromX509(x);

        // The CAdES signer gets its key from memory, while the older one is pointed at a file
        // below; the cost of reading that file is thus part of their ratio.
        auto memory = std::make_shared<digitalsignatures::store::MemoryStore>();
        auto alias = std::make_shared<digitalsignatures::Alias>("bench");
        memory->add(std::make_shared<digitalsignatures::store::PrivateKeyEntry>(
            alias, keys.privateKey, digitalsignatures::store::CertificateChain{cert}));
        auto parameters = std::make_shared<PKCS7SignatureParameters>(alias, memory);
        parameters->setCryptAlg("SHA256WITHRSA");
        cades = std::make_shared<BouncyCastlePKCS7Signer>(parameters);

        // mkdtemp overwrites the six X's in place to make a unique name, so it needs a writable
        // string and not a constant.
        std::string pattern = (fs::temp_directory_path() / "talvor-applet-bench-XXXXXX").string();
        dir = ::mkdtemp(pattern.data());
        const platform::Secret password(kPassword);
        platform::keystore::Pkcs12KeyStore file;
        file.load(nullptr);
        file.setKeyEntry("bench", keys.privateKey, &password, {cert});
        {
            // The inner block closes the stream, so the whole store is on disk before the older
            // signer is given its path.
            std::ofstream out(dir / "bench.p12", std::ios::binary);
            file.storeTo(out, &password);
        }
        platform::PropertiesTable properties;
        properties.setProperty(std::string(JCESigner::KEY_STORE_TYPE), "PKCS12");
        properties.setProperty(std::string(JCESigner::JCE_PROVIDER_TYPE), "BC");
        properties.setProperty(std::string(JCESigner::KEY_STORE_FILE_PATH), (dir / "bench.p12").string());
        // Matches setKeyEntry and storeTo above, which both use the one password.
        properties.setProperty(std::string(JCESigner::USE_SAME_PASSWORD_FOR_KEYS), "true");
        older.setProperties(properties);
        older.setCryptAlg("SHA256WITHRSA");
        // Comes last, once the properties and the algorithm are set and the file they point to
        // exists.
        older.initialize(kPassword);
    }
    ~Fixture() {
        std::error_code ec;
        // The overload with an error code reports failure without throwing, which a destructor
        // must not do.
        fs::remove_all(dir, ec);
    }
};

// Built on the first call and then shared, so key generation happens once per process; the
// directory is removed when the static is destroyed at exit.
Fixture& fixture() {
    static Fixture f;
    return f;
}

Bytes contentOf(std::int64_t size) { return Bytes(static_cast<std::size_t>(size), 0x5A); }

// The content is made before the loop, so only the signing call is timed for each iteration.
void BM_OlderSign(benchmark::State& state) {
    const Bytes data = contentOf(state.range(0));
    for (auto _ : state)
        benchmark::DoNotOptimize(fixture().older.signAndGenerateCMSPackage(data, "bench", std::nullopt, false, false));
}
// UseRealTime adds "/real_time" to the reported name, and 1 << 20 appears there as 1048576; main
// looks the results up by exactly these names.
BENCHMARK(BM_OlderSign)->Arg(1024)->Arg(1 << 20)->UseRealTime();

void BM_CadesSign(benchmark::State& state) {
    const Bytes data = contentOf(state.range(0));
    for (auto _ : state) benchmark::DoNotOptimize(fixture().cades->sign(data));
}
BENCHMARK(BM_CadesSign)->Arg(1024)->Arg(1 << 20)->UseRealTime();

void BM_CmsSign(benchmark::State& state) {
    auto& f = fixture();
    const Bytes data = contentOf(state.range(0));
    // A memory BIO is used up by reading, so each iteration needs a new one. Encoding the result
    // is timed too, because a finished package is bytes and not a structure in memory.
    for (auto _ : state) {
        platform::ossl::BioPtr in(BIO_new_mem_buf(data.data(), static_cast<int>(data.size())));
        // CMS_BINARY keeps the content from being converted as text, and without CMS_DETACHED the
        // content is embedded in the result.
        std::unique_ptr<CMS_ContentInfo, platform::CDeleter<CMS_ContentInfo_free>> cms(
            CMS_sign(f.certificate.get(), f.keys.privateKey->native(), nullptr, in.get(), CMS_BINARY | CMS_CADES));
        benchmark::DoNotOptimize(platform::ossl::encode(cms.get(), i2d_CMS_ContentInfo));
    }
}
BENCHMARK(BM_CmsSign)->Arg(1024)->Arg(1 << 20)->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
    // Takes the library's own flags out of argv, so it has to run before the benchmarks do.
    benchmark::Initialize(&argc, argv);
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    // The sizes are text because they form part of the run names, for instance
    // "BM_OlderSign/1024/real_time". A run left out by a filter has no entry, and printRatio then
    // prints nothing for it.
    for (const std::string size : {"1024", "1048576"}) {
        const std::string label = size == "1024" ? "1 KiB" : "1 MiB";
        // A value above 1 means the first signer named is the slower: 3 ms against 2 ms prints
        // 1.5.
        reporter.printRatio("BM_OlderSign/" + size + "/real_time", "BM_CadesSign/" + size + "/real_time",
                            "older-signer sign / CAdES signer sign, " + label);
        reporter.printRatio("BM_OlderSign/" + size + "/real_time", "BM_CmsSign/" + size + "/real_time",
                            "older-signer sign / CMS_sign(CMS_CADES), " + label);
        reporter.printRatio("BM_CadesSign/" + size + "/real_time", "BM_CmsSign/" + size + "/real_time",
                            "CAdES signer sign / CMS_sign(CMS_CADES), " + label);
    }
    benchmark::Shutdown();
    return 0;
}
