#pragma once
#include <chrono>
#include <filesystem>

#include "platform/PrivateFiles.hpp"

namespace platform {

// Wakes a waiting thread when something lands in watched folders or files
// (inotify), or when another thread interrupts the wait. Every wait is also
// bounded by its time-out, so a watch that could not be set, or an event
// that came before the watch, only costs the caller one time-out: polling
// stays the fallback. One waiting thread at a time.
class FileWatch {
public:
    FileWatch();
    FileWatch(const FileWatch&) = delete;
    FileWatch& operator=(const FileWatch&) = delete;

    // A file renamed into the folder (how files are published there; a file
    // still being written wakes nobody).
    void watchFolder(const std::filesystem::path& folder) noexcept;
    // The file closed by a process that had it open for writing (its holder
    // let go of it, or ended).
    void watchFile(const std::filesystem::path& file) noexcept;

    // Returns when an event has come (all pending ones are taken), the wait
    // was interrupted, or `timeout` has passed; true unless it timed out.
    bool wait(std::chrono::milliseconds timeout);
    // Ends the current or the next wait early; safe from any thread.
    void interrupt() noexcept;

private:
    UniqueFd inotify_;
    UniqueFd wakeup_;  // eventfd
};

}  // namespace platform
