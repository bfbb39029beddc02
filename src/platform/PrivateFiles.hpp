#pragma once
#include <filesystem>
#include <utility>

namespace platform {

// Owns one file descriptor; closes it on destruction.
class UniqueFd {
public:
    UniqueFd() = default;
    explicit UniqueFd(int fd) noexcept : fd_(fd) {}
    UniqueFd(const UniqueFd&) = delete;
    UniqueFd& operator=(const UniqueFd&) = delete;
    UniqueFd(UniqueFd&& o) noexcept : fd_(std::exchange(o.fd_, -1)) {}
    UniqueFd& operator=(UniqueFd&& o) noexcept {
        if (this != &o) reset(std::exchange(o.fd_, -1));
        return *this;
    }
    ~UniqueFd() { reset(); }

    int get() const noexcept { return fd_; }
    explicit operator bool() const noexcept { return fd_ >= 0; }
    int release() noexcept { return std::exchange(fd_, -1); }
    void reset(int fd = -1) noexcept;

private:
    int fd_ = -1;
};

// The host's "system temporary folder": private to the user. $XDG_RUNTIME_DIR
// when set, else <tmp>/talvor-<uid>. Created 0700; refused (throws
// platform::IoError) when it is a link, not a folder, not owned by the user
// or open to others.
std::filesystem::path privateTempDir();

// Creates `dir` 0700 when missing and checks it as privateTempDir() does.
void ensurePrivateDir(const std::filesystem::path& dir);

// open(2) with O_NOFOLLOW | O_CLOEXEC and mode 0600 for created files.
// Throws platform::IoError with the system's reason on failure.
UniqueFd openPrivate(const std::filesystem::path& path, int flags);

// True when `path` is a regular file (not a link) owned by this user.
bool isOwnRegularFile(const std::filesystem::path& path);

}  // namespace platform
