// Reading key stores: a PKCS#12 file and its key through the library's
// store against OpenSSL's PKCS12_parse, and a JKS load against a PKCS#12
// load of the same entries.
#include <benchmark/benchmark.h>

#include <openssl/pkcs12.h>

#include <sstream>

#include "RatioReporter.hpp"
#include "digitalsignatures/cert/CertificateBuilderRequest.hpp"
#include "digitalsignatures/cert/impl/BouncyCastleCertificateBuilder.hpp"
#include "digitalsignatures/store/JCAStore.hpp"
#include "digitalsignatures/store/PasswordAlias.hpp"
#include "platform/keystore/jks/JksKeyStore.hpp"
#include "platform/keystore/pkcs12/Pkcs12KeyStore.hpp"

using namespace digitalsignatures;
namespace ossl = platform::ossl;

namespace {

// Measures how long key stores take to open, using one generated key and certificate written once
// as PKCS#12 and once as JKS. The first pair reads the PKCS#12 bytes and fetches the private key,
// through JCAStore and through PKCS12_parse. The second pair runs the same load template over the
// two platform store classes, without fetching a key. Everything works from byte strings in
// memory, so no disk access is timed, and main prints one ratio per pair.
constexpr const char* kPassword = "bench-senha";

// The order of the members matters: both strings are produced by write(), which reads holder, so
// holder must be initialised first.
struct Setup {
    cert::PrivateKeyHolder holder = cert::impl::BouncyCastleCertificateBuilder::getInstance().build(
        cert::CertificateBuilderRequest("Bench", "Bench")
            .withKeySize(2048)
            .withSignType(sign::SignatureType::SHA256_RSA));
    std::string pkcs12 = write(store::KeyStoreType::PKCS12);
    std::string jks = write(store::KeyStoreType::JKS);

    // Stores the key and its chain under the alias "bench" and returns the serialised bytes. The
    // same password protects the entry and the store, which lets the benchmarks open both with
    // kPassword.
    std::string write(store::KeyStoreType type) const {
        store::JCAStore s(type);
        s.add(std::make_shared<store::PrivateKeyEntry>(std::make_shared<store::PasswordAlias>("bench", kPassword),
                                                       holder.getPrivateKey(), holder.getChain()));
        std::ostringstream out;
        s.write(&out, kPassword);
        return out.str();
    }
};

const Setup& setup() {
    static const Setup s;
    return s;
}

void BM_Pkcs12ReadAndKey(benchmark::State& state) {
    const Setup& s = setup();
    const auto alias = std::make_shared<store::PasswordAlias>("bench", kPassword);
    for (auto _ : state) {
        // Store and stream are new in each pass, so a pass covers parsing the whole file as well
        // as getting the key out.
        store::JCAStore st(store::KeyStoreType::PKCS12);
        std::istringstream in(s.pkcs12);
        st.read(&in, kPassword);
        benchmark::DoNotOptimize(st.get(alias, store::StoreEntryType::PRIVATE_KEY));
    }
}
BENCHMARK(BM_Pkcs12ReadAndKey)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_RawPkcs12Parse(benchmark::State& state) {
    const Setup& s = setup();
    for (auto _ : state) {
        // d2i_PKCS12 moves the pointer it is given past the bytes it read, so p is set back to the
        // start of the data in each pass.
        const auto* p = reinterpret_cast<const unsigned char*>(s.pkcs12.data());
        ossl::Pkcs12Ptr p12(d2i_PKCS12(nullptr, &p, static_cast<long>(s.pkcs12.size())));
        EVP_PKEY* key = nullptr;
        X509* cert = nullptr;
        STACK_OF(X509)* ca = nullptr;
        // On success the key, certificate and extra certificates belong to the caller. On failure
        // they are left null, which the free calls below accept.
        if (PKCS12_parse(p12.get(), kPassword, &key, &cert, &ca) != 1) state.SkipWithError("PKCS12_parse failed");
        EVP_PKEY_free(key);
        X509_free(cert);
        sk_X509_pop_free(ca, X509_free);
    }
}
BENCHMARK(BM_RawPkcs12Parse)->Unit(benchmark::kMillisecond)->UseRealTime();

// Works for a store type that has a default constructor, loadFrom(stream, password pointer) and
// size(). The password object is made once, outside the timing.
template <typename Store>
void load(benchmark::State& state, const std::string& bytes) {
    const platform::Secret password(kPassword);
    for (auto _ : state) {
        Store st;
        std::istringstream in(bytes);
        st.loadFrom(in, &password);
        benchmark::DoNotOptimize(st.size());
    }
}

// setup() is evaluated as an argument, before load() enters its loop, so building the stores is
// not measured even when this benchmark runs first.
void BM_JksLoad(benchmark::State& state) { load<platform::keystore::JksKeyStore>(state, setup().jks); }
BENCHMARK(BM_JksLoad)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_Pkcs12Load(benchmark::State& state) { load<platform::keystore::Pkcs12KeyStore>(state, setup().pkcs12); }
BENCHMARK(BM_Pkcs12Load)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    // The names carry "/real_time" because the benchmarks are registered with UseRealTime.
    reporter.printRatio("BM_Pkcs12ReadAndKey/real_time", "BM_RawPkcs12Parse/real_time",
                        "PKCS#12 read + key through the store / PKCS12_parse");
    reporter.printRatio("BM_JksLoad/real_time", "BM_Pkcs12Load/real_time", "JKS load / PKCS#12 load");
    benchmark::Shutdown();
    return 0;
}
