/*
 * Chooses a Firefox profile folder from a profile list file. The path is checked first, then the
 * file is parsed into profile records, and each record that has a folder is probed for signs of a
 * running browser. Nothing is cached, so each call reads the disk again, and the answer is a
 * snapshot that can be outdated once Firefox starts or stops.
 */
#include "digitalsignatures/applet/ClientKeyStoreUtils.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <fstream>
#include <stdexcept>
#include <system_error>

#include "platform/Ascii.hpp"
#include "platform/IoError.hpp"
#include "platform/Log.hpp"

namespace fs = std::filesystem;

namespace digitalsignatures::applet::ClientKeyStoreUtils {
namespace {

// Only the opening is compared, so "[Profile0]" and "[profile12]" both match while "[General]"
// does not.
bool isSectionHeader(std::string_view trimmed) { return platform::ascii::startsWithIgnoreCase(trimmed, "[profile"); }

// The value after `key` when the trimmed line begins with it (any case).
std::optional<std::string> valueOf(std::string_view line, std::string_view key) {
    // The key includes its "=", so "Name=Work" gives "Work", and "Name=" gives an empty string
    // rather than an absent value.
    if (!platform::ascii::startsWithIgnoreCase(line, key)) return std::nullopt;
    return std::string(line.substr(key.size()));
}

// True when another process holds a POSIX lock on the file, as Firefox does
// on ".parentlock" while it runs (the file itself stays after it exits).
bool heldByAnotherProcess(const fs::path& file) {
    // O_NONBLOCK keeps the open from hanging on a FIFO, and O_NOFOLLOW makes it fail on a symbolic
    // link. A file that cannot be opened counts as not held.
    const int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
    if (fd < 0) return false;
    struct flock probe {};
    // A write lock conflicts with read and write locks alike, so probing for one detects either.
    // The zero start and length cover the whole file.
    probe.l_type = F_WRLCK;
    probe.l_whence = SEEK_SET;
    // F_GETLK places no lock: it sets l_type to F_UNLCK when nothing conflicts, and otherwise
    // describes the conflicting lock.
    const bool held = ::fcntl(fd, F_GETLK, &probe) == 0 && probe.l_type != F_UNLCK;
    ::close(fd);
    return held;
}

std::vector<FirefoxProfile> parse(std::istream& in, const fs::path& folder) {
    std::vector<FirefoxProfile> profiles;
    std::string raw;
    bool inHeader = false;  // the line just read opens a profile section
    for (;;) {
        if (!inHeader) {
            while (std::getline(in, raw) && !isSectionHeader(platform::ascii::trim(raw))) {
            }
            // getline fails only when it has nothing left to read, so a last line without a
            // newline is still examined before this ends the loop.
            if (!in) break;
        }
        inHeader = false;
        FirefoxProfile profile;
        while (std::getline(in, raw)) {
            const std::string_view line = platform::ascii::trim(raw);
            if (auto v = valueOf(line, "name=")) {
                profile.setName(std::move(*v));
            } else if (auto r = valueOf(line, "isrelative=")) {
                profile.setRelative(*r == "1");
            } else if (auto p = valueOf(line, "path=")) {
                profile.setPath(std::move(*p));
            } else if (auto d = valueOf(line, "default=")) {
                profile.setDefault(*d == "1");
            } else {
                // A header right after a section opens the next one rather
                // than being passed over with the profile it names.
                inHeader = isSectionHeader(line);
                // Any line other than the four keys ends the section, a blank one included. Later
                // keys are then skipped until the next header.
                break;
            }
        }
        // A section with neither name nor path is dropped. One with only a name is kept, without
        // an absolute path.
        if (profile.getName() || profile.getPath()) {
            if (profile.getPath()) {
                // With the list in "/x/firefox", the relative path "ab.default" becomes
                // "/x/firefox/ab.default". The "/" operator returns an already absolute right-hand
                // path unchanged.
                profile.setAbsolutePath(profile.isRelative() ? (folder / *profile.getPath()).string()
                                                             : *profile.getPath());
            }
            profiles.push_back(std::move(profile));
        }
        if (!inHeader && !in) break;
    }
    // End of file also stops the loops; only badbit marks a real read error, which must not pass
    // for a short list.
    if (in.bad()) throw std::runtime_error("read failed");
    return profiles;
}

}  // namespace

std::vector<FirefoxProfile> readProfiles(const fs::path& profilesIni) {
    try {
        std::ifstream in(profilesIni, std::ios::binary);
        if (!in) throw std::runtime_error("cannot open " + profilesIni.string());
        // Made absolute first because the parent of a bare "profiles.ini" is empty.
        return parse(in, fs::absolute(profilesIni).parent_path());
    } catch (const std::exception& e) {
        throw platform::IoError(std::string("Error al leer la configuracion de los perfiles de Firefox: ") + e.what(),
                                std::current_exception());
    }
}

bool isProfileLocked(const FirefoxProfile& profile) {
    // A profile without a folder has nothing to look in.
    if (!profile.getAbsolutePath()) return false;
    const fs::path folder(*profile.getAbsolutePath());
    std::error_code ec;
    if (fs::exists(folder / "parent.lock", ec)) return true;
    // symlink_status looks at the link itself; following it would report a dangling link as
    // missing.
    if (fs::exists(fs::symlink_status(folder / "lock", ec))) return true;
    return heldByAnotherProcess(folder / ".parentlock");
}

std::optional<std::string> getFireFoxUserProfileDirectory(const fs::path& profilesIni) {
    if (profilesIni.empty())
        throw std::invalid_argument(
            "El fichero INI es nulo y no se podra determinar el directorio del usuario de firefox");
    platform::log::line("File Path = " + fs::absolute(profilesIni).string());
    std::error_code ec;
    if (!fs::is_regular_file(profilesIni, ec))
        throw platform::IoError("No se ha encontrado el fichero con los perfiles de firefox");
    const std::vector<FirefoxProfile> profiles = readProfiles(profilesIni);
    // Profiles without a folder are passed over: there is nothing to open.
    const FirefoxProfile* firstWithFolder = nullptr;
    const FirefoxProfile* firstDefault = nullptr;
    for (const FirefoxProfile& p : profiles) {
        if (!p.getAbsolutePath()) continue;
        // A profile in use wins at once, even over an earlier default. With A, B (default) and C
        // (in use), the result is C; with none in use it is B, and without a default it is A.
        if (isProfileLocked(p)) return p.getAbsolutePath();
        if (!firstWithFolder) firstWithFolder = &p;
        if (!firstDefault && p.isDefault()) firstDefault = &p;
    }
    if (firstDefault) return firstDefault->getAbsolutePath();
    if (firstWithFolder) return firstWithFolder->getAbsolutePath();
    return std::nullopt;
}

}  // namespace digitalsignatures::applet::ClientKeyStoreUtils
