#pragma once
// Letter case and blanks of protocol names, algorithm names, identifiers and
// settings: ASCII only, so results never depend on the process locale.
#include <string>
#include <string_view>

namespace platform::ascii {

constexpr char toLower(char c) noexcept { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }
constexpr char toUpper(char c) noexcept { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }

constexpr bool equalsIgnoreCase(std::string_view a, std::string_view b) noexcept {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (toLower(a[i]) != toLower(b[i])) return false;
    }
    return true;
}

constexpr bool startsWithIgnoreCase(std::string_view text, std::string_view prefix) noexcept {
    return text.size() >= prefix.size() && equalsIgnoreCase(text.substr(0, prefix.size()), prefix);
}

// Blank as Java's trim sees it: any character at or below U+0020. Bytes of
// multi-byte UTF-8 characters are all above it.
constexpr bool isBlank(char c) noexcept { return static_cast<unsigned char>(c) <= 0x20; }

// Nothing but blanks (the empty text too).
constexpr bool isBlank(std::string_view text) noexcept {
    for (char c : text) {
        if (!isBlank(c)) return false;
    }
    return true;
}

// The text without blanks at either end.
constexpr std::string_view trim(std::string_view text) noexcept {
    while (!text.empty() && isBlank(text.front())) text.remove_prefix(1);
    while (!text.empty() && isBlank(text.back())) text.remove_suffix(1);
    return text;
}

inline std::string toLower(std::string_view text) {
    std::string out(text);
    for (char& c : out) c = toLower(c);
    return out;
}

inline std::string toUpper(std::string_view text) {
    std::string out(text);
    for (char& c : out) c = toUpper(c);
    return out;
}

}  // namespace platform::ascii
