#pragma once
// Hexadecimal text of bytes: two lower-case digits per byte, no separators.
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace platform::hex {

std::string encode(std::span<const std::uint8_t> bytes);

// Strict reading, pair by pair from the start: each pair must be two digits of
// [0-9A-Fa-f]. A bad pair throws std::invalid_argument; a text of odd length
// throws std::out_of_range on reaching its lone last character. Blanks are not
// skipped.
std::vector<std::uint8_t> decode(std::string_view text);

}  // namespace platform::hex
