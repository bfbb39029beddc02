#pragma once
// The one Base64 codec of the program. Writers pick a layout; the reader is
// lenient and takes every layout (and both alphabets) back.
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace platform::base64 {

enum class Layout {
    Mime,      // standard alphabet, "=" padding, lines of 76 joined by CR LF, none after the last
    Standard,  // standard alphabet, "=" padding, one unbroken line
    UrlSafe,   // "-" and "_" for 62 and 63, no padding, one unbroken line
};

// Number of characters encode() writes for inputSize bytes.
std::size_t encodedLength(std::size_t inputSize, Layout layout) noexcept;

std::string encode(std::span<const std::uint8_t> bytes, Layout layout);
std::string encode(std::string_view bytes, Layout layout);

// Lenient reading: characters of the standard and URL-safe alphabets count,
// everything else (line breaks, blanks, stray bytes) is skipped, the first "="
// ends the data, padding is optional, a final lone character is dropped.
// Never fails.
std::vector<std::uint8_t> decode(std::string_view text);
std::vector<std::uint8_t> decode(std::span<const std::uint8_t> text);

}  // namespace platform::base64
