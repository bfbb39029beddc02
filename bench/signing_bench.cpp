// Sign requests through one running host against signing the same data
// directly with the same NSS key, and host start-up to its first reply.
// Makes its own test PKI and NSS database; prints the ratios at the end.
#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <iostream>
#include <map>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "RatioReporter.hpp"
#include "platform/X509Certificate.hpp"
#include "platform/codec/Base64.hpp"
#include "platform/keystore/nss/NssKeyStore.hpp"

// Handed to posix_spawn so that the child sees the HOME and XDG_RUNTIME_DIR the fixture has set.
extern char** environ;

namespace {

namespace fs = std::filesystem;

// A non-zero status throws, so the set-up stops at the first command that fails instead of
// measuring with half a database.
void shell(const std::string& command) {
    if (std::system(command.c_str()) != 0) throw std::runtime_error("failed: " + command);
}

// A throwaway HOME whose NSS database holds an A1 person certificate with its
// key, and a private runtime folder for the host's lock and log.
struct Fixture {
    Fixture() {
        // mkdtemp writes the final name over the six X characters, which is why the pattern is a
        // mutable string and not a literal.
        std::string pattern = (fs::temp_directory_path() / "talvor-sign-bench-XXXXXX").string();
        root = ::mkdtemp(pattern.data());
        home = root / "home";
        runtime = root / "run";
        fs::create_directories(home / ".pki" / "nssdb");
        fs::create_directory(runtime);
        // Replace sets the mode to exactly 0700, whatever the umask gave the new folder.
        fs::permissions(runtime, fs::perms::owner_all, fs::perm_options::replace);
        const std::string pki = (root / "pki").string();
        shell("bash '" TALVOR_SOURCE_DIR "/tests/fixtures/make-icp-pki.sh' '" + pki + "' >/dev/null");
        // The sql: prefix selects the SQLite form of the NSS database. certutil has to create it
        // before pk12util can import the key below.
        const std::string db = "sql:" + (home / ".pki" / "nssdb").string();
        shell("certutil -N -d '" + db + "' --empty-password");
        shell("pk12util -i '" + pki + "/person-a1.p12' -d '" + db + "' -W 123456 -K '' >/dev/null");
        // Kept in decimal because signRequest puts it into the JSON to name the certificate. The
        // two variables set after this change the whole process, so a Host or a key store must be
        // made after the fixture.
        serial = platform::X509Certificate::fromDer(readAll(fs::path(pki) / "person-a1.der"))
                     ->getSerialNumber()
                     .toDecimal();
        ::setenv("HOME", home.c_str(), 1);
        ::setenv("XDG_RUNTIME_DIR", runtime.c_str(), 1);
    }
    ~Fixture() {
        // The error_code form reports failure without throwing, which a destructor must not do.
        std::error_code ec;
        fs::remove_all(root, ec);
    }
    static std::vector<std::uint8_t> readAll(const fs::path& path) {
        std::vector<std::uint8_t> out(fs::file_size(path));
        int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
        // One read has to deliver the whole file; a short read counts as a failure, just like an
        // error. An empty file passes with 0 equal to 0.
        if (fd < 0 || ::read(fd, out.data(), out.size()) != static_cast<ssize_t>(out.size()))
            throw std::runtime_error("cannot read " + path.string());
        ::close(fd);
        return out;
    }

    fs::path root, home, runtime;
    std::string serial;
};

// Built on the first call, so the PKI scripts run once and the benches share the result. It is
// removed at process exit.
Fixture& fixture() {
    static Fixture f;
    return f;
}

// The host as a child on two pipes, spoken to in frames.
class Host {
public:
    Host() {
        int in[2], out[2];
        // Close-on-exec covers all four ends. The dup2 actions below give the child plain copies
        // on 0 and 1, so it does not inherit the write end of its own input, which would keep it
        // from ever seeing end of input.
        if (::pipe2(in, O_CLOEXEC) != 0 || ::pipe2(out, O_CLOEXEC) != 0) throw std::runtime_error("pipe");
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, in[0], 0);
        posix_spawn_file_actions_adddup2(&actions, out[1], 1);
        const std::string program = TALVOR_BINARY_DIR "/talvor-host";
        // posix_spawn wants non-const argument pointers but does not write through them, so the
        // cast is enough; program outlives the call.
        char* argv[] = {const_cast<char*>(program.c_str()), nullptr};
        if (posix_spawn(&pid_, program.c_str(), &actions, nullptr, argv, environ) != 0)
            throw std::runtime_error("cannot start " + program);
        // The child has its own copies by now. The parent closes the child's ends next, since
        // holding out[1] open would make a read wait forever after the host died instead of
        // reporting the end.
        posix_spawn_file_actions_destroy(&actions);
        ::close(in[0]);
        ::close(out[1]);
        in_ = in[1];
        out_ = out[0];
    }
    ~Host() {
        // The input is closed before the wait: end of input is what tells the host to leave, and
        // waiting first would block both sides.
        if (in_ >= 0) ::close(in_);
        int status = 0;
        ::waitpid(pid_, &status, 0);
        ::close(out_);
    }
    // A copy would close the same descriptors and wait for the same child a second time.
    Host(const Host&) = delete;
    Host& operator=(const Host&) = delete;

    // Sends one frame and blocks for one reply. A frame is a 4-byte length, low byte first, then
    // the text: a 300-byte request is 0x012C and starts with 2C 01 00 00.
    std::string ask(const std::string& request) {
        const auto n = static_cast<std::uint32_t>(request.size());
        std::string frame{static_cast<char>(n & 0xFF), static_cast<char>((n >> 8) & 0xFF),
                          static_cast<char>((n >> 16) & 0xFF), static_cast<char>(n >> 24)};
        frame += request;
        // A pipe may accept just part of a large frame, so the rest is offered again from where
        // the last write stopped.
        for (std::size_t at = 0; at < frame.size();) {
            ssize_t w = ::write(in_, frame.data() + at, frame.size() - at);
            if (w <= 0) throw std::runtime_error("host input closed");
            at += static_cast<std::size_t>(w);
        }
        unsigned char length[4];
        readExactly(length, 4);
        // The top byte is widened to unsigned before the shift, because a value of 128 or more
        // shifted by 24 would run into the sign bit of an int. The string is created at full size
        // and read into directly.
        std::string reply(length[0] | length[1] << 8 | length[2] << 16 | static_cast<std::uint32_t>(length[3]) << 24,
                          '\0');
        readExactly(reply.data(), reply.size());
        return reply;
    }

private:
    // Loops because a pipe hands over what is there, possibly less than asked. Zero means the host
    // closed its output and a negative value an error; both throw. A size of 0 returns without
    // reading.
    void readExactly(void* buffer, std::size_t size) {
        auto* p = static_cast<char*>(buffer);
        while (size != 0) {
            ssize_t r = ::read(out_, p, size);
            if (r <= 0) throw std::runtime_error("host output ended");
            p += r;
            size -= static_cast<std::size_t>(r);
        }
    }

    pid_t pid_ = -1;
    int in_ = -1, out_ = -1;
};

std::string content(std::size_t size) { return std::string(size, 'c'); }

// The serial goes in unescaped, which works because it is decimal digits. Base64 makes 4
// characters of every 3 bytes, so 1024 bytes of data travel as about 1368 and 16384 as about
// 21848.
std::string signRequest(const std::string& serial, const std::string& data) {
    return R"({"operation":"sign","serial":")" + serial + R"(","contentBase64":")" +
           platform::base64::encode(data, platform::base64::Layout::Standard) + R"(","id_operation":"b"})";
}

void BM_SignThroughHost(benchmark::State& state) {
    Fixture& f = fixture();
    Host host;
    const std::string request = signRequest(f.serial, content(static_cast<std::size_t>(state.range(0))));
    // This first request proves that the host can sign, and it takes the first-use costs out of
    // the timed loop. Without the check, a quick error reply would be timed as if it were a
    // signature.
    if (host.ask(request).find("\"success\":true") == std::string::npos) {
        state.SkipWithError("the host did not sign");
        return;
    }
    for (auto _ : state) benchmark::DoNotOptimize(host.ask(request));
}
BENCHMARK(BM_SignThroughHost)->Arg(1024)->Arg(16384)->Unit(benchmark::kMicrosecond)->UseRealTime();

void BM_SignDirect(benchmark::State& state) {
    // Called for its effect: load below gets no path, so HOME must already point to the fixture's
    // folder.
    fixture();
    platform::NssKeyStore store;
    store.load(nullptr);
    const auto key = store.getKey("person-a1", nullptr);
    if (!key) {
        state.SkipWithError("no key in the database");
        return;
    }
    const std::string data = content(static_cast<std::size_t>(state.range(0)));
    // A view on data without a copy, so data has to stay alive through the loop.
    const std::span<const std::uint8_t> bytes(reinterpret_cast<const std::uint8_t*>(data.data()), data.size());
    for (auto _ : state) benchmark::DoNotOptimize(key->sign(platform::SignatureScheme::SHA256_RSA, bytes));
}
BENCHMARK(BM_SignDirect)->Arg(1024)->Arg(16384)->Unit(benchmark::kMicrosecond)->UseRealTime();

void BM_HostStartToFirstReply(benchmark::State& state) {
    fixture();
    for (auto _ : state) {
        // Held by pointer so that the host can be ended at a chosen place, inside the pause; a
        // plain local would be destroyed with the clock running and its wait for the exit counted.
        auto host = std::make_unique<Host>();
        benchmark::DoNotOptimize(host->ask(R"({"operation":"version"})"));
        state.PauseTiming();  // the exit is not part of it
        host.reset();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_HostStartToFirstReply)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    // These sizes repeat the Arg values of the two sign benches, since they are part of the
    // reported names, as in "BM_SignDirect/16384/real_time".
    for (const char* size : {"1024", "16384"})
        reporter.printRatio(std::string("BM_SignThroughHost/") + size + "/real_time",
                            std::string("BM_SignDirect/") + size + "/real_time",
                            std::string("sign of ") + size + " bytes, through the host / directly with the NSS key");
    // Shows how many signatures one start is worth: a start of 40 ms against a request of 2 ms
    // would give 20.
    reporter.printRatio("BM_HostStartToFirstReply/real_time", "BM_SignThroughHost/1024/real_time",
                        "host start-up to first reply / one 1024-byte sign request on a running host");
    benchmark::Shutdown();
    return 0;
}
