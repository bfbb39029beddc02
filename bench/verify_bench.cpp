// Path validation by the PKIX verifier and by checkCertificateCA, each
// against the raw OpenSSL calls doing the same work: X509_verify_cert on a
// store built beforehand, and the same with the bundle parsed on every call.
#include <benchmark/benchmark.h>

#include <openssl/err.h>
#include <openssl/pem.h>
#include <openssl/x509_vfy.h>

#include "RatioReporter.hpp"
#include "digitalsignatures/cert/impl/PKIXCertificateVerifier.hpp"
#include "digitalsignatures/util/CertificateUtil.hpp"
#include "platform/CertPath.hpp"
#include "platform/Log.hpp"
#include "platform/Resources.hpp"
#include "support/IcpPki.hpp"
#include "support/TestEnv.hpp"

using digitalsignatures::util::CertificateUtil;
using platform::X509CertificatePtr;
namespace ossl = platform::ossl;

namespace {

// Inputs shared by every benchmark here: a leaf, the two certificates above it, and the PEM text
// of the CA bundle. Reading and parsing them happens in the member initialisers, so a fixture that
// cannot be loaded fails before any loop is timed.
struct Setup {
    X509CertificatePtr leaf = platform::X509Certificate::fromDer(testenv::icpDer("qa-person"));
    X509CertificatePtr ca = fromFixture("pessoa");
    X509CertificatePtr root = fromFixture("root");
    std::string bundle = *platform::Resources::text(CertificateUtil::ALL_CAS_WITH_QA);

    static X509CertificatePtr fromFixture(const std::string& name) {
        return platform::X509Certificate::fromPem(
            testenv::readFile(testenv::testHierarchyDir() / (name + ".pem")));
    }
};

// Built on the first call and kept until exit. Each benchmark calls it ahead of its loop, so the
// loading never counts in a measured time.
const Setup& setup() {
    static const Setup s;
    return s;
}

// The store can be shared between calls, but a context serves one verification, so each call makes
// its own and that cost is part of the baseline. No untrusted certificates are passed: every
// issuer has to come from the store.
bool rawVerify(X509_STORE* store, X509* leaf) {
    ossl::X509StoreCtxPtr ctx(X509_STORE_CTX_new());
    X509_STORE_CTX_init(ctx.get(), store, leaf, nullptr);
    // PARTIAL_CHAIN lets the path end at a store certificate that is not self-signed;
    // CHECK_SS_SIGNATURE also checks a self-signed root's own signature, which OpenSSL skips by
    // default.
    X509_STORE_CTX_set_flags(ctx.get(), X509_V_FLAG_PARTIAL_CHAIN | X509_V_FLAG_CHECK_SS_SIGNATURE);
    return X509_verify_cert(ctx.get()) == 1;
}

ossl::X509StorePtr bundleStore(const std::string& pem) {
    ossl::X509StorePtr store(X509_STORE_new());
    // The BIO reads the caller's text in place without copying it, so `pem` must outlive it.
    ossl::BioPtr bio(BIO_new_mem_buf(pem.data(), static_cast<int>(pem.size())));
    while (X509* x = PEM_read_bio_X509(bio.get(), nullptr, nullptr, nullptr)) {
        X509_STORE_add_cert(store.get(), x);
        // The store holds its own reference, so this releases only the one the reader returned.
        X509_free(x);
    }
    // Running out of PEM blocks is what ends the loop, and it leaves an error in OpenSSL's
    // thread-wide queue that a later call could mistake for its own.
    ERR_clear_error();
    return store;
}

void BM_PkixVerifier(benchmark::State& state) {
    const Setup& s = setup();
    // Ordered from the leaf up to the root.
    const std::vector<X509CertificatePtr> chain{s.leaf, s.ca, s.root};
    const digitalsignatures::cert::impl::PKIXCertificateVerifier pkix;
    for (auto _ : state) benchmark::DoNotOptimize(pkix.verify(chain));
}
BENCHMARK(BM_PkixVerifier)->Unit(benchmark::kMicrosecond)->UseRealTime();

void BM_RawVerifyPrebuiltStore(benchmark::State& state) {
    const Setup& s = setup();
    // Holds the same two issuers as the chain given to the PKIX verifier, and is filled before
    // timing starts.
    ossl::X509StorePtr store(X509_STORE_new());
    X509_STORE_add_cert(store.get(), s.ca->native());
    X509_STORE_add_cert(store.get(), s.root->native());
    for (auto _ : state) benchmark::DoNotOptimize(rawVerify(store.get(), s.leaf->native()));
}
BENCHMARK(BM_RawVerifyPrebuiltStore)->Unit(benchmark::kMicrosecond)->UseRealTime();

void BM_CheckCertificateCA(benchmark::State& state) {
    const Setup& s = setup();
    platform::log::setSink([](std::string_view) {});
    CertificateUtil::checkCertificateCA(s.leaf, true);  // the bundle is parsed here, once
    for (auto _ : state) benchmark::DoNotOptimize(CertificateUtil::checkCertificateCA(s.leaf, true));
    // The silent sink would otherwise stay in place for the benchmarks that run afterwards.
    platform::log::setSink({});
}
BENCHMARK(BM_CheckCertificateCA)->Unit(benchmark::kMicrosecond)->UseRealTime();

void BM_RawVerifyBundleStore(benchmark::State& state) {
    const Setup& s = setup();
    // Parsed once outside the loop, matching the warmed-up state of checkCertificateCA.
    const auto store = bundleStore(s.bundle);
    for (auto _ : state) benchmark::DoNotOptimize(rawVerify(store.get(), s.leaf->native()));
}
BENCHMARK(BM_RawVerifyBundleStore)->Unit(benchmark::kMicrosecond)->UseRealTime();

// What checkCertificateCA costs when its trust store is built on each call.
void BM_ParseBundleAndValidate(benchmark::State& state) {
    const Setup& s = setup();
    for (auto _ : state) {
        // Fetched again on each pass instead of using `s.bundle`, so the resource lookup is timed
        // along with the parsing.
        const auto text = platform::Resources::text(CertificateUtil::ALL_CAS_WITH_QA);
        const platform::TrustAnchors anchors(platform::X509Certificate::allFromPem(*text));
        benchmark::DoNotOptimize(platform::validatePkix(s.leaf, anchors));
    }
}
BENCHMARK(BM_ParseBundleAndValidate)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_RawParseBundleAndVerify(benchmark::State& state) {
    const Setup& s = setup();
    for (auto _ : state) {
        // Freed at the end of each pass, so tearing the store down is timed too.
        const auto store = bundleStore(s.bundle);
        benchmark::DoNotOptimize(rawVerify(store.get(), s.leaf->native()));
    }
}
BENCHMARK(BM_RawParseBundleAndVerify)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    // UseRealTime adds the "/real_time" suffix to the reported names; these strings must follow
    // any change to a benchmark's name or registration.
    reporter.printRatio("BM_PkixVerifier/real_time", "BM_RawVerifyPrebuiltStore/real_time",
                        "PKIX verifier over a three-certificate chain / X509_verify_cert on a prebuilt store");
    reporter.printRatio("BM_CheckCertificateCA/real_time", "BM_RawVerifyBundleStore/real_time",
                        "checkCertificateCA, bundle parsed once / X509_verify_cert on the prebuilt bundle store");
    reporter.printRatio("BM_ParseBundleAndValidate/real_time", "BM_RawParseBundleAndVerify/real_time",
                        "bundle parsed on every call and validated / PEM_read_bio_X509 into a store + verify");
    benchmark::Shutdown();
    return 0;
}
