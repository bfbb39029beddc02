#pragma once
// One basic value from a text: absent (or the caller's default) when the text
// is absent or blank, otherwise the text as it stands must convert, else
// NumberFormatError.
#include <cstdint>
#include <optional>
#include <string_view>

namespace digitalsignatures::util {

class PrimitiveUtils {
public:
    PrimitiveUtils() = delete;

    // True only for "true" in any letter case.
    static std::optional<bool> toBoolean(std::optional<std::string_view> text);
    static bool toBoolean(std::optional<std::string_view> text, bool defaultValue);
    static std::optional<std::int8_t> toByte(std::optional<std::string_view> text);
    static std::int8_t toByte(std::optional<std::string_view> text, std::int8_t defaultValue);
    // The first UTF-16 code unit of the text, blanks included.
    static std::optional<char16_t> toCharacter(std::optional<std::string_view> text);
    static char16_t toCharacter(std::optional<std::string_view> text, char16_t defaultValue);
    static std::optional<double> toDouble(std::optional<std::string_view> text);
    static double toDouble(std::optional<std::string_view> text, double defaultValue);
    static std::optional<float> toFloat(std::optional<std::string_view> text);
    static float toFloat(std::optional<std::string_view> text, float defaultValue);
    static std::optional<std::int32_t> toInteger(std::optional<std::string_view> text);
    static std::int32_t toInteger(std::optional<std::string_view> text, std::int32_t defaultValue);
    static std::optional<std::int64_t> toLong(std::optional<std::string_view> text);
    static std::int64_t toLong(std::optional<std::string_view> text, std::int64_t defaultValue);
    static std::optional<std::int16_t> toShort(std::optional<std::string_view> text);
    static std::int16_t toShort(std::optional<std::string_view> text, std::int16_t defaultValue);
};

}  // namespace digitalsignatures::util
