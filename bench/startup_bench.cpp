// Spawn to first reply: a browser starts a host for every one-shot message,
// so this is what each one costs. The floor is a C program that opens the
// same NSS database and answers the same frame.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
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

// A HOME whose NSS database holds an A1 person certificate with its key.
struct Fixture {
    Fixture() {
        const fs::path db = folder / "home" / ".pki" / "nssdb";
        fs::create_directories(db);
        fs::create_directories(folder / "run");
        fs::permissions(folder / "run", fs::perms::owner_all, fs::perm_options::replace);
        const std::string pki = (folder / "pki").string();
        shell("bash '" TALVOR_SOURCE_DIR "/tests/fixtures/make-icp-pki.sh' '" + pki + "' >/dev/null");
        shell("certutil -N -d 'sql:" + db.string() + "' --empty-password");
        shell("pk12util -i '" + pki + "/person-a1.p12' -d 'sql:" + db.string() + "' -W 123456 -K '' >/dev/null");
    }
    static void shell(const std::string& command) {
        if (std::system(command.c_str()) != 0) throw std::runtime_error("failed: " + command);
    }
    testenv::TempDir folder;
};

Fixture& fixture() {
    static Fixture f;
    return f;
}

HostProcess::Options optionsFor(const fs::path& program) {
    Fixture& f = fixture();
    HostProcess::Options o;
    o.program = program;
    o.env = {{"HOME", (f.folder / "home").string()}, {"XDG_RUNTIME_DIR", (f.folder / "run").string()}};
    o.unsetEnv = {"DISPLAY", "TALVOR_FORCE_PKCS11"};
    return o;
}

// Milliseconds from spawn to the first reply; the exit is not part of it.
double startToFirstReply(const HostProcess::Options& o) {
    const auto start = std::chrono::steady_clock::now();
    HostProcess host(o);
    host.send(VERSION);
    if (host.receive() != R"({"success":true,"version":"1.3.5"})") throw std::runtime_error("no version reply");
    const std::chrono::duration<double, std::milli> took = std::chrono::steady_clock::now() - start;
    host.closeInput();
    host.wait();
    return took.count();
}

std::vector<double> hostTimes, floorTimes;

// The host and the floor take turns, so a change in the machine's load
// reaches both alike.
void BM_StartToFirstReply(benchmark::State& state) {
    const auto host = optionsFor(fs::path(TALVOR_BINARY_DIR) / "talvor-host");
    const auto floor = optionsFor(TALVOR_STARTUP_FLOOR);
    for (auto _ : state) {
        const double h = startToFirstReply(host), f = startToFirstReply(floor);
        hostTimes.push_back(h);
        floorTimes.push_back(f);
        state.SetIterationTime((h + f) / 1e3);
    }
}
BENCHMARK(BM_StartToFirstReply)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(300);

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    const double host = median(hostTimes), floor = median(floorTimes);
    if (host > 0 && floor > 0)
        std::printf("spawn to first version reply, median: host %.2f ms, floor %.2f ms; host start-up / floor: %.2f\n",
                    host, floor, host / floor);
    benchmark::Shutdown();
    return 0;
}
