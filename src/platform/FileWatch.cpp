#include "platform/FileWatch.hpp"

#include <algorithm>
#include <array>
#include <cerrno>
#include <climits>
#include <cstdint>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/inotify.h>
#include <unistd.h>

namespace platform {

FileWatch::FileWatch()
    : inotify_(::inotify_init1(IN_NONBLOCK | IN_CLOEXEC)), wakeup_(::eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC)) {}

void FileWatch::add(Target& target) noexcept {
    if (!inotify_) return;
    const int wd = ::inotify_add_watch(inotify_.get(), target.path.c_str(), target.mask);
    // The path names another file now: the old one is of no more interest.
    if (target.wd >= 0 && wd != target.wd) ::inotify_rm_watch(inotify_.get(), target.wd);
    target.wd = wd;
}

void FileWatch::watchFolder(const std::filesystem::path& folder) {
    targets_.push_back(Target{folder, IN_MOVED_TO | IN_ONLYDIR});
}

void FileWatch::watchFile(const std::filesystem::path& file) {
    targets_.push_back(Target{file, IN_CLOSE_WRITE | IN_DONT_FOLLOW});
}

void FileWatch::unwatchAll() noexcept {
    disarm();
    targets_.clear();
}

void FileWatch::arm() noexcept {
    drain();
    // A path whose file is still the one watched keeps its watch.
    for (Target& target : targets_) add(target);
}

void FileWatch::disarm() noexcept {
    for (Target& target : targets_) {
        if (target.wd >= 0) ::inotify_rm_watch(inotify_.get(), target.wd);
        target.wd = -1;
    }
    drain();  // the removals' own events
}

void FileWatch::drain() noexcept {
    std::array<char, 4096> buffer;
    if (inotify_)
        while (::read(inotify_.get(), buffer.data(), buffer.size()) > 0) {
        }
}

bool FileWatch::wait(std::chrono::milliseconds timeout) {
    pollfd fds[2] = {{inotify_.get(), POLLIN, 0}, {wakeup_.get(), POLLIN, 0}};
    const auto ms = std::clamp<std::chrono::milliseconds::rep>(timeout.count(), 0, INT_MAX);
    const int ready = ::poll(fds, 2, static_cast<int>(ms));
    if (ready <= 0) return false;  // timed out, or a signal: the caller looks again either way
    std::array<char, 4096> buffer;
    for (const pollfd& fd : fds) {
        if (fd.fd >= 0 && (fd.revents & POLLIN))
            while (::read(fd.fd, buffer.data(), buffer.size()) > 0) {
            }
    }
    return true;
}

void FileWatch::interrupt() noexcept {
    const std::uint64_t one = 1;
    if (wakeup_ && ::write(wakeup_.get(), &one, sizeof one) < 0) {
        // Already pending: the wait ends anyway.
    }
}

}  // namespace platform
