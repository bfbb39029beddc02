// The module scan of the machine's library folders: the walk, and the check
// of every candidate (read without loading).
#include <benchmark/benchmark.h>

#include "digitalsignatures/extension/pkcs11/PKCS11DllScanner.hpp"

using digitalsignatures::extension::pkcs11::PKCS11DllScanner;

static void BM_ListCandidates(benchmark::State& state) {
    std::size_t found = 0;
    for (auto _ : state) found = PKCS11DllScanner::listDllPaths().size();
    state.counters["candidates"] = static_cast<double>(found);
}
BENCHMARK(BM_ListCandidates)->Unit(benchmark::kMillisecond);

static void BM_CheckCandidates(benchmark::State& state) {
    const auto candidates = PKCS11DllScanner::listDllPaths();
    std::size_t accepted = 0;
    for (auto _ : state) accepted = PKCS11DllScanner::filterDllPaths(candidates).size();
    state.counters["candidates"] = static_cast<double>(candidates.size());
    state.counters["modules"] = static_cast<double>(accepted);
}
BENCHMARK(BM_CheckCandidates)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
