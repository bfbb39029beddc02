#pragma once
// Bytes as lower-case hexadecimal text, two digits per byte, and back.
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "digitalsignatures/util/Base64Utils.hpp"

namespace digitalsignatures::util {

class HexUtils final {
public:
    HexUtils() = delete;

    static constexpr char PADDING_CHAR = '0';
    static constexpr unsigned BIT_COMPARATOR = 0xFF;

    template <ByteRange R>
    static std::string toHexString(const R& bytes) {
        return hexText(std::span<const std::uint8_t>(std::ranges::data(bytes), std::ranges::size(bytes)));
    }
    // Absent stays absent.
    static std::optional<std::string> toHexString(const std::optional<std::vector<std::uint8_t>>& bytes);

    // The same text as bytes.
    template <ByteRange R>
    static std::vector<std::uint8_t> toHex(const R& bytes) {
        const std::string text = toHexString(bytes);
        return std::vector<std::uint8_t>(text.begin(), text.end());
    }
    static std::optional<std::vector<std::uint8_t>> toHex(const std::optional<std::vector<std::uint8_t>>& bytes);

    // Absent for an absent or blank text. Otherwise the text, untrimmed, must
    // be pairs of [0-9A-Fa-f]: a bad pair throws platform::NumberFormatError,
    // an odd length platform::IndexOutOfBoundsError.
    static std::optional<std::vector<std::uint8_t>> fromHexString(std::optional<std::string_view> text);

    // fromHexString of the text the bytes spell.
    template <ByteRange R>
    static std::optional<std::vector<std::uint8_t>> fromHex(const R& bytes) {
        return fromHexString(
            std::string_view(reinterpret_cast<const char*>(std::ranges::data(bytes)), std::ranges::size(bytes)));
    }
    static std::optional<std::vector<std::uint8_t>> fromHex(const std::optional<std::vector<std::uint8_t>>& bytes);

private:
    static std::string hexText(std::span<const std::uint8_t> bytes);
};

}  // namespace digitalsignatures::util
