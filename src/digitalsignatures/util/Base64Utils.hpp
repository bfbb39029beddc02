#pragma once
// Base64 as the library writes and reads it: standard alphabet with padding,
// lines of 76 characters joined by CR LF, read leniently (everything outside
// the alphabets is skipped, the first "=" ends the data).
#include <concepts>
#include <cstdint>
#include <optional>
#include <ranges>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace digitalsignatures::util {

template <class R>
concept ByteRange =
    std::ranges::contiguous_range<const R> && std::same_as<std::ranges::range_value_t<const R>, std::uint8_t>;

class Base64Utils final {
public:
    Base64Utils() = delete;

    // No line end after the last line. Throws std::invalid_argument when the
    // encoded form would pass 2147483647 bytes.
    template <ByteRange R>
    static std::vector<std::uint8_t> toBase64(const R& bytes) {
        return encodeBytes(std::span<const std::uint8_t>(std::ranges::data(bytes), std::ranges::size(bytes)));
    }
    // Absent stays absent.
    static std::optional<std::vector<std::uint8_t>> toBase64(const std::optional<std::vector<std::uint8_t>>& bytes);
    // The text's bytes; a non-empty result ends with CR LF.
    static std::string toBase64(std::string_view text);

    template <ByteRange R>
    static std::vector<std::uint8_t> fromBase64(const R& base64) {
        return decodeBytes(std::span<const std::uint8_t>(std::ranges::data(base64), std::ranges::size(base64)));
    }
    // Absent stays absent.
    static std::optional<std::vector<std::uint8_t>> fromBase64(const std::optional<std::vector<std::uint8_t>>& base64);
    // The decoded bytes as text.
    static std::string fromBase64(std::string_view base64);

private:
    static std::vector<std::uint8_t> encodeBytes(std::span<const std::uint8_t> bytes);
    static std::vector<std::uint8_t> decodeBytes(std::span<const std::uint8_t> base64);
};

}  // namespace digitalsignatures::util
