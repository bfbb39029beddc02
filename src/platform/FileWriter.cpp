/*
 * Writes a whole byte sequence to a path or a stream and reports failures as IoError. For a path,
 * the kind of file found there decides the route: a regular or absent file is replaced through a
 * temporary file that is filled, synced and then renamed over it, so a reader sees the old content
 * or the new, not a part. Devices and pipes are written in place, and folders and dangling links
 * are refused. A link to a regular file is resolved first, so the link itself survives.
 */
#include "platform/FileWriter.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <exception>
#include <string>

#include "platform/IoError.hpp"
#include "platform/Narrow.hpp"
#include "platform/PrivateFiles.hpp"
#include "platform/Random.hpp"
#include "platform/codec/Hex.hpp"

namespace platform {

namespace {

namespace fs = std::filesystem;

// Room for the suffix within the system's 255-byte name limit.
constexpr std::size_t MAX_BASE_NAME = 200;
constexpr int CREATE_ATTEMPTS = 16;

[[noreturn]] void fail(const fs::path& target, const std::string& reason) {
    throw IoError("cannot write " + target.string() + ": " + reason);
}

[[noreturn]] void failErrno(const fs::path& target, int error) { fail(target, std::strerror(error)); }

// A write may take fewer bytes than asked, so the span shrinks by what was taken until it is
// empty; empty input writes nothing. A return of 0 would loop forever and is reported as EIO.
void writeAll(int fd, std::span<const std::uint8_t> bytes, const fs::path& target) {
    while (!bytes.empty()) {
        const ssize_t n = ::write(fd, bytes.data(), bytes.size());
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) failErrno(target, n < 0 ? errno : EIO);
        bytes = bytes.subspan(static_cast<std::size_t>(n));
    }
}

// A device or pipe the caller named: written as it stands.
void writeInPlace(const fs::path& target, std::span<const std::uint8_t> bytes) {
    UniqueFd fd(::open(target.c_str(), O_WRONLY | O_NOCTTY | O_CLOEXEC));
    if (!fd) failErrno(target, errno);
    struct stat st {};
    if (::fstat(fd.get(), &st) != 0) failErrno(target, errno);
    // The path may have been exchanged between the caller's stat and this open, so the kind is
    // checked again on the descriptor itself.
    if (S_ISREG(st.st_mode) || S_ISDIR(st.st_mode)) fail(target, "changed while opened");
    writeAll(fd.get(), bytes, target);
    // release() comes first so that the destructor does not close the number a second time. On
    // Linux the descriptor is gone even after EINTR, hence no retry.
    if (::close(fd.release()) != 0 && errno != EINTR) failErrno(target, errno);
}

// The new file beside `target`, created exclusively: an existing name (a
// file, a planted link) is never opened, another name is drawn.
UniqueFd createBeside(const fs::path& target, mode_t mode, fs::path& created) {
    const fs::path folder = target.has_parent_path() ? target.parent_path() : fs::path(".");
    const std::string base = target.filename().string().substr(0, MAX_BASE_NAME);
    for (int attempt = 0; attempt < CREATE_ATTEMPTS; ++attempt) {
        // The longest name is 200 + 1 + 16 + 4 = 221 bytes: base, dot, eight random bytes in hex,
        // ".tmp".
        created = folder / (base + "." + hex::encode(random::bytes(8)) + ".tmp");
        const int fd = ::open(created.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, mode);
        if (fd >= 0) return UniqueFd(fd);
        if (errno != EEXIST) failErrno(target, errno);
    }
    fail(target, "no free name for a temporary file beside it");
}

void replace(const fs::path& target, std::span<const std::uint8_t> bytes, FileAccess access,
             const struct stat* existing) {
    const mode_t mode = access == FileAccess::Private ? 0600 : 0666;
    fs::path temporary;
    UniqueFd fd = createBeside(target, mode, temporary);
    try {
        // The permissions a user gave the file stay; a key's file is 0600 whatever it was.
        if (access == FileAccess::Private) {
            if (::fchmod(fd.get(), 0600) != 0) failErrno(target, errno);
        } else if (existing != nullptr) {
            // The umask narrows the mode given to open, fchmod does not: an old 0664 under umask
            // 022 is created as 0644 and set back to 0664 here. A new file that is not Private
            // keeps 0666 less the umask.
            if (::fchmod(fd.get(), existing->st_mode & 0777) != 0) failErrno(target, errno);
        }
        writeAll(fd.get(), bytes, target);
        // The content must reach the disk before the rename, or a crash could leave the target's
        // name on an incomplete file.
        if (::fsync(fd.get()) != 0) failErrno(target, errno);
        if (::close(fd.release()) != 0 && errno != EINTR) failErrno(target, errno);
        if (::rename(temporary.c_str(), target.c_str()) != 0) failErrno(target, errno);
    } catch (...) {
        fd.reset();
        ::unlink(temporary.c_str());
        throw;
    }
    // The new name on disk too; a folder that cannot be synced leaves the file in place all the same.
    const fs::path folder = target.has_parent_path() ? target.parent_path() : fs::path(".");
    if (UniqueFd dir(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC)); dir) ::fsync(dir.get());
}

}  // namespace

void writeFile(const fs::path& target, std::span<const std::uint8_t> bytes, FileAccess access) {
    struct stat st {};
    if (::lstat(target.c_str(), &st) != 0) {
        if (errno != ENOENT) failErrno(target, errno);
        replace(target, bytes, access, nullptr);
        return;
    }
    if (S_ISREG(st.st_mode)) {
        replace(target, bytes, access, &st);
        return;
    }
    if (S_ISLNK(st.st_mode)) {
        if (::stat(target.c_str(), &st) != 0) fail(target, "a link to nothing");  // never created through it
        if (S_ISREG(st.st_mode)) {
            std::error_code ec;
            const fs::path resolved = fs::canonical(target, ec);
            if (ec) fail(target, ec.message());
            // The stat above refilled st from the link's target, so that file's permissions are
            // the ones carried over.
            replace(resolved, bytes, access, &st);
            return;
        }
    }
    // For a link, st describes what it leads to by now, so a link to a folder is refused here as
    // well.
    if (S_ISDIR(st.st_mode)) fail(target, "a folder");
    writeInPlace(target, bytes);
}

void writeStream(std::ostream& out, std::span<const std::uint8_t> bytes, std::string_view what) {
    const auto size = narrow<std::streamsize>(bytes.size(), what);
    try {
        out.write(reinterpret_cast<const char*>(bytes.data()), size);
        out.flush();
    } catch (...) {
        throw IoError("cannot write " + std::string(what), std::current_exception());
    }
    // A stream reports failure by exception or only by its state flags, depending on its exception
    // mask; this catches the second way.
    if (!out) throw IoError("cannot write " + std::string(what));
}

void writeStream(std::ostream& out, std::string_view text, std::string_view what) {
    writeStream(out, std::span(reinterpret_cast<const std::uint8_t*>(text.data()), text.size()), what);
}

}  // namespace platform
