/*
 * Converts optional text to basic values, with a pair of overloads for each type. One overload
 * returns an empty optional when there is nothing to convert, and the other calls it and puts the
 * caller's default in that place. Numbers are delegated to NumberUtils, while booleans and
 * characters are decoded here.
 */
#include "digitalsignatures/util/PrimitiveUtils.hpp"

#include <algorithm>

#include <unicode/utf16.h>
#include <unicode/utf8.h>

#include "digitalsignatures/util/NumberUtils.hpp"
#include "digitalsignatures/util/ConditionUtils.hpp"
#include "platform/Narrow.hpp"

namespace digitalsignatures::util {

namespace {

bool isBlank(std::optional<std::string_view> text) { return ConditionUtils::isEmpty(text); }

}  // namespace

std::optional<bool> PrimitiveUtils::toBoolean(std::optional<std::string_view> text) {
    if (isBlank(text)) return std::nullopt;
    constexpr std::string_view word = "true";
    // The four-iterator form of std::equal also compares lengths, so "TRUE" gives true but "tru"
    // and "true1" give false. Only the ASCII letters A to Z are folded, whatever the locale.
    return std::equal(text->begin(), text->end(), word.begin(), word.end(),
                      [](char a, char b) { return (a >= 'A' && a <= 'Z' ? a + ('a' - 'A') : a) == b; });
}

bool PrimitiveUtils::toBoolean(std::optional<std::string_view> text, bool defaultValue) {
    // The default stands in for blank text only: "no" with a default of true still gives false.
    return toBoolean(text).value_or(defaultValue);
}

std::optional<std::int8_t> PrimitiveUtils::toByte(std::optional<std::string_view> text) {
    // Blank text must come back from NumberUtils as an empty optional, since that is all value_or
    // replaces; an exception for a bad number passes through the defaulting overload too. The
    // other numeric pairs work the same way.
    return NumberUtils::getByte(text);
}

std::int8_t PrimitiveUtils::toByte(std::optional<std::string_view> text, std::int8_t defaultValue) {
    return toByte(text).value_or(defaultValue);
}

std::optional<char16_t> PrimitiveUtils::toCharacter(std::optional<std::string_view> text) {
    // Must come first: the text is dereferenced next, and U8_NEXT reads its first byte without
    // testing for an empty buffer.
    if (isBlank(text)) return std::nullopt;
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(text->data());
    std::int32_t i = 0;
    UChar32 c;
    U8_NEXT(bytes, i, platform::narrow<std::int32_t>(text->size(), "text"), c);
    // U8_NEXT reports an ill-formed UTF-8 sequence as a negative code point; the replacement
    // character is returned for it instead of an error.
    if (c < 0) return u'\uFFFD';
    // A code point above U+FFFF needs two UTF-16 units and only the first is returned: U+1F600
    // gives 0xD83D, and its second unit 0xDE00 is dropped.
    return static_cast<char16_t>(U_IS_BMP(c) ? c : U16_LEAD(c));
}

char16_t PrimitiveUtils::toCharacter(std::optional<std::string_view> text, char16_t defaultValue) {
    return toCharacter(text).value_or(defaultValue);
}

std::optional<double> PrimitiveUtils::toDouble(std::optional<std::string_view> text) {
    return NumberUtils::getDouble(text);
}

double PrimitiveUtils::toDouble(std::optional<std::string_view> text, double defaultValue) {
    return toDouble(text).value_or(defaultValue);
}

std::optional<float> PrimitiveUtils::toFloat(std::optional<std::string_view> text) {
    return NumberUtils::getFloat(text);
}

float PrimitiveUtils::toFloat(std::optional<std::string_view> text, float defaultValue) {
    return toFloat(text).value_or(defaultValue);
}

std::optional<std::int32_t> PrimitiveUtils::toInteger(std::optional<std::string_view> text) {
    return NumberUtils::getInteger(text);
}

std::int32_t PrimitiveUtils::toInteger(std::optional<std::string_view> text, std::int32_t defaultValue) {
    return toInteger(text).value_or(defaultValue);
}

std::optional<std::int64_t> PrimitiveUtils::toLong(std::optional<std::string_view> text) {
    return NumberUtils::getLong(text);
}

std::int64_t PrimitiveUtils::toLong(std::optional<std::string_view> text, std::int64_t defaultValue) {
    return toLong(text).value_or(defaultValue);
}

std::optional<std::int16_t> PrimitiveUtils::toShort(std::optional<std::string_view> text) {
    return NumberUtils::getShort(text);
}

std::int16_t PrimitiveUtils::toShort(std::optional<std::string_view> text, std::int16_t defaultValue) {
    return toShort(text).value_or(defaultValue);
}

}  // namespace digitalsignatures::util
