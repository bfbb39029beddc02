// Reading an embedded signature policy, against its floor: the resource
// lookup, OpenSSL walking every element of the same bytes and decoding the
// same trust-point certificates (d2i_X509). The factory parses each file
// once per process; a load after that copies the kept tree, measured
// against the same floor. Prints the ratios at the end.
#include <benchmark/benchmark.h>

#include <openssl/asn1.h>
#include <openssl/err.h>
#include <openssl/x509.h>

#include "RatioReporter.hpp"
#include "digitalsignatures/sign/policy/PolicyFactory.hpp"
#include "platform/Resources.hpp"

using digitalsignatures::sign::SignaturePolicy;
using digitalsignatures::sign::policy::PolicyFactory;

namespace {

constexpr auto kPolicy = PolicyFactory::Policies::AD_RT_CADES_2_3;

// Every element's header, depth first, as OpenSSL reads them; the offsets
// of the SEQUENCEs that decode whole as certificates go to `certificates`.
long walk(const unsigned char* base, const unsigned char* p, long length, std::vector<std::ptrdiff_t>* certificates) {
    // Counts the elements of this level and of those below it; malformed input gives -1. For the
    // bytes 30 06 02 01 05 02 01 07 the SEQUENCE counts 1 and its two INTEGERs 2, so the result is
    // 3.
    long elements = 0;
    const unsigned char* end = p + length;
    while (p < end) {
        long size = 0;
        int tag = 0, cls = 0;
        const unsigned char* start = p;
        // Moves p past the header and sets size to the content length, so p + size - start is the
        // whole element: 2 + 6 = 8 bytes for the SEQUENCE in that example.
        const int flags = ASN1_get_object(&p, &size, &tag, &cls, end - p);
        if (flags & 0x80) return -1;
        ++elements;
        bool certificate = false;
        if (certificates != nullptr && tag == V_ASN1_SEQUENCE && cls == V_ASN1_UNIVERSAL) {
            // d2i_X509 advances the pointer it is given, so it works on q and leaves p at the
            // content. It must stop exactly at the element's end for the SEQUENCE to count as a
            // certificate.
            const unsigned char* q = start;
            X509* x = d2i_X509(nullptr, &q, p + size - start);
            certificate = x != nullptr && q == p + size;
            X509_free(x);
            // An offset, not a pointer, because the benchmark looks the bytes up again. base is
            // passed down unchanged, so offsets count from the start of the file at any depth.
            if (certificate) certificates->push_back(start - base);
        }
        // A certificate just collected is not entered. With a null list none is recognised, so the
        // timed walk goes through the certificates' elements too.
        if ((flags & V_ASN1_CONSTRUCTED) && !certificate) {
            const long inner = walk(base, p, size, certificates);
            if (inner < 0) return -1;
            elements += inner;
        }
        p += size;
        if (p <= start) return -1;
    }
    return elements;
}

struct Floor {
    std::string file = PolicyFactory::getFile(kPolicy);
    std::vector<std::ptrdiff_t> certificates;

    Floor() {
        const auto bytes = platform::Resources::find(file);
        walk(bytes->data(), bytes->data(), static_cast<long>(bytes->size()), &certificates);
        // SEQUENCEs that are not certificates leave decoding errors in the thread's OpenSSL queue;
        // they are dropped before the timed work.
        ERR_clear_error();
    }
};

const Floor& floorOf() {
    // Built on the first call, which the benchmark makes before its timed loop.
    static const Floor f;
    return f;
}

void BM_ParsePolicy(benchmark::State& state) {
    const std::string file = PolicyFactory::getFile(kPolicy);
    for (auto _ : state) {
        const auto bytes = platform::Resources::find(file);
        SignaturePolicy policy;
        // Bypasses the factory, so each pass parses again into a new policy.
        policy.parse(*platform::der::readFirst(*bytes));
        benchmark::DoNotOptimize(policy);
    }
}
BENCHMARK(BM_ParsePolicy)->UseRealTime();

void BM_LoadPolicy(benchmark::State& state) {
    const auto& factory = PolicyFactory::getInstance();
    for (auto _ : state) benchmark::DoNotOptimize(factory.loadPolicy(kPolicy));
}
BENCHMARK(BM_LoadPolicy)->UseRealTime();

void BM_LookupWalkAndDecodeCertificates(benchmark::State& state) {
    const Floor& f = floorOf();
    state.counters["certificates"] = static_cast<double>(f.certificates.size());
    for (auto _ : state) {
        const auto bytes = platform::Resources::find(f.file);
        benchmark::DoNotOptimize(walk(bytes->data(), bytes->data(), static_cast<long>(bytes->size()), nullptr));
        for (const std::ptrdiff_t offset : f.certificates) {
            const unsigned char* p = bytes->data() + offset;
            // The limit is what is left of the file, not the certificate's size; d2i_X509 reads
            // one element and stops.
            X509* x = d2i_X509(nullptr, &p, static_cast<long>(bytes->size()) - offset);
            benchmark::DoNotOptimize(x);
            X509_free(x);
        }
    }
}
BENCHMARK(BM_LookupWalkAndDecodeCertificates)->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    // UseRealTime adds /real_time to the registered names, so the names looked up here need it.
    reporter.printRatio("BM_ParsePolicy/real_time", "BM_LookupWalkAndDecodeCertificates/real_time",
                        "parse-policy / (resource lookup + DER walk + d2i_X509 of its certificates)");
    reporter.printRatio("BM_LoadPolicy/real_time", "BM_LookupWalkAndDecodeCertificates/real_time",
                        "load-policy (parsed once, then copied) / the same floor");
    benchmark::Shutdown();
    return 0;
}
