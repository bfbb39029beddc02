/*
 * Creates and checks folders and opens files that other users of the machine must not reach.
 * privateTempDir() picks a folder and passes it through ensurePrivateDir(); failures are thrown as
 * IoError, while isOwnRegularFile() simply answers false.
 */
#include "platform/PrivateFiles.hpp"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/IoError.hpp"

namespace platform {

void UniqueFd::reset(int fd) noexcept {
    if (fd_ >= 0) ::close(fd_);
    fd_ = fd;
}

namespace {

[[noreturn]] void fail(const std::string& what, const std::filesystem::path& path, int err) {
    throw IoError(what + " " + path.string() + ": " + std::strerror(err));
}

}  // namespace

void ensurePrivateDir(const std::filesystem::path& dir) {
    // An existing entry is accepted here because the checks below apply to it just as to a new
    // folder.
    if (::mkdir(dir.c_str(), 0700) != 0 && errno != EEXIST) fail("cannot create", dir, errno);
    struct stat st{};
    // lstat looks at the entry itself; stat would follow a link and report its target.
    if (::lstat(dir.c_str(), &st) != 0) fail("cannot inspect", dir, errno);
    if (S_ISLNK(st.st_mode) || !S_ISDIR(st.st_mode)) throw IoError("not a private folder: " + dir.string());
    if (st.st_uid != ::geteuid()) throw IoError("folder not owned by this user: " + dir.string());
    // Any group or other bit refuses the folder: 0750 & 077 leaves 050, 0700 leaves 0.
    if ((st.st_mode & 077) != 0) throw IoError("folder open to other users: " + dir.string());
}

std::filesystem::path privateTempDir() {
    // An unset, empty or relative value falls through to the temporary folder, but an absolute one
    // that fails the check throws.
    if (const char* runtime = std::getenv("XDG_RUNTIME_DIR"); runtime && *runtime == '/') {
        std::filesystem::path dir(runtime);
        ensurePrivateDir(dir);
        return dir;
    }
    std::error_code ec;
    std::filesystem::path base = std::filesystem::temp_directory_path(ec);
    if (ec) base = "/tmp";
    std::filesystem::path dir = base / ("talvor-" + std::to_string(::geteuid()));
    ensurePrivateDir(dir);
    return dir;
}

UniqueFd openPrivate(const std::filesystem::path& path, int flags) {
    int fd = ::open(path.c_str(), flags | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0) fail("cannot open", path, errno);
    return UniqueFd(fd);
}

bool isOwnRegularFile(const std::filesystem::path& path) {
    struct stat st{};
    return ::lstat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) && st.st_uid == ::geteuid();
}

}  // namespace platform
