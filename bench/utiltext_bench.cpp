#include <benchmark/benchmark.h>

#include <cstdint>
#include <string>
#include <vector>

#include "digitalsignatures/io/FileExtensionFilter.hpp"
#include "digitalsignatures/util/IOUtils.hpp"
#include "digitalsignatures/util/MimeUtils.hpp"
#include "digitalsignatures/util/StringUtils.hpp"
#include "platform/Regex.hpp"

namespace {

std::string text(std::size_t n) {
    std::string out;
    std::uint32_t x = 7;
    while (out.size() < n) {
        x = x * 1103515245 + 12345;
        out += "word" + std::to_string((x >> 16) % 1000) + (x % 5 == 0 ? "-" : " ");
    }
    return out;
}

void RegexCompile(benchmark::State& state) {
    for (auto _ : state) benchmark::DoNotOptimize(platform::Regex("\\.([pP][dD][fF]|[pP][77][sS])\\z"));
}
BENCHMARK(RegexCompile);

void RegexReplaceAll(benchmark::State& state) {
    const auto in = text(static_cast<std::size_t>(state.range(0)));
    const platform::Regex re("(\\w+)(\\d)-");
    for (auto _ : state) benchmark::DoNotOptimize(re.replaceAll(in, "$2$1+"));
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * state.range(0));
}
BENCHMARK(RegexReplaceAll)->Arg(1 << 10)->Arg(1 << 20);

void ExtensionFilterAccept(benchmark::State& state) {
    const digitalsignatures::io::FileExtensionFilter filter({"pdf", "p7s"});
    const std::filesystem::path folder = "/nonexistent-folder";
    for (auto _ : state) benchmark::DoNotOptimize(filter.accept(folder, "contract-2024-final.PDF"));
}
BENCHMARK(ExtensionFilterAccept);

void MimeLookups(benchmark::State& state) {
    using digitalsignatures::util::MimeUtils;
    for (auto _ : state) {
        benchmark::DoNotOptimize(MimeUtils::getMimeType("ice"));
        benchmark::DoNotOptimize(MimeUtils::getExtension("X-CONFERENCE/X-COOLTALK"));
    }
}
BENCHMARK(MimeLookups);

void GzipRoundTrip(benchmark::State& state) {
    const auto in = text(static_cast<std::size_t>(state.range(0)));
    const std::vector<std::uint8_t> bytes(in.begin(), in.end());
    using digitalsignatures::util::IOUtils;
    for (auto _ : state) benchmark::DoNotOptimize(IOUtils::gunzip(IOUtils::gzip(bytes)));
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * state.range(0));
}
BENCHMARK(GzipRoundTrip)->Arg(1 << 10)->Arg(1 << 20);

void RandomIdentifiers(benchmark::State& state) {
    for (auto _ : state) benchmark::DoNotOptimize(digitalsignatures::util::StringUtils::random(32));
}
BENCHMARK(RandomIdentifiers);

}  // namespace
BENCHMARK_MAIN();
