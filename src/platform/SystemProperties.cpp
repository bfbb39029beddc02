/*
 * Keeps one process-wide map of properties behind a reader-writer lock: lookups share it, changes
 * hold it alone. Each call locks for itself, so a get followed by a set is not one atomic step.
 */
#include "platform/SystemProperties.hpp"

#include <map>
#include <mutex>
#include <shared_mutex>

namespace platform {

namespace {

struct Table {
    std::shared_mutex mutex;
    // std::less<> lets find take a string_view without building a string.
    std::map<std::string, std::string, std::less<>> values;
};

Table& table() {
    static Table t;
    return t;
}

}  // namespace

std::optional<std::string> SystemProperties::get(std::string_view name) {
    auto& t = table();
    std::shared_lock lock(t.mutex);
    auto it = t.values.find(name);
    if (it == t.values.end()) return std::nullopt;
    // Copied while the lock is held, so a later set or remove cannot affect the caller's value.
    return it->second;
}

std::string SystemProperties::get(std::string_view name, std::string_view fallback) {
    auto v = get(name);
    return v ? *v : std::string(fallback);
}

void SystemProperties::set(std::string_view name, std::string_view value) {
    auto& t = table();
    std::unique_lock lock(t.mutex);
    t.values.insert_or_assign(std::string(name), std::string(value));
}

void SystemProperties::remove(std::string_view name) {
    auto& t = table();
    std::unique_lock lock(t.mutex);
    if (auto it = t.values.find(name); it != t.values.end()) t.values.erase(it);
}

void SystemProperties::loadArguments(int argc, const char* const* argv) {
    for (int i = 1; i < argc; ++i) {
        std::string_view arg = argv[i] ? argv[i] : "";
        if (!arg.starts_with("-D") || arg.size() < 3) continue;
        arg.remove_prefix(2);
        // The first "=" splits: "-Da=b=c" sets a to "b=c", and "-D=x" is skipped for lack of a
        // name.
        auto eq = arg.find('=');
        if (eq == 0) continue;
        if (eq == std::string_view::npos) {
            set(arg, "");
        } else {
            set(arg.substr(0, eq), arg.substr(eq + 1));
        }
    }
}

}  // namespace platform
