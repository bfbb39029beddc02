#pragma once
// Numbers as text under decimal patterns ("###,##0.00") in the default
// locale, numbers from text, 32-bit integers as bytes, random draws, roots.
//
// Formatting rounds half-even on the exact binary value of a double, so
// 0.615 (really 0.61499999...) gives 0,61 under two fraction digits, but for
// the JDK's ties on the shortest digits (see formatDouble). Formatters are
// prepared once per thread, pattern and locale.
#include <concepts>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <type_traits>
#include <variant>
#include <vector>

#include "platform/BigDecimal.hpp"
#include "platform/BigInteger.hpp"

namespace digitalsignatures::util {

// Integer kinds that a signed 64-bit value holds (not bool, not uint64).
template <typename T>
concept FitsInt64 = std::integral<T> && !std::same_as<T, bool> && (std::is_signed_v<T> || sizeof(T) < 8);

class NumberUtils {
public:
    // A number of any kind. parse() yields the first two kinds only.
    using Number = std::variant<std::int64_t, double, platform::BigInteger, platform::BigDecimal>;

    NumberUtils() = delete;

    // Integers use the integer pattern "###,##0", floating-point values the
    // decimal pattern "###,##0.00". A malformed pattern is an invalid argument.
    template <std::integral T>
        requires FitsInt64<T>
    static std::string format(T value) {
        return formatInteger(static_cast<std::int64_t>(value), INTEGER_FORMAT_PATTERN);
    }
    template <std::floating_point T>
    static std::string format(T value) {
        return formatDouble(static_cast<double>(value), DECIMAL_FORMAT_PATTERN);
    }
    template <std::integral T>
        requires FitsInt64<T>
    static std::string format(T value, std::string_view pattern) {
        return formatInteger(static_cast<std::int64_t>(value), pattern);
    }
    template <std::floating_point T>
    static std::string format(T value, std::string_view pattern) {
        return formatDouble(static_cast<double>(value), pattern);
    }
    static std::string format(const platform::BigInteger& value);  // integer pattern
    static std::string format(const platform::BigDecimal& value);  // decimal pattern
    // Any kind under the decimal pattern (1234 gives 1.234,00), each written
    // exactly by its kind.
    static std::string format(const Number& value);
    static std::string format(const Number& value, std::string_view pattern);
    // The same as a message format writes it ("{0,number,#.##}"): there the
    // JDK rounds every double by its general rule, never on its fast path.
    static std::string formatInMessage(const Number& value, std::string_view pattern);

    // Absent values give absent text; the pattern is then not looked at.
    template <typename T>
    static std::optional<std::string> format(const std::optional<T>& value) {
        if (!value) return std::nullopt;
        return format(*value);
    }
    template <typename T>
    static std::optional<std::string> format(const std::optional<T>& value, std::string_view pattern) {
        if (!value) return std::nullopt;
        return format(*value, pattern);
    }

    // Readers: absent for an absent or blank text; otherwise the text as it
    // stands must convert, else NumberFormatError. Integers take an
    // optional sign and decimal digits; the floating-point readers skip
    // characters up to U+0020 at both ends.
    static std::optional<platform::BigDecimal> getBigDecimal(std::optional<std::string_view> text);
    static std::optional<platform::BigInteger> getBigInteger(std::optional<std::string_view> text);
    static std::optional<std::int8_t> getByte(std::optional<std::string_view> text);
    static std::optional<std::int16_t> getShort(std::optional<std::string_view> text);
    static std::optional<std::int32_t> getInteger(std::optional<std::string_view> text);
    static std::optional<std::int64_t> getLong(std::optional<std::string_view> text);
    static std::optional<double> getDouble(std::optional<std::string_view> text);
    static std::optional<float> getFloat(std::optional<std::string_view> text);

    // Reads a number from the start of text under pattern with the default
    // locale's separators; what follows the number is ignored. Absent for a
    // blank text; ParseError when nothing could be read. Whole values in
    // the 64-bit range come back as int64_t, others (and -0) as double.
    static std::optional<Number> parse(std::optional<std::string_view> text, std::string_view pattern);

    // Big-endian two's complement; bytes after the fourth are ignored, fewer
    // than four is std::out_of_range.
    static std::int32_t byteArrayToInt(std::span<const std::uint8_t> bytes);
    static std::vector<std::uint8_t> intToByteArray(std::int32_t value);
    static std::int32_t unsignedByteToInt(std::int8_t value) { return static_cast<std::uint8_t>(value); }

    // Uniform draws from one shared generator, safe from any thread.
    static std::int32_t random();
    // In [0, bound); a bound at or below zero is an invalid argument.
    static std::int32_t random(std::int32_t bound);

    // The degree-th root; degree 3 is the real cube root, defined below zero.
    static double root(double value, double degree);

private:
    static constexpr std::string_view DECIMAL_FORMAT_PATTERN = "###,##0.00";
    static constexpr std::string_view INTEGER_FORMAT_PATTERN = "###,##0";

    static std::string formatInteger(std::int64_t value, std::string_view pattern);
    // inMessage: as a message format writes it, where the JDK never takes
    // its fast path for doubles.
    static std::string formatDouble(double value, std::string_view pattern, bool inMessage = false);
    static std::string formatAny(const Number& value, std::string_view pattern, bool inMessage);
};

}  // namespace digitalsignatures::util
