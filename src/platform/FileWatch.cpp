/*
 * Lets a thread sleep in poll on two descriptors, inotify for file events and an eventfd for
 * interrupts. Both are non-blocking, so wait can read them until empty without hanging. An
 * interrupt stays in the eventfd's counter until a wait reads it, so one sent before the wait
 * still ends it.
 */
#include "platform/FileWatch.hpp"

#include <algorithm>
#include <array>
#include <climits>
#include <cerrno>
#include <cstdint>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/inotify.h>
#include <unistd.h>

namespace platform {

FileWatch::FileWatch()
    : inotify_(::inotify_init1(IN_NONBLOCK | IN_CLOEXEC)), wakeup_(::eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC)) {}

void FileWatch::watchFolder(const std::filesystem::path& folder) noexcept {
    if (inotify_) ::inotify_add_watch(inotify_.get(), folder.c_str(), IN_MOVED_TO | IN_ONLYDIR);
}

void FileWatch::watchFile(const std::filesystem::path& file) noexcept {
    if (inotify_) ::inotify_add_watch(inotify_.get(), file.c_str(), IN_CLOSE_WRITE | IN_DONT_FOLLOW);
}

bool FileWatch::wait(std::chrono::milliseconds timeout) {
    pollfd fds[2] = {{inotify_.get(), POLLIN, 0}, {wakeup_.get(), POLLIN, 0}};
    // poll takes a negative time-out as forever, so -5 becomes 0 here.
    const auto ms = std::clamp<std::chrono::milliseconds::rep>(timeout.count(), 0, INT_MAX);
    const int ready = ::poll(fds, 2, static_cast<int>(ms));
    if (ready <= 0) return false;  // timed out, or a signal: the caller looks again either way
    std::array<char, 4096> drain;
    for (const pollfd& fd : fds) {
        // Left unread, an event would make the next poll return at once.
        if (fd.fd >= 0 && (fd.revents & POLLIN))
            while (::read(fd.fd, drain.data(), drain.size()) > 0) {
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
