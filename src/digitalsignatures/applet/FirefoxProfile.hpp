#pragma once
#include <optional>
#include <string>

namespace digitalsignatures::applet {

// One profile of Firefox's profile list file (profiles.ini).
class FirefoxProfile {
public:
    const std::optional<std::string>& getName() const { return name_; }
    void setName(std::optional<std::string> name) { name_ = std::move(name); }
    bool isRelative() const { return relative_; }
    void setRelative(bool relative) { relative_ = relative; }
    // As written in the file.
    const std::optional<std::string>& getPath() const { return path_; }
    void setPath(std::optional<std::string> path) { path_ = std::move(path); }
    // The profile's folder; absent when the entry names none.
    const std::optional<std::string>& getAbsolutePath() const { return absolutePath_; }
    void setAbsolutePath(std::optional<std::string> path) { absolutePath_ = std::move(path); }
    bool isDefault() const { return def_; }
    void setDefault(bool def) { def_ = def; }

private:
    std::optional<std::string> name_;
    bool relative_ = true;
    std::optional<std::string> path_;
    std::optional<std::string> absolutePath_;
    bool def_ = false;
};

}  // namespace digitalsignatures::applet
