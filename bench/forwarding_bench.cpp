// A version request through a secondary host, handed to the primary in the
// request folder, against the same request sent to the primary directly.
// The polls keep their standard pause: only the wake-up on arrival makes a
// forwarded round trip short.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <map>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "Median.hpp"
#include "RatioReporter.hpp"
#include "support/HostProcess.hpp"
#include "support/TestEnv.hpp"

namespace {

namespace fs = std::filesystem;
using testenv::HostProcess;

const std::string VERSION = R"({"operation":"version"})";

struct Hosts {
    Hosts() {
        primary = start("primary");
        roundTrip(*primary);  // in its loop, serving the request folder
        secondary = start("secondary");
        roundTrip(*secondary);
    }
    std::unique_ptr<HostProcess> start(const std::string& name) {
        fs::create_directories(folder / name);
        HostProcess::Options o;
        o.env = {{"XDG_RUNTIME_DIR", folder.path().string()}, {"HOME", folder.path().string()}};
        o.args = {"-Dtalvor-dir=" + (folder / name).string()};
        return std::make_unique<HostProcess>(o);
    }
    static void roundTrip(HostProcess& host) {
        host.send(VERSION);
        if (!host.receive()) throw std::runtime_error("no reply from the host");
    }
    testenv::TempDir folder;
    std::unique_ptr<HostProcess> primary, secondary;
};

Hosts& hosts() {
    static Hosts h;
    return h;
}

std::map<std::string, std::vector<double>> samples;  // milliseconds per round trip

void measure(benchmark::State& state, HostProcess& host, const std::string& name) {
    std::vector<double>& times = samples[name];
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        Hosts::roundTrip(host);
        const std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
        state.SetIterationTime(took.count());
        times.push_back(took.count() * 1e3);
    }
}

void BM_VersionDirect(benchmark::State& state) { measure(state, *hosts().primary, "direct"); }
BENCHMARK(BM_VersionDirect)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(200);

void BM_VersionForwarded(benchmark::State& state) { measure(state, *hosts().secondary, "forwarded"); }
BENCHMARK(BM_VersionForwarded)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(200);

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    const double direct = median(samples["direct"]), forwarded = median(samples["forwarded"]);
    if (direct > 0 && forwarded > 0)
        std::printf("version round trip median: forwarded %.3f ms, direct %.3f ms; forwarded / direct: %.2f\n",
                    forwarded, direct, forwarded / direct);
    benchmark::Shutdown();
    return 0;
}
