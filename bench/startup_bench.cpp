// Spawn to first reply: a browser starts a host for every one-shot message,
// so this is what each one costs. The floor is a C program that opens the
// same NSS database and answers the same frame.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <stdexcept>
#include <string>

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

void startToFirstReply(benchmark::State& state, const fs::path& program) {
    Fixture& f = fixture();
    HostProcess::Options o;
    o.program = program;
    o.env = {{"HOME", (f.folder / "home").string()}, {"XDG_RUNTIME_DIR", (f.folder / "run").string()}};
    o.unsetEnv = {"DISPLAY", "TALVOR_FORCE_PKCS11"};
    for (auto _ : state) {
        auto host = std::make_unique<HostProcess>(o);
        host->send(VERSION);
        if (host->receive() != R"({"success":true,"version":"1.3.5"})") {
            state.SkipWithError("no version reply");
            return;
        }
        state.PauseTiming();  // the exit is not part of it
        host->closeInput();
        host->wait();
        host.reset();
        state.ResumeTiming();
    }
}

void BM_HostStartToFirstReply(benchmark::State& state) {
    startToFirstReply(state, fs::path(TALVOR_BINARY_DIR) / "talvor-host");
}
BENCHMARK(BM_HostStartToFirstReply)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2);

void BM_FloorStartToFirstReply(benchmark::State& state) { startToFirstReply(state, TALVOR_STARTUP_FLOOR); }
BENCHMARK(BM_FloorStartToFirstReply)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2);

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    reporter.printRatio("BM_HostStartToFirstReply/min_time:2.000/real_time",
                        "BM_FloorStartToFirstReply/min_time:2.000/real_time",
                        "host start-up / floor (spawn to first version reply)");
    benchmark::Shutdown();
    return 0;
}
