#pragma once
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <vector>

#include "platform/PrivateFiles.hpp"

namespace platform {

// Wakes a waiting thread when something lands in watched folders or files
// (inotify), or when another thread interrupts the wait. Every wait is also
// bounded by its time-out, so a watch that could not be set, or an event
// that came before the watch, only costs the caller one time-out: polling
// stays the fallback. One waiting thread at a time.
//
// Made once and kept: closing an inotify instance that holds watches waits
// for a kernel grace period (milliseconds), while removing and adding
// watches is cheap. So a waiter arms the watch before it looks, and disarms
// it when it is done, instead of making a new one.
class FileWatch {
public:
    FileWatch();
    FileWatch(const FileWatch&) = delete;
    FileWatch& operator=(const FileWatch&) = delete;

    // A file renamed into the folder (how files are published there; a file
    // still being written wakes nobody). Watched from the next arm() on.
    void watchFolder(const std::filesystem::path& folder);
    // The file closed by a process that had it open for writing (its holder
    // let go of it, or ended).
    void watchFile(const std::filesystem::path& file);
    // Stops watching everything and forgets the paths.
    void unwatchAll() noexcept;

    // Sets every watch afresh by its path (a folder made anew since is
    // watched again) and drops the events queued so far: look after arming.
    void arm() noexcept;
    // Removes the watches, keeping the paths for the next arm(): nothing
    // queues up meanwhile.
    void disarm() noexcept;

    // Returns when an event has come (all pending ones are taken), the wait
    // was interrupted, or `timeout` has passed; true unless it timed out.
    bool wait(std::chrono::milliseconds timeout);
    // Ends the current or the next wait early; safe from any thread.
    void interrupt() noexcept;

private:
    struct Target {
        std::filesystem::path path;
        std::uint32_t mask;
        int wd = -1;
    };
    void add(Target& target) noexcept;
    void drain() noexcept;

    std::vector<Target> targets_;
    UniqueFd inotify_;
    UniqueFd wakeup_;  // eventfd
};

}  // namespace platform
