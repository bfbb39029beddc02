/*
 * Runs a program as a child and talks to it over three pipes. The constructor spawns it; write and
 * send feed its input, while pump is the one place that reads its output and error, moving bytes
 * into out_ and errText_. receive, wait and errorOutput all drive pump, so output gathered by one
 * stays available to the others. Once wait has stored status_ the child is reaped, and from then
 * on pid_ must not be used for signals or /proc.
 */
#include "support/HostProcess.hpp"

#include <cerrno>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <fstream>
#include <poll.h>
#include <spawn.h>
#include <stdexcept>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

#include "support/TestEnv.hpp"

extern char** environ;

namespace testenv {

namespace {

void closeFd(int& fd) {
    if (fd >= 0) ::close(fd);
    fd = -1;
}

}  // namespace

HostProcess::HostProcess(Options options) {
    if (options.program.empty()) options.program = binaryDir() / "talvor-host";

    std::map<std::string, std::string> env;
    for (char** e = environ; *e; ++e) {
        std::string kv = *e;
        auto eq = kv.find('=');
        if (eq != std::string::npos) env[kv.substr(0, eq)] = kv.substr(eq + 1);
    }
    // Removal comes before setting, so a name listed in both unsetEnv and env ends up set.
    for (const auto& name : options.unsetEnv) env.erase(name);
    for (const auto& [k, v] : options.env) env[k] = v;
    std::vector<std::string> envText;
    for (const auto& [k, v] : env) envText.push_back(k + "=" + v);
    std::vector<char*> envp;
    // Pointers are taken only after envText is complete, since growing the vector could move the
    // strings they point into.
    for (auto& s : envText) envp.push_back(s.data());
    envp.push_back(nullptr);

    std::vector<std::string> argText{options.program.string()};
    argText.insert(argText.end(), options.args.begin(), options.args.end());
    std::vector<char*> argv;
    for (auto& s : argText) argv.push_back(s.data());
    argv.push_back(nullptr);

    int inPipe[2], outPipe[2], errPipe[2];
    // Without close-on-exec the child would inherit the write end of its own input and would never
    // see it end after closeInput. The copies dup2 puts on 0, 1 and 2 do not carry the flag.
    if (::pipe2(inPipe, O_CLOEXEC) != 0 || ::pipe2(outPipe, O_CLOEXEC) != 0 || ::pipe2(errPipe, O_CLOEXEC) != 0)
        throw std::runtime_error("pipe failed");

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, inPipe[0], 0);
    posix_spawn_file_actions_adddup2(&actions, outPipe[1], 1);
    posix_spawn_file_actions_adddup2(&actions, errPipe[1], 2);
    if (options.workDir) posix_spawn_file_actions_addchdir_np(&actions, options.workDir->c_str());
    // The child starts with the default signal dispositions and mask.
    posix_spawnattr_t attr;
    posix_spawnattr_init(&attr);
    sigset_t none, all;
    sigemptyset(&none);
    sigfillset(&all);
    posix_spawnattr_setsigmask(&attr, &none);
    posix_spawnattr_setsigdefault(&attr, &all);
    posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);
    int rc = ::posix_spawn(&pid_, argv[0], &actions, &attr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attr);
    ::close(inPipe[0]);
    ::close(outPipe[1]);
    ::close(errPipe[1]);
    in_ = inPipe[1];
    out_fd_ = outPipe[0];
    err_ = errPipe[0];
    // posix_spawn returns the error number. The destructor does not run when the constructor
    // throws, so the pipe ends are closed here.
    if (rc != 0) {
        closeFd(in_);
        closeFd(out_fd_);
        closeFd(err_);
        throw std::runtime_error("cannot start " + options.program.string() + ": " + std::strerror(rc));
    }
}

HostProcess::~HostProcess() {
    closeFd(in_);
    if (!status_ && pid_ > 0) {
        ::kill(pid_, SIGKILL);
        int raw = 0;
        ::waitpid(pid_, &raw, 0);
    }
    closeFd(out_fd_);
    closeFd(err_);
}

void HostProcess::write(std::string_view bytes) {
    if (in_ < 0) throw std::runtime_error("input already closed");
    while (!bytes.empty()) {
        ssize_t n = ::write(in_, bytes.data(), bytes.size());
        if (n < 0) {
            if (errno == EINTR) continue;
            throw std::runtime_error(std::string("write to child failed: ") + std::strerror(errno));
        }
        bytes.remove_prefix(static_cast<std::size_t>(n));
    }
}

void HostProcess::send(std::string_view text) {
    auto n = static_cast<std::uint32_t>(text.size());
    // Shifting fixes the byte order whatever the machine's: 300 bytes of text give the prefix 2C
    // 01 00 00.
    std::string framed{static_cast<char>(n & 0xFF), static_cast<char>((n >> 8) & 0xFF),
                       static_cast<char>((n >> 16) & 0xFF), static_cast<char>((n >> 24) & 0xFF)};
    framed += text;
    write(framed);
}

void HostProcess::closeInput() { closeFd(in_); }

void HostProcess::pump(int timeoutMs) {
    pollfd fds[2] = {{out_fd_, POLLIN, 0}, {err_, POLLIN, 0}};
    if (::poll(fds, 2, timeoutMs) <= 0) return;
    char buf[65536];
    for (int i = 0; i < 2; ++i) {
        // poll skips negative descriptors, so a stream already ended is left alone. A hang-up
        // still needs a read: bytes may remain, and only a read of 0 marks the end.
        if (fds[i].fd < 0 || !(fds[i].revents & (POLLIN | POLLHUP | POLLERR))) continue;
        ssize_t n = ::read(fds[i].fd, buf, sizeof buf);
        if (n > 0) {
            (i == 0 ? out_ : errText_).append(buf, static_cast<std::size_t>(n));
        } else if (n == 0) {
            closeFd(i == 0 ? out_fd_ : err_);
        }
    }
}

std::optional<std::string> HostProcess::receive(std::chrono::milliseconds timeout) {
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    for (;;) {
        // Buffered frames are looked at before the deadline, so one that is already complete is
        // returned even with a zero time-out. A prefix of 2C 01 00 00 means waiting for 304 bytes
        // in all; an incomplete frame stays in out_ for a later call.
        if (out_.size() >= 4) {
            std::uint32_t n = std::uint32_t(static_cast<unsigned char>(out_[0])) |
                              std::uint32_t(static_cast<unsigned char>(out_[1])) << 8 |
                              std::uint32_t(static_cast<unsigned char>(out_[2])) << 16 |
                              std::uint32_t(static_cast<unsigned char>(out_[3])) << 24;
            if (out_.size() >= 4 + std::size_t{n}) {
                std::string text = out_.substr(4, n);
                out_.erase(0, 4 + std::size_t{n});
                return text;
            }
        }
        auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        if (out_fd_ < 0 || left.count() <= 0) return std::nullopt;
        pump(static_cast<int>(left.count()));
    }
}

std::optional<int> HostProcess::wait(std::chrono::milliseconds timeout) {
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    while (!status_) {
        int raw = 0;
        pid_t r = ::waitpid(pid_, &raw, WNOHANG);
        if (r == pid_) {
            // Death by SIGKILL, signal 9, gives 137.
            status_ = WIFEXITED(raw) ? WEXITSTATUS(raw) : 128 + WTERMSIG(raw);
            break;
        }
        if (std::chrono::steady_clock::now() >= deadline) return std::nullopt;
        // Keep the pipes drained so the child never blocks on them.
        if (out_fd_ >= 0 || err_ >= 0) {
            pump(20);
        } else {
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
    }
    return status_;
}

std::optional<long> HostProcess::memoryPeakKb() const {
    if (status_) return std::nullopt;
    // Not the rusage of wait(): exec carries the spawning process's peak over.
    std::ifstream status("/proc/" + std::to_string(pid_) + "/status");
    // A line such as "VmHWM: 5120 kB" gives 5120, as stol skips the leading blanks and stops at
    // the unit.
    for (std::string line; std::getline(status, line);)
        if (line.starts_with("VmHWM:")) return std::stol(line.substr(6));
    return std::nullopt;
}

void HostProcess::kill(int signal) {
    // A reaped child's number may already belong to another process.
    if (!status_) ::kill(pid_, signal);
}

std::string HostProcess::errorOutput() {
    while (err_ >= 0) {
        pollfd p{err_, POLLIN, 0};
        // pump does not report whether it read anything, so poll is asked first; the loop takes
        // what has arrived and does not wait for more.
        if (::poll(&p, 1, 0) <= 0) break;
        pump(0);
    }
    return errText_;
}

}  // namespace testenv
