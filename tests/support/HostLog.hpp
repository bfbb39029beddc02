#pragma once
#include <filesystem>
#include <optional>
#include <string>

#include "support/TestEnv.hpp"

namespace testenv {

// For one test: the host's private folder ($XDG_RUNTIME_DIR) and its log
// folder (the "talvor-dir" property) in a fresh temporary folder, the host
// log set up there. Puts both settings back when it goes.
class HostLog {
public:
    HostLog();
    ~HostLog();
    HostLog(const HostLog&) = delete;
    HostLog& operator=(const HostLog&) = delete;

    const std::filesystem::path& dir() const { return dir_.path(); }
    std::filesystem::path operator/(const std::string& name) const { return dir_ / name; }

    std::string text() const;
    // A whole log line with this message.
    bool logged(const std::string& message) const;
    // A log line whose message starts with this text.
    bool loggedStart(const std::string& text) const;

private:
    TempDir dir_;
    std::optional<std::string> savedRuntimeDir_;
};

}  // namespace testenv
