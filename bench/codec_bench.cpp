#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

#include "platform/codec/Base64.hpp"
#include "platform/codec/Hex.hpp"

namespace {

std::vector<std::uint8_t> payload(std::size_t n) {
    std::vector<std::uint8_t> out(n);
    for (std::size_t i = 0; i < n; ++i) out[i] = static_cast<std::uint8_t>(i * 131 + 7);
    return out;
}

void Base64Encode(benchmark::State& state) {
    const auto in = payload(static_cast<std::size_t>(state.range(0)));
    const auto layout = static_cast<platform::base64::Layout>(state.range(1));
    for (auto _ : state) benchmark::DoNotOptimize(platform::base64::encode(in, layout));
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * state.range(0));
}
BENCHMARK(Base64Encode)->ArgsProduct({{256, 1 << 20}, {0, 1, 2}});

void Base64DecodeMime(benchmark::State& state) {
    const auto text = platform::base64::encode(payload(static_cast<std::size_t>(state.range(0))),
                                               platform::base64::Layout::Mime);
    for (auto _ : state) benchmark::DoNotOptimize(platform::base64::decode(text));
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * static_cast<std::int64_t>(text.size()));
}
BENCHMARK(Base64DecodeMime)->Arg(256)->Arg(1 << 20);

void HexRoundTrip(benchmark::State& state) {
    const auto in = payload(static_cast<std::size_t>(state.range(0)));
    for (auto _ : state) benchmark::DoNotOptimize(platform::hex::decode(platform::hex::encode(in)));
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * state.range(0));
}
BENCHMARK(HexRoundTrip)->Arg(64)->Arg(1 << 20);

}  // namespace

BENCHMARK_MAIN();
