#pragma once
#include <chrono>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <sys/types.h>
#include <vector>

namespace testenv {

// A program (by default the host) run as a child with pipes on its standard
// input, output and error, spoken to in length-framed messages. The child is
// killed and reaped when the object goes.
class HostProcess {
public:
    struct Options {
        std::filesystem::path program;                 // default: <build>/talvor-host
        std::vector<std::string> args;                 // after argv[0]
        std::map<std::string, std::string> env;        // set over the test's own environment
        std::vector<std::string> unsetEnv;             // removed from it
        std::optional<std::filesystem::path> workDir;  // default: the test's
    };

    explicit HostProcess(Options options);
    ~HostProcess();
    HostProcess(const HostProcess&) = delete;
    HostProcess& operator=(const HostProcess&) = delete;

    pid_t pid() const { return pid_; }

    // Raw bytes to the child's standard input.
    void write(std::string_view bytes);
    // One framed message (4-byte little-endian length, then the text).
    void send(std::string_view text);
    void closeInput();

    // The next framed message from the child's standard output; absent when
    // the output ends or nothing complete arrives in time.
    std::optional<std::string> receive(std::chrono::milliseconds timeout = std::chrono::seconds(20));
    // Everything on standard output not yet taken as frames.
    const std::string& pendingOutput() const { return out_; }

    // The exit status (128 + n for signal n); absent on time-out.
    std::optional<int> wait(std::chrono::milliseconds timeout = std::chrono::seconds(20));
    // The child's peak resident memory so far in KiB (VmHWM), while it runs.
    std::optional<long> memoryPeakKb() const;
    // Whether the child's standard output has ended.
    bool outputEnded() const { return out_fd_ < 0; }
    void kill(int signal);

    // What the child wrote to standard error so far.
    std::string errorOutput();

private:
    void pump(int timeoutMs);

    pid_t pid_ = -1;
    int in_ = -1, out_fd_ = -1, err_ = -1;
    std::string out_, errText_;
    std::optional<int> status_;
};

}  // namespace testenv
