/*
 * Reads environment variables and reads or replaces system properties, reporting a missing value
 * as an empty optional.
 */
#include "digitalsignatures/util/SystemUtils.hpp"

#include <cstdlib>
#include <stdexcept>

#include "platform/SystemProperties.hpp"

namespace digitalsignatures::util {

namespace {
void checkKey(std::string_view key) {
    if (key.empty()) throw std::invalid_argument("key can't be empty");
}
}  // namespace

std::optional<std::string> SystemUtils::getEnvironment(std::string_view name) {
    std::string key(name);
    // getenv takes a C string, so an embedded NUL would cut the name short and look up another
    // variable.
    if (key.find('\0') != std::string::npos) return std::nullopt;
    const char* value = std::getenv(key.c_str());
    if (!value) return std::nullopt;
    // Copied at once, because later changes to the environment may overwrite the storage getenv
    // points to.
    return std::string(value);
}

std::optional<std::string> SystemUtils::getProperty(std::string_view key) {
    checkKey(key);
    return platform::SystemProperties::get(key);
}

std::optional<std::string> SystemUtils::setProperty(std::string_view key, std::string_view value) {
    checkKey(key);
    auto previous = platform::SystemProperties::get(key);
    platform::SystemProperties::set(key, value);
    return previous;
}

}  // namespace digitalsignatures::util
