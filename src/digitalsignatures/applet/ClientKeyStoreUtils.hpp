#pragma once
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "digitalsignatures/applet/FirefoxProfile.hpp"

namespace digitalsignatures::applet::ClientKeyStoreUtils {

// The folder of the Firefox profile to use, read from the profile list file
// `profilesIni`: the first profile in use by a running Firefox, else the
// default one, else the first. Absent when the file lists no profile.
// An empty path is a caller mistake (std::invalid_argument); a missing or
// unreadable file is a platform::IoError.
std::optional<std::string> getFireFoxUserProfileDirectory(const std::filesystem::path& profilesIni);

// The profiles of the list file in file order (exposed for tests).
std::vector<FirefoxProfile> readProfiles(const std::filesystem::path& profilesIni);

// Whether a Firefox holds the profile's folder: a "parent.lock" file, the
// "lock" link (dangling while Firefox runs: it names the owner, not a file)
// or a ".parentlock" that another process holds locked.
bool isProfileLocked(const FirefoxProfile& profile);

}  // namespace digitalsignatures::applet::ClientKeyStoreUtils
