// A version request through a secondary host, handed to the primary in the
// request folder, against the same request sent to the primary directly
// (the floor), and the takeover: how soon a secondary answers its next
// request once its primary is told to end. The polls keep their standard
// pause: only the wake-ups make these short.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <csignal>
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

// The hosts of one folder share its lock and exchange.
std::unique_ptr<HostProcess> start(const testenv::TempDir& folder, const std::string& name) {
    fs::create_directories(folder / name);
    HostProcess::Options o;
    o.env = {{"XDG_RUNTIME_DIR", folder.path().string()}, {"HOME", folder.path().string()}};
    o.args = {"-Dtalvor-dir=" + (folder / name).string()};
    return std::make_unique<HostProcess>(o);
}

void roundTrip(HostProcess& host) {
    host.send(VERSION);
    if (!host.receive()) throw std::runtime_error("no reply from the host");
}

// Started in turn, so that the first is the primary; each has answered once.
struct Hosts {
    Hosts() {
        primary = start(folder, "primary");
        roundTrip(*primary);  // in its loop, serving the request folder
        secondary = start(folder, "secondary");
        roundTrip(*secondary);
    }
    testenv::TempDir folder;
    std::unique_ptr<HostProcess> primary, secondary;
};

Hosts& hosts() {
    static Hosts h;
    return h;
}

std::map<std::string, std::vector<double>> samples;  // milliseconds

void measure(benchmark::State& state, HostProcess& host, const std::string& name) {
    std::vector<double>& times = samples[name];
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        roundTrip(host);
        const std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
        state.SetIterationTime(took.count());
        times.push_back(took.count() * 1e3);
    }
}

void BM_VersionDirect(benchmark::State& state) { measure(state, *hosts().primary, "direct"); }
BENCHMARK(BM_VersionDirect)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(1000);

void BM_VersionForwarded(benchmark::State& state) { measure(state, *hosts().secondary, "forwarded"); }
BENCHMARK(BM_VersionForwarded)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(1000);

// From the primary's end (a SIGTERM, or its input closed) to the secondary's
// reply to the request it sends at that moment; a fresh secondary then
// stands by for the next round.
void takeover(benchmark::State& state, bool signal, const std::string& name) {
    std::vector<double>& times = samples[name];
    const testenv::TempDir folder;
    auto primary = start(folder, "first");
    roundTrip(*primary);
    int round = 0;
    for (auto _ : state) {
        auto secondary = start(folder, std::to_string(round++));
        roundTrip(*secondary);
        const auto begin = std::chrono::steady_clock::now();
        if (signal) {
            primary->kill(SIGTERM);
        } else {
            primary->closeInput();
        }
        roundTrip(*secondary);
        const std::chrono::duration<double> took = std::chrono::steady_clock::now() - begin;
        state.SetIterationTime(took.count());
        times.push_back(took.count() * 1e3);
        primary->wait();
        primary = std::move(secondary);
    }
}

void BM_TakeoverAfterSigterm(benchmark::State& state) { takeover(state, true, "sigterm"); }
BENCHMARK(BM_TakeoverAfterSigterm)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(30);

void BM_TakeoverAfterInputClosed(benchmark::State& state) { takeover(state, false, "closed"); }
BENCHMARK(BM_TakeoverAfterInputClosed)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(30);

double percentile(std::vector<double> v, double p) {
    if (v.empty()) return 0;
    std::sort(v.begin(), v.end());
    return v[std::min(v.size() - 1, static_cast<std::size_t>(p * static_cast<double>(v.size())))];
}

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    const auto& direct = samples["direct"];
    const auto& forwarded = samples["forwarded"];
    if (!direct.empty() && !forwarded.empty())
        std::printf("version round trip over %zu requests: forwarded median %.3f ms, p99 %.3f ms; direct median "
                    "%.3f ms, p99 %.3f ms; forwarded / direct (medians): %.2f\n",
                    forwarded.size(), median(forwarded), percentile(forwarded, 0.99), median(direct),
                    percentile(direct, 0.99), median(forwarded) / median(direct));
    for (const char* name : {"sigterm", "closed"}) {
        const auto& t = samples[name];
        if (!t.empty())
            std::printf("takeover after the primary's %s: median %.2f ms, max %.2f ms over %zu rounds\n",
                        std::string(name) == "sigterm" ? "SIGTERM" : "input closed", median(t),
                        *std::max_element(t.begin(), t.end()), t.size());
    }
    benchmark::Shutdown();
    return 0;
}
