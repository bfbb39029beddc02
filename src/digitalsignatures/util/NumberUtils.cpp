/*
 * Formats and reads numbers by Java's decimal pattern rules on top of ICU, and adds plain number
 * readers, byte conversion, random integers and roots. Formatting and NumberUtils::parse both get
 * a fresh ICU format for the default locale from decimalFormat, which first rewrites the pattern
 * through javaPattern. Values reach ICU as decimal text where digits could otherwise be lost.
 * parse uses ICU only for symbols, affixes and the multiplier and scans the text itself, while the
 * plain readers ignore the locale and throw NumberFormatError for malformed text.
 */
#include "digitalsignatures/util/NumberUtils.hpp"
#include "digitalsignatures/util/ConditionUtils.hpp"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <limits>
#include <memory>
#include <stdexcept>

#include <unicode/dcfmtsym.h>
#include <unicode/decimfmt.h>
#include <unicode/uchar.h>
#include <unicode/utf8.h>

#include "platform/Intl.hpp"
#include "platform/NumberFormatError.hpp"
#include "platform/ParseError.hpp"
#include "platform/Ascii.hpp"
#include "platform/Random.hpp"
#include "platform/Narrow.hpp"

namespace digitalsignatures::util {

namespace {

using platform::NumberFormatError;
namespace intl = platform::intl;

bool isBlank(std::optional<std::string_view> text) { return ConditionUtils::isEmpty(text); }

std::string_view trimControls(std::string_view text) { return platform::ascii::trim(text); }

// ---- decimal formatter ----

// The pattern as ICU should read it. Java groups by the last interval
// only ("#,##,##0" groups by three), where ICU would take the one before as
// a second group size; it refuses an exponent without digits ("0.0E",
// "0.0E+0"), which ICU reads otherwise, and ignores grouping in an exponent
// pattern, which ICU refuses.
std::string javaPattern(std::string_view pattern) {
    std::string out(pattern);
    // numeric turns true at the first digit, '#' or ',' outside quotes, which marks the end of the
    // prefix. A doubled quote toggles quoted twice and so leaves it as it was.
    bool quoted = false, numeric = false, exponent = false;
    std::vector<std::size_t> grouping;
    std::size_t i = 0;
    for (; i < out.size(); ++i) {
        const char c = out[i];
        if (c == '\'') {
            quoted = !quoted;
        } else if (quoted) {
            continue;
        } else if (c == '.' || c == ';') {
            break;  // the fraction has no grouping; the negative part takes the positive one's numbers
        } else if (std::string_view("0123456789#,").find(c) != std::string_view::npos) {
            numeric = true;
            if (c == ',') grouping.push_back(i);
        } else if (numeric) {
            break;  // an exponent or the suffix
        }
    }
    // Starts where the integer part ended and walks over the fraction in search of an exponent. An
    // 'E' counts only directly after the number part, so one in a prefix or further on in a suffix
    // is plain text.
    for (; i < out.size() && !quoted; ++i) {
        const char c = out[i];
        if (c == 'E' && numeric) {
            if (i + 1 >= out.size() || out[i + 1] != '0') {
                throw std::invalid_argument("Malformed exponential pattern \"" + std::string(pattern) + "\"");
            }
            exponent = true;
            break;
        }
        if (std::string_view("0123456789#.").find(c) == std::string_view::npos) break;
    }
    // For "#,##,##0" the separators sit at 1 and 4; 4 stays, 1 goes, and ICU gets "###,##0". With
    // an exponent none is kept, so "#,##0E0" becomes "###0E0".
    if (!exponent && !grouping.empty()) grouping.pop_back();  // the last separator sets the size
    // Erasing from the back keeps the remaining, smaller positions valid.
    for (auto at = grouping.rbegin(); at != grouping.rend(); ++at) out.erase(*at, 1);
    return out;
}

// Builds a new format on each call, so a caller may change its multiplier or rounding mode without
// touching another's. The default locale is read each time too, so a change of it takes effect at
// the next call.
std::unique_ptr<icu::DecimalFormat> decimalFormat(std::string_view javaSpelling) {
    const std::string pattern = javaPattern(javaSpelling);
    UErrorCode status = U_ZERO_ERROR;
    icu::DecimalFormatSymbols symbols(icu::Locale::getDefault(), status);
    intl::check(status, "DecimalFormatSymbols");
    // Nothing goes between a currency code and the digits ("BRL1.234,50").
    if (pattern.find("\xC2\xA4") != std::string::npos) {
        for (bool before : {true, false}) {
            symbols.setPatternForCurrencySpacing(UNUM_CURRENCY_INSERT, before, icu::UnicodeString());
        }
    }
    auto format = std::make_unique<icu::DecimalFormat>(intl::fromUtf8(pattern), symbols, status);
    intl::checkPattern(status, "DecimalFormat", javaSpelling);
    return format;
}

// Hands ICU the number as decimal text, so digits beyond a double's precision survive. A failure
// stays in status instead of being thrown, because formatDouble uses it to learn that rounding
// would be needed.
std::string formatDecimalText(icu::DecimalFormat& format, std::string_view number, UErrorCode& status) {
    icu::UnicodeString out;
    format.format(icu::StringPiece(number.data(), platform::narrow<std::int32_t>(number.size(), "number text")), out, nullptr, status);
    return intl::toUtf8(out);
}

std::string formatExact(std::string_view pattern, std::string_view decimalNumber) {
    auto format = decimalFormat(pattern);
    UErrorCode status = U_ZERO_ERROR;
    std::string text = formatDecimalText(*format, decimalNumber, status);
    intl::check(status, "DecimalFormat::format");
    return text;
}

// The exact decimal expansion of a double (at most 767 significant digits).
std::string exactDecimal(double value) {
    // One digit before the point and 766 after it make the 767; with sign, point and exponent the
    // text still fits the 800 bytes. The value must be finite, since "inf" and "nan" have no 'e'
    // to find.
    std::array<char, 800> buffer{};
    int n = std::snprintf(buffer.data(), buffer.size(), "%.766e", value);
    std::string text(buffer.data(), static_cast<std::size_t>(n));
    auto e = text.find('e');
    // Drops the zeros between the last significant digit and the exponent. For 0.5 the search
    // stops at the point, which goes as well, leaving "5e-01".
    auto last = text.find_last_not_of('0', e - 1);
    if (text[last] == '.') --last;
    text.erase(last + 1, e - last - 1);
    return text;
}

// ---- number reading ----

template <typename Int>
Int parseInteger(std::string_view text) {
    std::string_view digits = text;
    bool negative = false;
    if (!digits.empty() && (digits.front() == '+' || digits.front() == '-')) {
        negative = digits.front() == '-';
        digits.remove_prefix(1);
    }
    // Rejects whatever is not a digit after the one optional sign, blanks included, so " 5" and
    // "+-5" both throw.
    if (digits.empty() || !std::all_of(digits.begin(), digits.end(), [](char c) { return c >= '0' && c <= '9'; })) {
        throw NumberFormatError::forInput(text);
    }
    // A plus is left off because std::from_chars does not accept it. A minus is parsed together
    // with the digits, since the lowest value has no positive counterpart: "-128" fits a byte,
    // while 128 alone would not.
    std::string signedDigits = negative ? "-" + std::string(digits) : std::string(digits);
    Int value{};
    auto [end, ec] = std::from_chars(signedDigits.data(), signedDigits.data() + signedDigits.size(), value);
    if (ec == std::errc::result_out_of_range) {
        // Byte and short name the range problem in the message; for the wider types it reads like
        // that of malformed text.
        if constexpr (sizeof(Int) < 4) {
            throw NumberFormatError("Value out of range. Value:\"" + std::string(text) + "\" Radix:10");
        }
        throw NumberFormatError::forInput(text);
    }
    if (ec != std::errc{} || end != signedDigits.data() + signedDigits.size()) {
        throw NumberFormatError::forInput(text);
    }
    return value;
}

// Floating-point text as the number readers accept it: optional sign, then
// NaN, Infinity, decimal digits with fraction and exponent, or hexadecimal
// 0x...p...; an optional f/F/d/D suffix; blanks and controls at both ends.
template <typename Float>
Float parseFloating(std::string_view text) {
    std::string_view body = trimControls(text);
    bool negative = false;
    if (!body.empty() && (body.front() == '+' || body.front() == '-')) {
        negative = body.front() == '-';
        body.remove_prefix(1);
    }
    auto fail = [&] { return NumberFormatError::forInput(text); };
    Float value{};
    if (body == "NaN") {
        value = std::numeric_limits<Float>::quiet_NaN();
    } else if (body == "Infinity") {
        value = std::numeric_limits<Float>::infinity();
    } else {
        // Runs before the hexadecimal check, yet cannot swallow a hexadecimal digit: a hexadecimal
        // number must have a p exponent, so its last digit is a decimal one.
        if (!body.empty() && (body.back() == 'f' || body.back() == 'F' || body.back() == 'd' || body.back() == 'D')) {
            body.remove_suffix(1);
        }
        bool hex = body.size() > 2 && body[0] == '0' && (body[1] == 'x' || body[1] == 'X');
        // std::from_chars expects hexadecimal text without the 0x prefix.
        if (hex) body.remove_prefix(2);
        auto isDigit = [hex](char c) {
            return (c >= '0' && c <= '9') || (hex && ((c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F')));
        };
        // Check the grammar first: from_chars alone would take "inf", "1e", ...
        std::size_t i = 0, mantissaDigits = 0;
        while (i < body.size() && isDigit(body[i])) ++i, ++mantissaDigits;
        if (i < body.size() && body[i] == '.') {
            ++i;
            while (i < body.size() && isDigit(body[i])) ++i, ++mantissaDigits;
        }
        if (mantissaDigits == 0) throw fail();
        bool hasExponent = i < body.size() && (hex ? (body[i] == 'p' || body[i] == 'P') : (body[i] == 'e' || body[i] == 'E'));
        if (hex && !hasExponent) throw fail();
        if (hasExponent) {
            ++i;
            if (i < body.size() && (body[i] == '+' || body[i] == '-')) ++i;
            std::size_t start = i;
            while (i < body.size() && body[i] >= '0' && body[i] <= '9') ++i;
            if (i == start) throw fail();
        }
        if (i != body.size()) throw fail();
        std::string owned(body);
        if (!owned.empty() && owned.front() == '.') owned.insert(0, 1, '0');
        auto [end, ec] = std::from_chars(owned.data(), owned.data() + owned.size(), value,
                                         hex ? std::chars_format::hex : std::chars_format::general);
        // On this error std::from_chars leaves value untouched and does not say which end of the
        // range was passed, so the text is read again in a wider type. As a float, "1e39" reads
        // back above 1 and becomes infinity, while "1e-50" reads back below 1 and becomes zero.
        if (ec == std::errc::result_out_of_range) {
            // Overflow reads as infinity, underflow as zero.
            long double wide = 0;
            auto wideResult = std::from_chars(owned.data(), owned.data() + owned.size(), wide,
                                              hex ? std::chars_format::hex : std::chars_format::general);
            bool overflow = wideResult.ec == std::errc{} ? std::fabs(wide) > 1 : owned.find("-") == std::string::npos;
            value = overflow ? std::numeric_limits<Float>::infinity() : Float{0};
        } else if (ec != std::errc{} || end != owned.data() + owned.size()) {
            throw fail();
        }
    }
    // The sign is applied last, so it also reaches infinity and zero: "-0" gives a negative zero.
    return negative ? -value : value;
}

// ---- pattern reading ----

bool startsWith(std::string_view text, std::size_t at, std::string_view part) {
    // The position must not lie past the end of text, or the unsigned subtraction would wrap. An
    // empty part matches everywhere, which is how a pattern without prefix or suffix passes the
    // checks in parse.
    return text.size() - at >= part.size() && text.compare(at, part.size(), part) == 0;
}

// Stands for 0.digits times ten to the power decimalAt: "1234.5" is "12345" with 4, and "0.05" is
// "5" with -1. No digits at all means zero.
struct Scanned {
    std::string digits;       // significant digits, ASCII
    std::int64_t decimalAt = 0;  // the point's place in digits
};

// Whole and within the signed 64-bit range (a negative zero is not).
std::optional<std::int64_t> asLong(const Scanned& n, bool negative) {
    if (n.digits.empty()) {
        if (negative) return std::nullopt;
        return 0;
    }
    // More digits than places before the point means that a fraction is left. A 64-bit value has
    // at most 19 digits, so a larger decimalAt is refused before the zeros are added.
    if (static_cast<std::int64_t>(n.digits.size()) > n.decimalAt || n.decimalAt > 19) return std::nullopt;
    // Puts back the trailing zeros that parse stripped: "12" with decimalAt 4 becomes "1200". The
    // minus is added before conversion so that the lowest 64-bit value is accepted.
    std::string whole = n.digits + std::string(static_cast<std::size_t>(n.decimalAt) - n.digits.size(), '0');
    if (negative) whole.insert(0, 1, '-');
    std::int64_t value = 0;
    auto [end, ec] = std::from_chars(whole.data(), whole.data() + whole.size(), value);
    if (ec != std::errc{}) return std::nullopt;
    return value;
}

double asDouble(const Scanned& n, bool negative) {
    double value = 0;
    if (!n.digits.empty()) {
        // The limit lies far outside a double's range on both sides, so clamping cannot change the
        // result.
        std::int64_t exponent = std::clamp<std::int64_t>(n.decimalAt, -100000, 100000);
        std::string text = "0." + n.digits + "e" + std::to_string(exponent);
        auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
        // The first digit is not zero, so "0." plus the digits lies between 0.1 and 1, and the
        // exponent's sign alone tells overflow from underflow.
        if (ec == std::errc::result_out_of_range) value = exponent > 0 ? std::numeric_limits<double>::infinity() : 0.0;
    }
    return negative ? -value : value;
}

// The index says where reading failed and travels in the ParseError. Being noreturn lets parse go
// on below a call without a return of its own.
[[noreturn]] void unparseable(std::string_view text, std::size_t index) {
    throw platform::ParseError("Unparseable number: \"" + std::string(text) + "\"", std::string(text), index);
}

}  // namespace

// ---- formatting ----

std::string NumberUtils::formatInteger(std::int64_t value, std::string_view pattern) {
    // The 64-bit overload keeps every digit; a detour through double would lose some above 2^53.
    auto format = decimalFormat(pattern);
    icu::UnicodeString out;
    format->format(static_cast<int64_t>(value), out);
    return intl::toUtf8(out);
}

// Tries the shortest digits first and falls back to the exact binary value only when the pattern
// has to round. Both attempts use the same format object, so its rounding mode is changed and then
// restored between them.
std::string NumberUtils::formatDouble(double value, std::string_view pattern) {
    auto format = decimalFormat(pattern);
    // A percent or per-mille pattern scales the double itself before rounding.
    if (std::int32_t multiplier = format->getMultiplier(); multiplier != 1) {
        value *= multiplier;
        // Reset to 1 because the value is already scaled, and ICU would otherwise multiply a
        // second time.
        format->setMultiplier(1);
    }
    // Infinity and NaN have no decimal digits for the text path below, so ICU formats them from
    // the double itself.
    if (!std::isfinite(value)) {
        icu::UnicodeString out;
        format->format(value, out);
        return intl::toUtf8(out);
    }
    // Digits the pattern shows in full are the shortest ones that read back
    // as the double (0.1, not 0.1000000000000000055); where the pattern
    // rounds, the exact binary value decides.
    std::array<char, 32> shortest{};  // at most 24 characters for a double
    auto end = std::to_chars(shortest.data(), shortest.data() + shortest.size(), value).ptr;
    auto mode = format->getRoundingMode();
    // In this mode ICU reports an error instead of dropping a digit that is not zero. 1.005 under
    // "0.00" fails here, and its exact value, slightly below 1.005, then gives 1.00 where the
    // short digits would have been a tie.
    format->setRoundingMode(icu::DecimalFormat::kRoundUnnecessary);
    UErrorCode status = U_ZERO_ERROR;
    std::string text = formatDecimalText(*format, std::string_view(shortest.data(), end - shortest.data()), status);
    if (U_SUCCESS(status)) return text;
    format->setRoundingMode(mode);
    // ICU calls do nothing when they are given a status that already holds an error, so the failed
    // attempt must be cleared first.
    status = U_ZERO_ERROR;
    text = formatDecimalText(*format, exactDecimal(value), status);
    intl::check(status, "DecimalFormat::format");
    return text;
}

std::string NumberUtils::format(const platform::BigInteger& value) {
    return formatExact(INTEGER_FORMAT_PATTERN, value.toDecimal());
}

std::string NumberUtils::format(const platform::BigDecimal& value) {
    return formatExact(DECIMAL_FORMAT_PATTERN, value.toScientificString());
}

std::string NumberUtils::format(const Number& value) { return format(value, DECIMAL_FORMAT_PATTERN); }

// The type held picks the path: integers go to ICU directly, big numbers as exact text, and only
// doubles go through the two attempts in formatDouble.
std::string NumberUtils::format(const Number& value, std::string_view pattern) {
    struct Visitor {
        std::string_view pattern;
        std::string operator()(std::int64_t v) const { return formatInteger(v, pattern); }
        std::string operator()(double v) const { return formatDouble(v, pattern); }
        std::string operator()(const platform::BigInteger& v) const { return formatExact(pattern, v.toDecimal()); }
        std::string operator()(const platform::BigDecimal& v) const {
            return formatExact(pattern, v.toScientificString());
        }
    };
    return std::visit(Visitor{pattern}, value);
}

// ---- readers ----

std::optional<platform::BigDecimal> NumberUtils::getBigDecimal(std::optional<std::string_view> text) {
    if (isBlank(text)) return std::nullopt;
    return platform::BigDecimal::parse(*text);
}

std::optional<platform::BigInteger> NumberUtils::getBigInteger(std::optional<std::string_view> text) {
    if (isBlank(text)) return std::nullopt;
    // An optional sign and decimal digits.
    std::string_view digits = *text;
    bool negative = false;
    // Reading the first character relies on the check above having turned away empty text.
    if (digits.front() == '+' || digits.front() == '-') {
        negative = digits.front() == '-';
        digits.remove_prefix(1);
    }
    if (digits.empty() || !std::all_of(digits.begin(), digits.end(), [](char c) { return c >= '0' && c <= '9'; })) {
        throw NumberFormatError::forInput(*text);
    }
    // Only a plus is stripped here; a negative number is passed on with its sign, so "+12" goes as
    // "12" and "-12" unchanged.
    return platform::BigInteger::fromDecimal(negative ? *text : digits);
}

// This and the next three readers differ only in the type, which sets the range: "127" is the
// largest byte and "128" throws. Text that counts as empty gives an absent value, not an error.
std::optional<std::int8_t> NumberUtils::getByte(std::optional<std::string_view> text) {
    if (isBlank(text)) return std::nullopt;
    return parseInteger<std::int8_t>(*text);
}

std::optional<std::int16_t> NumberUtils::getShort(std::optional<std::string_view> text) {
    if (isBlank(text)) return std::nullopt;
    return parseInteger<std::int16_t>(*text);
}

std::optional<std::int32_t> NumberUtils::getInteger(std::optional<std::string_view> text) {
    if (isBlank(text)) return std::nullopt;
    return parseInteger<std::int32_t>(*text);
}

std::optional<std::int64_t> NumberUtils::getLong(std::optional<std::string_view> text) {
    if (isBlank(text)) return std::nullopt;
    return parseInteger<std::int64_t>(*text);
}

std::optional<double> NumberUtils::getDouble(std::optional<std::string_view> text) {
    if (isBlank(text)) return std::nullopt;
    return parseFloating<double>(*text);
}

// Reads as float directly, so the value is rounded once; going through double could round it
// twice.
std::optional<float> NumberUtils::getFloat(std::optional<std::string_view> text) {
    if (isBlank(text)) return std::nullopt;
    return parseFloating<float>(*text);
}

// Reads in the order prefix, digits or infinity, suffix, and keeps both signs open until the
// affixes decide. The result is an integer when the value is whole and fits 64 bits, otherwise a
// double. Text after the suffix is not looked at, so "12abc" under "0" gives 12.
std::optional<NumberUtils::Number> NumberUtils::parse(std::optional<std::string_view> maybeText,
                                                      std::string_view pattern) {
    if (isBlank(maybeText)) return std::nullopt;
    std::string_view text = *maybeText;
    auto format = decimalFormat(pattern);
    const icu::DecimalFormatSymbols& symbols = *format->getDecimalFormatSymbols();
    auto symbol = [&](icu::DecimalFormatSymbols::ENumberFormatSymbol s) {
        return intl::toUtf8(symbols.getConstSymbol(s));
    };
    const std::string decimal = symbol(icu::DecimalFormatSymbols::kDecimalSeparatorSymbol);
    // A pattern without grouping reads no grouping separator: "1.000" under
    // "0" is 1.
    const std::string grouping =
        format->isGroupingUsed() ? symbol(icu::DecimalFormatSymbols::kGroupingSeparatorSymbol) : std::string();
    const std::string minus = symbol(icu::DecimalFormatSymbols::kMinusSignSymbol);
    const std::string exponentMark = symbol(icu::DecimalFormatSymbols::kExponentialSymbol);
    const std::string nan = symbol(icu::DecimalFormatSymbols::kNaNSymbol);
    const std::string infinity = symbol(icu::DecimalFormatSymbols::kInfinitySymbol);
    // One buffer serves all four affixes, so each is converted to a string of its own before the
    // next call overwrites it.
    icu::UnicodeString affix;
    const std::string positivePrefix = intl::toUtf8(format->getPositivePrefix(affix));
    const std::string negativePrefix = intl::toUtf8(format->getNegativePrefix(affix));
    const std::string positiveSuffix = intl::toUtf8(format->getPositiveSuffix(affix));
    const std::string negativeSuffix = intl::toUtf8(format->getNegativeSuffix(affix));

    // NaN stands without prefix or suffix and is therefore tested before either is required.
    if (startsWith(text, 0, nan)) return std::numeric_limits<double>::quiet_NaN();

    // The longer of the two prefixes that match picks the sign.
    std::size_t position = 0;
    // Under "0" the positive prefix is empty and matches any text. "-5" matches both prefixes, and
    // the longer "-" makes it negative.
    bool positive = startsWith(text, 0, positivePrefix);
    bool negative = startsWith(text, 0, negativePrefix);
    if (positive && negative && positivePrefix.size() != negativePrefix.size()) {
        (positivePrefix.size() > negativePrefix.size() ? negative : positive) = false;
    }
    // When both signs are still open here the prefixes are equal, so either length gives the same
    // position.
    if (positive) {
        position = positivePrefix.size();
    } else if (negative) {
        position = negativePrefix.size();
    } else {
        unparseable(text, 0);
    }

    const auto* bytes = reinterpret_cast<const std::uint8_t*>(text.data());
    auto length = platform::narrow<std::int32_t>(text.size(), "number text");
    // Accepts the decimal digits of any script and returns -1 for other characters and for
    // ill-formed bytes. next is set past the whole character, which may take several bytes; at
    // must lie inside the text.
    auto digitAt = [&](std::size_t at, std::size_t& next) -> int {
        auto i = static_cast<std::int32_t>(at);
        UChar32 c;
        U8_NEXT(bytes, i, length, c);
        next = static_cast<std::size_t>(i);
        return c >= 0 ? u_charDigitValue(c) : -1;
    };

    Scanned number;
    bool infinite = false;
    if (startsWith(text, position, infinity)) {
        infinite = true;
        position += infinity.size();
    } else {
        bool sawDecimal = false, sawDigit = false;
        // integerDigits ends up as the point's place in the digits kept. "100.20" counts 3 and
        // collects "10020"; "0.05" skips the first zero, goes to -1 at the second and collects
        // "5".
        std::int64_t integerDigits = 0, exponent = 0;
        std::optional<std::size_t> backup;  // a grouping separator counts only when a digit follows
        while (position < text.size()) {
            std::size_t next = 0;
            int digit = digitAt(position, next);
            if (digit >= 0 && digit <= 9) {
                sawDigit = true;
                backup.reset();
                if (digit == 0 && number.digits.empty()) {
                    if (!sawDecimal) {
                        // leading zero of the integer part: no significant digit
                    } else {
                        --integerDigits;  // a zero right after the point shifts the point
                    }
                } else {
                    number.digits += static_cast<char>('0' + digit);
                    if (!sawDecimal) ++integerDigits;
                }
                position = next;
            } else if (!decimal.empty() && startsWith(text, position, decimal)) {
                if (sawDecimal) break;
                sawDecimal = true;
                position += decimal.size();
            } else if (!grouping.empty() && startsWith(text, position, grouping)) {
                if (sawDecimal) break;
                backup = position;
                // Needs a digit before it. Without a digit after it the position stays at the
                // mark, so "12E" under "0" reads 12 and leaves the "E". Only a minus is read as
                // the exponent's sign.
                position += grouping.size();
            } else if (!exponentMark.empty() && startsWith(text, position, exponentMark) && sawDigit) {
                std::size_t at = position + exponentMark.size();
                bool negativeExponent = startsWith(text, at, minus);
                if (negativeExponent) at += minus.size();
                std::int64_t value = 0;
                bool any = false;
                while (at < text.size()) {
                    std::size_t after = 0;
                    int d = digitAt(at, after);
                    if (d < 0 || d > 9) break;
                    // The cap keeps a long run of exponent digits from overflowing, and is far
                    // beyond what a double can hold.
                    value = std::min<std::int64_t>(value * 10 + d, 1'000'000'000);
                    any = true;
                    at = after;
                }
                if (any) {
                    exponent = negativeExponent ? -value : value;
                    position = at;
                }
                break;
            } else {
                break;
            }
        }
        // Steps back in front of a trailing separator, so "12," ends after the 2 and the suffix is
        // looked for at the comma.
        if (backup) position = *backup;
        if (!sawDigit) unparseable(text, 0);  // the index where reading began, before any sign
        while (!number.digits.empty() && number.digits.back() == '0') number.digits.pop_back();
        // decimalAt counts from the left, so stripping trailing zeros leaves it right. It also
        // makes "12.00" whole: "12" with the point at 2.
        number.decimalAt = integerDigits + exponent;
    }

    // The suffix must follow; when both signs are still open it decides.
    if (positive) positive = startsWith(text, position, positiveSuffix);
    if (negative) negative = startsWith(text, position, negativeSuffix);
    if (positive && negative && positiveSuffix.size() != negativeSuffix.size()) {
        (positiveSuffix.size() > negativeSuffix.size() ? negative : positive) = false;
    }
    // Exactly one sign may remain. When neither does, the required suffix is missing, and the
    // index points to where it should have begun.
    if (positive == negative) unparseable(text, position);
    const bool isNegative = !positive;

    if (infinite) return isNegative ? -std::numeric_limits<double>::infinity() : std::numeric_limits<double>::infinity();

    const std::int32_t multiplier = format->getMultiplier();
    // The multiplier is undone here. Under "0%", whose multiplier is 100, "200%" gives the integer
    // 2 and "50%" the double 0.5.
    if (auto whole = asLong(number, isNegative)) {
        if (multiplier == 1) return *whole;
        if (*whole % multiplier == 0) return *whole / multiplier;
        return static_cast<double>(*whole) / multiplier;
    }
    // Reached by fractions, by values outside the 64-bit range and by negative zero, which an
    // integer cannot express.
    double value = asDouble(number, isNegative);
    if (multiplier != 1) value /= multiplier;
    return value;
}

// ---- bytes, random, roots ----

std::int32_t NumberUtils::byteArrayToInt(std::span<const std::uint8_t> bytes) {
    // Extra bytes after the fourth are ignored.
    if (bytes.size() < 4) throw std::out_of_range("byteArrayToInt needs four bytes, got " + std::to_string(bytes.size()));
    // The highest byte comes first. Widening to unsigned before the shift keeps a byte of 0x80 or
    // more from running into the sign bit of an int; FF FF FF FE gives -2.
    std::uint32_t value = (std::uint32_t{bytes[0]} << 24) | (std::uint32_t{bytes[1]} << 16) |
                          (std::uint32_t{bytes[2]} << 8) | std::uint32_t{bytes[3]};
    return static_cast<std::int32_t>(value);
}

// The reverse of byteArrayToInt, highest byte first: 258 gives 0, 0, 1, 2. Shifting the unsigned
// form avoids copies of the sign bit.
std::vector<std::uint8_t> NumberUtils::intToByteArray(std::int32_t value) {
    auto v = static_cast<std::uint32_t>(value);
    return {static_cast<std::uint8_t>(v >> 24), static_cast<std::uint8_t>(v >> 16), static_cast<std::uint8_t>(v >> 8),
            static_cast<std::uint8_t>(v)};
}

// All 32 bits are random, so negative results are as possible as positive ones.
std::int32_t NumberUtils::random() {
    std::uint8_t b[4];
    platform::random::fill(b);
    return static_cast<std::int32_t>(std::uint32_t{b[0]} << 24 | std::uint32_t{b[1]} << 16 | std::uint32_t{b[2]} << 8 |
                                     std::uint32_t{b[3]});
}

std::int32_t NumberUtils::random(std::int32_t bound) {
    // Must come before the cast, which would turn a negative bound into a huge unsigned one.
    if (bound <= 0) throw std::invalid_argument("bound must be positive");
    return static_cast<std::int32_t>(platform::random::below(static_cast<std::uint64_t>(bound)));
}

// Square and cube roots have their own paths. The cube root also covers negative values: -8 gives
// -2, where std::pow with a fractional exponent would give NaN.
double NumberUtils::root(double value, double degree) {
    if (degree == 2) return std::sqrt(value);
    if (degree == 3) {
        // The C library's cube root may be an ulp off even on exact cubes
        // (27 gives 3.0000000000000004); take the neighbour whose cube is closest.
        double r = std::cbrt(value);
        // Zero, infinity and NaN are final; comparing cubes could not improve them.
        if (r == 0 || !std::isfinite(r)) return r;
        auto error = [value](double x) {
            // Cubing in long double keeps the comparison from being blurred by rounding where that
            // type is wider than double.
            long double wide = x;
            return std::fabs(wide * wide * wide - static_cast<long double>(value));
        };
        double best = r;
        for (double candidate : {std::nextafter(r, -HUGE_VAL), std::nextafter(r, HUGE_VAL)}) {
            // The strict comparison keeps the library's result on a tie.
            if (error(candidate) < error(best)) best = candidate;
        }
        return best;
    }
    return std::pow(value, 1 / degree);
}

}  // namespace digitalsignatures::util
