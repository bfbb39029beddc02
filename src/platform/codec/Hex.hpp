#pragma once
// Hexadecimal text of bytes: two lower-case digits per byte, no separators.
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace platform::hex {

inline constexpr char kLowerDigits[] = "0123456789abcdef";
inline constexpr char kUpperDigits[] = "0123456789ABCDEF";

// The value of one hexadecimal digit of either case, -1 for any other character.
constexpr int digitValue(char32_t c) noexcept {
    if (c >= '0' && c <= '9') return static_cast<int>(c - '0');
    if (c >= 'a' && c <= 'f') return static_cast<int>(c - 'a' + 10);
    if (c >= 'A' && c <= 'F') return static_cast<int>(c - 'A' + 10);
    return -1;
}

std::string encode(std::span<const std::uint8_t> bytes);
// Appends the two digits of one byte.
inline void appendByte(std::string& out, std::uint8_t b, const char (&digits)[17] = kLowerDigits) {
    out += digits[b >> 4];
    out += digits[b & 15];
}

// Strict reading, pair by pair from the start: each pair must be two digits of
// [0-9A-Fa-f]. A bad pair throws NumberFormatError; a text of odd length
// throws IndexOutOfBoundsError on reaching its lone last character. Blanks are
// not skipped.
std::vector<std::uint8_t> decode(std::string_view text);

}  // namespace platform::hex
