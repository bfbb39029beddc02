// The host's per-request path: the log line, reading a frame's text, and the
// dispatcher's fixed replies.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <memory>

#include "digitalsignatures/extension/CacheManager.hpp"
#include "digitalsignatures/extension/TalvorHostExtension.hpp"
#include "digitalsignatures/extension/Utils.hpp"
#include "platform/SystemProperties.hpp"
#include "platform/keystore/memory/MemoryKeyStore.hpp"

using digitalsignatures::extension::TalvorHostExtension;
using digitalsignatures::extension::Utils;

namespace {

struct LogFolder {
    LogFolder() {
        std::string pattern = (std::filesystem::temp_directory_path() / "talvor-bench-XXXXXX").string();
        path = ::mkdtemp(pattern.data());
        ::setenv("XDG_RUNTIME_DIR", path.c_str(), 1);
        platform::SystemProperties::set("talvor-dir", path.string());
        Utils::setUp();
    }
    ~LogFolder() {
        std::error_code ec;
        std::filesystem::remove_all(path, ec);
    }
    std::filesystem::path path;
};

LogFolder& folder() {
    static LogFolder f;
    return f;
}

void BM_LogLine(benchmark::State& state) {
    folder();
    for (auto _ : state) Utils::log("Waiting to read message from STDIN...");
}
BENCHMARK(BM_LogLine);

// range(1): 1 for text with accented letters, 0 for ASCII only.
void BM_DecodeUtf8(benchmark::State& state) {
    const std::string piece = state.range(1) ? "{\"x\":\"inacess\xC3\x83\xC2\xADvel\"}" : "{\"contentBase64\":\"QUJD\"}";
    std::string text;
    while (text.size() < static_cast<std::size_t>(state.range(0))) text += piece;
    for (auto _ : state) benchmark::DoNotOptimize(Utils::decodeUtf8(text));
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * static_cast<std::int64_t>(text.size()));
}
BENCHMARK(BM_DecodeUtf8)->Args({1 << 20, 0})->Args({1 << 20, 1});

void BM_DispatchVersion(benchmark::State& state) {
    folder();
    digitalsignatures::extension::CacheManager caches;
    TalvorHostExtension host({caches, {}}, "Linux", [](std::string_view) {
        return std::make_unique<platform::keystore::memory::MemoryKeyStore>();
    });
    for (auto _ : state) benchmark::DoNotOptimize(TalvorHostExtension::process(host, R"({"operation":"version"})"));
}
BENCHMARK(BM_DispatchVersion);

}  // namespace

BENCHMARK_MAIN();
