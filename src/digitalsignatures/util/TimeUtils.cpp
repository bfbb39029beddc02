/*
 * Converts date values to text and back through the platform's pattern formatter and parser. The
 * overloads without a pattern supply the default one and forward, so absence and errors are
 * handled in one place for each direction.
 */
#include "digitalsignatures/util/TimeUtils.hpp"

#include "digitalsignatures/util/ConditionUtils.hpp"
#include "platform/ParseError.hpp"

namespace digitalsignatures::util {

std::optional<std::string> TimeUtils::format(std::optional<platform::DateValue> date) {
    return format(date, TIME_FORMAT_PATTERN);
}

std::optional<std::string> TimeUtils::format(std::optional<platform::DateValue> date, std::string_view pattern) {
    if (!date) return std::nullopt;
    return platform::formatDate(pattern, *date);
}

std::optional<platform::DateValue> TimeUtils::parse(std::optional<std::string_view> text) {
    return parse(text, TIME_FORMAT_PATTERN);
}

std::optional<platform::DateValue> TimeUtils::parse(std::optional<std::string_view> text, std::string_view pattern) {
    // Covers an absent text as well as a blank one, so the dereferences below have a value.
    if (ConditionUtils::isEmpty(text)) return std::nullopt;
    platform::DateParse parsed = platform::parseDate(pattern, *text);
    // The platform parser reports a mismatch in its result; here it becomes an exception that
    // carries the text and the failing index.
    if (!parsed.value) {
        throw platform::ParseError("Unparseable date: \"" + std::string(*text) + "\"", std::string(*text),
                                       parsed.errorIndex);
    }
    return parsed.value;
}

}  // namespace digitalsignatures::util
