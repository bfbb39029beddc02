#pragma once
#include <optional>
#include <string>
#include <string_view>

namespace platform {

// The process-wide text-to-text properties table, filled at start-up.
class SystemProperties {
public:
    SystemProperties() = delete;

    static std::optional<std::string> get(std::string_view name);
    static std::string get(std::string_view name, std::string_view fallback);
    static void set(std::string_view name, std::string_view value);
    static void remove(std::string_view name);
    // Takes every "-Dname=value" argument (a bare "-Dname" sets ""); others are ignored.
    static void loadArguments(int argc, const char* const* argv);
};

}  // namespace platform
