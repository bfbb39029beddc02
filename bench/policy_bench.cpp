// Loading an embedded signature policy, against its floor: the resource
// lookup and OpenSSL walking every element of the same bytes. Prints the
// ratio at the end.
#include <benchmark/benchmark.h>

#include <openssl/asn1.h>

#include "RatioReporter.hpp"
#include "digitalsignatures/sign/policy/PolicyFactory.hpp"
#include "platform/Resources.hpp"

using digitalsignatures::sign::policy::PolicyFactory;

namespace {

// Compares PolicyFactory::loadPolicy with a minimal pass over the same policy's bytes. The floor
// finds the resource by the file name the factory gives for kPolicy, then walk() visits the DER
// elements and counts them. The count is handed to DoNotOptimize, so the compiler cannot drop the
// work.
constexpr auto kPolicy = PolicyFactory::Policies::AD_RT_CADES_2_3;

// Every element's header, depth first, as OpenSSL reads them.
long walk(const unsigned char* p, long length) {
    // For the bytes 30 03 02 01 05 the count is 2: the sequence, then the integer found by the
    // recursive call. The result is -1 as soon as a header cannot be read.
    long elements = 0;
    const unsigned char* end = p + length;
    while (p < end) {
        long size = 0;
        int tag = 0, cls = 0;
        const unsigned char* start = p;
        const int flags = ASN1_get_object(&p, &size, &tag, &cls, end - p);
        if (flags & 0x80) return -1;
        ++elements;
        if (flags & V_ASN1_CONSTRUCTED) {
            const long inner = walk(p, size);
            if (inner < 0) return -1;
            elements += inner;
        }
        // The recursive call received a copy of p, so the content still has to be skipped here,
        // whether or not it was walked.
        p += size;
        if (p <= start) return -1;
    }
    return elements;
}

void BM_LoadPolicy(benchmark::State& state) {
    const auto& factory = PolicyFactory::getInstance();
    for (auto _ : state) benchmark::DoNotOptimize(factory.loadPolicy(kPolicy));
}
BENCHMARK(BM_LoadPolicy)->UseRealTime();

void BM_LookupAndDecodeWithOpenssl(benchmark::State& state) {
    // The file name is fetched once, so only the lookup and the walk are timed.
    const std::string file = PolicyFactory::getFile(kPolicy);
    for (auto _ : state) {
        const auto bytes = platform::Resources::find(file);
        benchmark::DoNotOptimize(walk(bytes->data(), static_cast<long>(bytes->size())));
    }
}
BENCHMARK(BM_LookupAndDecodeWithOpenssl)->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    reporter.printRatio("BM_LoadPolicy/real_time", "BM_LookupAndDecodeWithOpenssl/real_time",
                        "load-policy / (resource lookup + DER decode of the same bytes)");
    benchmark::Shutdown();
    return 0;
}
