/*
 * Points the host's folder settings at a temporary folder, sets up logging there and searches the
 * resulting log text; setUp runs last so that both settings are in place.
 */
#include "support/HostLog.hpp"

#include <cstdlib>

#include "digitalsignatures/extension/Utils.hpp"
#include "platform/SystemProperties.hpp"

namespace testenv {

HostLog::HostLog() {
    if (const char* saved = std::getenv("XDG_RUNTIME_DIR")) savedRuntimeDir_ = saved;
    ::setenv("XDG_RUNTIME_DIR", dir().c_str(), 1);
    platform::SystemProperties::set("talvor-dir", dir().string());
    digitalsignatures::extension::Utils::setUp();
}

HostLog::~HostLog() {
    platform::SystemProperties::remove("talvor-dir");
    if (savedRuntimeDir_) {
        ::setenv("XDG_RUNTIME_DIR", savedRuntimeDir_->c_str(), 1);
    } else {
        ::unsetenv("XDG_RUNTIME_DIR");
    }
}

std::string HostLog::text() const { return readFile(dir() / "hostlog.txt"); }

bool HostLog::logged(const std::string& message) const {
    // The line end is what sets this apart from loggedStart: "ready" matches ": ready\r\n" but not
    // ": ready now\r\n".
    return text().find(": " + message + "\r\n") != std::string::npos;
}

bool HostLog::loggedStart(const std::string& start) const { return text().find(": " + start) != std::string::npos; }

}  // namespace testenv
