// The host's per-request path: the log line, reading a frame's text, and the
// dispatcher's fixed replies, each against the plain calls doing the same
// work (open-append-write of the line, a copy of the text, parsing the request
// and writing the reply with the JSON library). Prints the ratios at the end.
#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <unistd.h>

#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>

#include "RatioReporter.hpp"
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

// A timestamped line appended to a file of the same folder, as the log does.
void rawLogLine(const std::string& file, std::string_view message) {
    std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    char stamp[32];
    std::string line(stamp, std::strftime(stamp, sizeof stamp, "%Y/%m/%d %H:%M:%S", &local));
    line += ": ";
    line += message;
    line += "\r\n";
    const int fd = ::open(file.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0600);
    benchmark::DoNotOptimize(::write(fd, line.data(), line.size()));
    ::close(fd);
}

void BM_LogLine(benchmark::State& state) {
    folder();
    for (auto _ : state) Utils::log("Waiting to read message from STDIN...");
}
BENCHMARK(BM_LogLine);

void BM_RawLogLine(benchmark::State& state) {
    const std::string file = (folder().path / "raw.txt").string();
    for (auto _ : state) rawLogLine(file, "Waiting to read message from STDIN...");
}
BENCHMARK(BM_RawLogLine);

std::string frameText(bool accented) {
    const std::string piece = accented ? "{\"x\":\"inacess\xC3\x83\xC2\xADvel\"}" : "{\"contentBase64\":\"QUJD\"}";
    std::string text;
    while (text.size() < (1u << 20)) text += piece;
    return text;
}

// range(0): 1 for text with accented letters, 0 for ASCII only.
void BM_DecodeUtf8(benchmark::State& state) {
    const std::string text = frameText(state.range(0) != 0);
    for (auto _ : state) benchmark::DoNotOptimize(Utils::decodeUtf8(text));
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * static_cast<std::int64_t>(text.size()));
}
BENCHMARK(BM_DecodeUtf8)->Arg(0)->Arg(1);

// Valid text comes out unchanged: a copy is the least any reader does.
void BM_CopyText(benchmark::State& state) {
    const std::string text = frameText(state.range(0) != 0);
    for (auto _ : state) benchmark::DoNotOptimize(std::string(text));
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * static_cast<std::int64_t>(text.size()));
}
BENCHMARK(BM_CopyText)->Arg(0)->Arg(1);

void BM_DispatchVersion(benchmark::State& state) {
    folder();
    digitalsignatures::extension::CacheManager caches;
    TalvorHostExtension host({caches, {}}, "Linux", [](std::string_view) {
        return std::make_unique<platform::keystore::memory::MemoryKeyStore>();
    });
    for (auto _ : state) benchmark::DoNotOptimize(TalvorHostExtension::process(host, R"({"operation":"version"})"));
}
BENCHMARK(BM_DispatchVersion);

// The request parsed, the reply written and its log line appended.
void BM_RawVersionReply(benchmark::State& state) {
    const std::string file = (folder().path / "raw.txt").string();
    for (auto _ : state) {
        const auto request = nlohmann::ordered_json::parse(R"({"operation":"version"})");
        if (request.at("operation") != "version") state.SkipWithError("not parsed");
        std::string reply = nlohmann::ordered_json{{"success", true}, {"version", "1.3.5"}}.dump();
        rawLogLine(file, "Sending Version : " + std::to_string(reply.size()));
        benchmark::DoNotOptimize(reply);
    }
}
BENCHMARK(BM_RawVersionReply);

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    reporter.printRatio("BM_LogLine", "BM_RawLogLine", "host log line / open, append and close by hand");
    reporter.printRatio("BM_DecodeUtf8/0", "BM_CopyText/0", "reading 1 MB of ASCII frame text / copying it");
    reporter.printRatio("BM_DecodeUtf8/1", "BM_CopyText/1", "reading 1 MB of accented frame text / copying it");
    reporter.printRatio("BM_DispatchVersion", "BM_RawVersionReply",
                        "version request through the dispatcher / nlohmann parse, reply and log line by hand");
    benchmark::Shutdown();
    return 0;
}
