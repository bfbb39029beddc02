// Number and date text: each call builds its formatter anew, so these show
// the per-call cost of pattern compilation plus the work itself.
#include <benchmark/benchmark.h>

#include "digitalsignatures/util/DateUtils.hpp"
#include "digitalsignatures/util/NumberUtils.hpp"

namespace {

using digitalsignatures::util::DateUtils;
using digitalsignatures::util::NumberUtils;

void formatShortDouble(benchmark::State& state) {
    for (auto _ : state) benchmark::DoNotOptimize(NumberUtils::format(1234.5));
}
BENCHMARK(formatShortDouble);

// Needs the exact binary expansion to round.
void formatRoundedDouble(benchmark::State& state) {
    for (auto _ : state) benchmark::DoNotOptimize(NumberUtils::format(0.615));
}
BENCHMARK(formatRoundedDouble);

void formatLong(benchmark::State& state) {
    for (auto _ : state) benchmark::DoNotOptimize(NumberUtils::format(std::int64_t{123456789}));
}
BENCHMARK(formatLong);

void parseNumber(benchmark::State& state) {
    for (auto _ : state) benchmark::DoNotOptimize(NumberUtils::parse("1,234.56", "###,##0.00"));
}
BENCHMARK(parseNumber);

void formatDate(benchmark::State& state) {
    const platform::DateValue d{std::chrono::milliseconds(1584288309007)};
    for (auto _ : state) benchmark::DoNotOptimize(DateUtils::format(d, "dd/MM/yyyy HH:mm:ss"));
}
BENCHMARK(formatDate);

void parseDate(benchmark::State& state) {
    for (auto _ : state) benchmark::DoNotOptimize(DateUtils::parse("15/03/2020 13:05:09", "dd/MM/yyyy HH:mm:ss"));
}
BENCHMARK(parseDate);

void diffDays(benchmark::State& state) {
    const platform::DateValue a{std::chrono::milliseconds(0)}, b{std::chrono::milliseconds(1584288309007)};
    for (auto _ : state) benchmark::DoNotOptimize(DateUtils::diffDays(a, b));
}
BENCHMARK(diffDays);

}  // namespace

BENCHMARK_MAIN();
