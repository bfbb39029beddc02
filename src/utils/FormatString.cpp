#include "utils/FormatString.hpp"

#include <cstddef>
#include <stdexcept>

namespace utils {

namespace {

bool isContinuation(char c) { return (static_cast<unsigned char>(c) & 0xC0) == 0x80; }

// UTF-16 units: one per character, two for those past U+FFFF (a four-byte
// sequence).
std::size_t length(std::string_view text) {
    std::size_t n = 0;
    for (char c : text) {
        if (isContinuation(c)) continue;
        n += static_cast<unsigned char>(c) >= 0xF0 ? 2 : 1;
    }
    return n;
}

std::size_t target(int width) { return width > 0 ? static_cast<std::size_t>(width) : 0; }

std::string pad(std::string_view text, int width, char with, bool left) {
    const std::size_t have = length(text);
    const std::size_t want = target(width);
    if (have >= want) return std::string(text);
    const std::string padding(want - have, with);
    return left ? padding + std::string(text) : std::string(text) + padding;
}

// The bytes of the character that starts at `at`.
std::size_t characterSize(std::string_view text, std::size_t at) {
    std::size_t end = at + 1;
    while (end < text.size() && isContinuation(text[end])) ++end;
    return end - at;
}

}  // namespace

std::string FormatString::blanks(int width) { return std::string(target(width), ' '); }

std::string FormatString::blanksLeft(std::string_view text, int width) { return pad(text, width, ' ', true); }

std::string FormatString::blanksRight(std::string_view text, int width) { return pad(text, width, ' ', false); }

std::string FormatString::zerosLeft(std::string_view text, int width) { return pad(text, width, '0', true); }

std::string FormatString::zerosRight(std::string_view text, int width) { return pad(text, width, '0', false); }

std::string FormatString::fillWithCharacter(int width, std::string_view fill) {
    // An empty fill would never reach the width.
    if (fill.empty()) throw std::invalid_argument("fillWithCharacter: empty fill");
    const std::size_t want = target(width);
    const std::size_t step = length(fill);
    std::string out;
    for (std::size_t have = 0; have < want; have += step) out += fill;
    return out;
}

std::string FormatString::remove(std::string_view text, std::string_view what) {
    // An empty text to remove occurs everywhere and would eat the whole text.
    if (what.empty()) throw std::invalid_argument("remove: empty text to remove");
    std::string out(text);
    std::size_t from = 0;
    for (std::size_t at = out.find(what); at != std::string::npos; at = out.find(what, from)) {
        out.erase(at, characterSize(out, at));
        // A new occurrence has to span the deletion point.
        from = at >= what.size() ? at - what.size() + 1 : 0;
    }
    return out;
}

std::optional<std::string> FormatString::unFormatCNPJ(std::optional<std::string_view> text) {
    if (!text) return std::nullopt;
    return remove(remove(remove(*text, "."), "-"), "/");
}

std::optional<std::string> FormatString::unFormatCPF(std::optional<std::string_view> text) {
    if (!text) return std::nullopt;
    return remove(remove(*text, "."), "-");
}

}  // namespace utils
