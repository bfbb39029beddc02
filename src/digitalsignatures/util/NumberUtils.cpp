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
#include "platform/ThreadCache.hpp"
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

std::unique_ptr<icu::DecimalFormat> decimalFormat(std::string_view javaSpelling, const std::string& pattern) {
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

std::unique_ptr<icu::DecimalFormat> copyOf(const icu::DecimalFormat& format) {
    std::unique_ptr<icu::DecimalFormat> copy(format.clone());
    if (!copy) throw std::bad_alloc();
    return copy;
}

// A decimal pattern made ready in the default locale, once per thread. No
// call changes these formatters: each setting a double needs has its own.
struct PreparedNumber {
    explicit PreparedNumber(std::string_view javaSpelling) {
        const std::string pattern = javaPattern(javaSpelling);
        exact = decimalFormat(javaSpelling, pattern);
        multiplier = exact->getMultiplier();
        // Doubles are scaled before they are formatted.
        rounding = copyOf(*exact);
        rounding->setMultiplier(1);
        shortest = copyOf(*rounding);
        shortest->setRoundingMode(icu::DecimalFormat::kRoundUnnecessary);

        exponent = exact->isScientificNotation();
        // Rounding to fraction digits only, which doubles are judged by here.
        fixedPoint = !exponent && !exact->areSignificantDigitsUsed() && exact->getRoundingIncrement() == 0;
        maxInteger = exact->getMaximumIntegerDigits();
        maxFraction = exact->getMaximumFractionDigits();
        // The patterns the JDK formats doubles of on its fast path.
        const bool currency = pattern.find("\xC2\xA4") != std::string::npos;
        fastPath = exact->isGroupingUsed() && exact->getGroupingSize() == 3 && multiplier == 1 &&
                   !exact->isDecimalSeparatorAlwaysShown() && !exponent && exact->getMinimumIntegerDigits() == 1 &&
                   exact->getMinimumFractionDigits() == (currency ? 2 : 0) && maxFraction == (currency ? 2 : 3);

        const icu::DecimalFormatSymbols& symbols = *exact->getDecimalFormatSymbols();
        auto symbol = [&](icu::DecimalFormatSymbols::ENumberFormatSymbol s) {
            return intl::toUtf8(symbols.getConstSymbol(s));
        };
        decimal = symbol(icu::DecimalFormatSymbols::kDecimalSeparatorSymbol);
        // A pattern without grouping reads no grouping separator: "1.000"
        // under "0" is 1.
        if (exact->isGroupingUsed()) grouping = symbol(icu::DecimalFormatSymbols::kGroupingSeparatorSymbol);
        minus = symbol(icu::DecimalFormatSymbols::kMinusSignSymbol);
        exponentMark = symbol(icu::DecimalFormatSymbols::kExponentialSymbol);
        nan = symbol(icu::DecimalFormatSymbols::kNaNSymbol);
        infinity = symbol(icu::DecimalFormatSymbols::kInfinitySymbol);
        icu::UnicodeString affix;
        positivePrefix = intl::toUtf8(exact->getPositivePrefix(affix));
        negativePrefix = intl::toUtf8(exact->getNegativePrefix(affix));
        positiveSuffix = intl::toUtf8(exact->getPositiveSuffix(affix));
        negativeSuffix = intl::toUtf8(exact->getNegativeSuffix(affix));
    }

    std::unique_ptr<icu::DecimalFormat> exact;     // as the pattern reads: integers, decimals
    std::unique_ptr<icu::DecimalFormat> rounding;  // doubles, scaled: rounds as the pattern says
    std::unique_ptr<icu::DecimalFormat> shortest;  // doubles, scaled: refuses to round
    std::int32_t multiplier = 1;
    bool exponent = false;
    bool fixedPoint = false;
    bool fastPath = false;
    std::int32_t maxInteger = 0, maxFraction = 0;
    std::string decimal, grouping, minus, exponentMark, nan, infinity;
    std::string positivePrefix, negativePrefix, positiveSuffix, negativeSuffix;
};

const PreparedNumber& prepared(std::string_view pattern, std::shared_ptr<PreparedNumber>& keep) {
    thread_local platform::ThreadCache<PreparedNumber> cache;
    keep = cache.get({pattern, icu::Locale::getDefault().getName()}, [&] { return PreparedNumber(pattern); });
    return *keep;
}

std::string formatDecimalText(const icu::DecimalFormat& format, std::string_view number, UErrorCode& status) {
    icu::UnicodeString out;
    format.format(icu::StringPiece(number.data(), platform::narrow<std::int32_t>(number.size(), "number text")), out,
                  nullptr, status);
    return intl::toUtf8(out);
}

std::string formatExact(std::string_view pattern, std::string_view decimalNumber) {
    std::shared_ptr<PreparedNumber> keep;
    const PreparedNumber& format = prepared(pattern, keep);
    UErrorCode status = U_ZERO_ERROR;
    std::string text = formatDecimalText(*format.exact, decimalNumber, status);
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
    std::shared_ptr<PreparedNumber> keep;
    const PreparedNumber& format = prepared(pattern, keep);
    icu::UnicodeString out;
    format.exact->format(static_cast<int64_t>(value), out);
    return intl::toUtf8(out);
}

namespace {

// The shortest decimal digits that read back as a double (none of the
// binary tail): magnitude = digits × 10^exponent, digits without trailing
// zeros.
struct Shortest {
    std::array<char, 32> buffer{};  // at most 24 characters for a double
    std::string_view text;          // as ICU reads it, scientific
    std::array<char, 20> digitBuffer{};
    std::string_view digits;  // of the magnitude
    int exponent = 0;         // of the last digit
    bool negative = false;

    explicit Shortest(double value) {
        const auto end =
            std::to_chars(buffer.data(), buffer.data() + buffer.size(), value, std::chars_format::scientific).ptr;
        text = std::string_view(buffer.data(), static_cast<std::size_t>(end - buffer.data()));
        const std::size_t e = text.find('e');
        std::size_t count = 0;
        for (char c : text.substr(0, e)) {
            if (c >= '0' && c <= '9') digitBuffer[count++] = c;
        }
        while (count > 1 && digitBuffer[count - 1] == '0') --count;
        digits = std::string_view(digitBuffer.data(), count);
        negative = text.front() == '-';
        int exponent10 = 0;
        std::from_chars(text.data() + e + 1 + (text[e + 1] == '+'), text.data() + text.size(), exponent10);
        exponent = exponent10 - static_cast<int>(count) + 1;
    }

    std::string decimal(std::string_view otherDigits, int otherExponent) const {
        return (negative ? "-" : "") + std::string(otherDigits) + "e" + std::to_string(otherExponent);
    }
};

// Where the JDK rounds a double otherwise than by its exact binary value:
// outside its fast path it rounds the shortest decimal digits of the double
// (Double.toString's), and when those end in a 5 just at the place rounded
// away, it does not look at the binary value in two cases. A whole number
// (below 2^63) goes up: 25 under "0E0" is 3E1. A value below 10^-3 of one
// digit, 5, rounded away entirely goes down: 0.0005 under "#,##0.###" is 0,
// since the JDK's text of it, 5.0E-4, ends in an exact tie. The already
// rounded decimal text, or absent where the binary value decides.
std::optional<std::string> jdkTie(double value, const Shortest& s, const PreparedNumber& format) {
    const auto count = static_cast<std::int64_t>(s.digits.size());
    // The index in digits of the first one rounded away.
    const std::int64_t cut = format.exponent ? std::int64_t{format.maxInteger} + format.maxFraction
                                             : std::int64_t{s.exponent} + count + format.maxFraction;
    if (cut != count - 1 || s.digits.back() != '5') return std::nullopt;
    const double magnitude = std::fabs(value);
    if (magnitude < 0x1p63 && magnitude == std::trunc(magnitude) && cut > 0) {
        std::string up(s.digits.substr(0, s.digits.size() - 1));
        std::size_t i = up.size();
        while (i > 0 && up[i - 1] == '9') up[--i] = '0';
        if (i == 0) {
            up.insert(0, 1, '1');
        } else {
            ++up[i - 1];
        }
        return s.decimal(up, s.exponent + 1);  // the unit of the digit before the 5
    }
    if (!format.exponent && cut == 0 && magnitude < 1e-3) return s.negative ? "-0" : "0";
    return std::nullopt;
}

__extension__ typedef unsigned __int128 Wide;

int bitLength(Wide v) {
    int n = 0;
    while (v != 0) {
        v >>= 1;
        ++n;
    }
    return n;
}

// The sign of |value| - digits × 10^exponent, computed exactly; absent where
// 128 bits cannot hold the comparison.
std::optional<int> compareExact(double value, std::string_view digits, int exponent) {
    int binary = 0;
    const double fraction = std::frexp(std::fabs(value), &binary);
    auto mantissa = static_cast<std::uint64_t>(std::ldexp(fraction, 53));
    binary -= 53;  // |value| = mantissa × 2^binary
    std::uint64_t decimal = 0;
    for (char c : digits) decimal = decimal * 10 + static_cast<std::uint64_t>(c - '0');
    // Compare mantissa × 2^binary with decimal × 2^exponent × 5^exponent,
    // moving the fives to whichever side keeps them whole.
    Wide left = mantissa, right = decimal;
    const int fives = exponent < 0 ? -exponent : exponent;
    if (fives > 27) return std::nullopt;  // 5^27 < 2^63
    Wide five = 1;
    for (int i = 0; i < fives; ++i) five *= 5;
    (exponent < 0 ? left : right) *= five;
    int shift = binary - exponent;  // left × 2^shift against right
    auto compare = [](Wide a, int aShift, Wide b) -> std::optional<int> {  // a × 2^aShift against b, aShift >= 0
        if (a == 0) return b == 0 ? 0 : -1;
        if (bitLength(a) + aShift > 127) return 1;  // b stays below 2^127
        a <<= aShift;
        return a < b ? -1 : a > b ? 1 : 0;
    };
    if (shift >= 0) return compare(left, shift, right);
    const auto flipped = compare(right, -shift, left);
    return flipped ? std::optional<int>(-*flipped) : std::nullopt;
}

}  // namespace

std::string NumberUtils::formatDouble(double value, std::string_view pattern, bool inMessage) {
    std::shared_ptr<PreparedNumber> keep;
    const PreparedNumber& format = prepared(pattern, keep);
    // The JDK writes NaN as the symbol alone, with neither sign nor affixes.
    if (std::isnan(value)) return format.nan;
    // A percent or per-mille pattern scales the double itself before rounding.
    if (format.multiplier != 1) value *= format.multiplier;
    // ICU writes a double by its shortest digits (0.1, not 0.100000000000000005
    // under many fraction digits) and rounds those half-even. The rounding is
    // the exact binary value's but for a tie on those digits: a last 5,
    // rounded away (no other boundary lies between the digits and the value).
    auto icuDouble = [&] {
        icu::UnicodeString out;
        format.rounding->format(value, out);
        return intl::toUtf8(out);
    };
    if (!std::isfinite(value)) return icuDouble();
    if (format.fixedPoint && format.maxFraction <= 22) {
        // A value of no more fraction digits than shown (1234.5 under two)
        // is written in full: nothing rounds.
        static constexpr double kTens[] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,  1e8,  1e9,  1e10, 1e11,
                                           1e12, 1e13, 1e14, 1e15, 1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};
        const double ten = kTens[format.maxFraction], scaled = value * ten;
        if (std::fabs(scaled) < 0x1p53 && scaled == std::trunc(scaled) && std::fma(value, ten, -scaled) == 0) {
            return icuDouble();
        }
    }
    const Shortest shortest(value);
    const bool jdkFastPath =
        format.fastPath && !inMessage && std::fabs(value) <= std::numeric_limits<std::int32_t>::max();
    UErrorCode status = U_ZERO_ERROR;
    auto rounded = [&](std::string_view decimal) {
        std::string out = formatDecimalText(*format.rounding, decimal, status);
        intl::check(status, "DecimalFormat::format");
        return out;
    };
    if (!jdkFastPath) {
        if (const auto tie = jdkTie(value, shortest, format)) return rounded(*tie);
    }
    if (shortest.digits.back() != '5') return icuDouble();
    if (format.fixedPoint) {
        if (-shortest.exponent <= format.maxFraction) return icuDouble();  // shown in full
    } else {
        std::string text = formatDecimalText(*format.shortest, shortest.text, status);
        if (U_SUCCESS(status)) return text;
        status = U_ZERO_ERROR;
    }
    // The binary value lies above or below the digits (0.615 is
    // 0.61499999...), within one unit of the last digit: one more digit
    // tells which.
    const auto side = compareExact(value, shortest.digits, shortest.exponent);
    if (!side) return rounded(exactDecimal(value));
    if (*side == 0) return rounded(shortest.text);
    std::string digits(shortest.digits);
    if (*side > 0) {
        digits += '1';
    } else {
        digits.back() = '4';
        digits += '9';
    }
    return rounded(shortest.decimal(digits, shortest.exponent - 1));
}

std::string NumberUtils::format(const platform::BigInteger& value) {
    return formatExact(INTEGER_FORMAT_PATTERN, value.toDecimal());
}

std::string NumberUtils::format(const platform::BigDecimal& value) {
    return formatExact(DECIMAL_FORMAT_PATTERN, value.toScientificString());
}

std::string NumberUtils::format(const Number& value) { return format(value, DECIMAL_FORMAT_PATTERN); }

std::string NumberUtils::formatAny(const Number& value, std::string_view pattern, bool inMessage) {
    struct Visitor {
        std::string_view pattern;
        bool inMessage;
        std::string operator()(std::int64_t v) const { return formatInteger(v, pattern); }
        std::string operator()(double v) const { return formatDouble(v, pattern, inMessage); }
        std::string operator()(const platform::BigInteger& v) const { return formatExact(pattern, v.toDecimal()); }
        std::string operator()(const platform::BigDecimal& v) const {
            return formatExact(pattern, v.toScientificString());
        }
    };
    return std::visit(Visitor{pattern, inMessage}, value);
}

std::string NumberUtils::format(const Number& value, std::string_view pattern) {
    return formatAny(value, pattern, false);
}

std::string NumberUtils::formatInMessage(const Number& value, std::string_view pattern) {
    return formatAny(value, pattern, true);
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

std::optional<NumberUtils::Number> NumberUtils::parse(std::optional<std::string_view> maybeText,
                                                      std::string_view pattern) {
    if (isBlank(maybeText)) return std::nullopt;
    std::string_view text = *maybeText;
    std::shared_ptr<PreparedNumber> keep;
    const PreparedNumber& format = prepared(pattern, keep);
    const std::string& decimal = format.decimal;
    const std::string& grouping = format.grouping;
    const std::string& minus = format.minus;
    const std::string& exponentMark = format.exponentMark;
    const std::string& nan = format.nan;
    const std::string& infinity = format.infinity;
    const std::string& positivePrefix = format.positivePrefix;
    const std::string& negativePrefix = format.negativePrefix;
    const std::string& positiveSuffix = format.positiveSuffix;
    const std::string& negativeSuffix = format.negativeSuffix;

    if (startsWith(text, 0, nan)) return std::numeric_limits<double>::quiet_NaN();

    // The longer of the two prefixes that match picks the sign.
    std::size_t position = 0;
    bool positive = startsWith(text, 0, positivePrefix);
    bool negative = startsWith(text, 0, negativePrefix);
    if (positive && negative && positivePrefix.size() != negativePrefix.size()) {
        (positivePrefix.size() > negativePrefix.size() ? negative : positive) = false;
    }
    if (positive) {
        position = positivePrefix.size();
    } else if (negative) {
        position = negativePrefix.size();
    } else {
        unparseable(text, 0);
    }

    const auto* bytes = reinterpret_cast<const std::uint8_t*>(text.data());
    auto length = platform::narrow<std::int32_t>(text.size(), "number text");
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
        if (backup) position = *backup;
        if (!sawDigit) unparseable(text, 0);  // the index where reading began, before any sign
        while (!number.digits.empty() && number.digits.back() == '0') number.digits.pop_back();
        number.decimalAt = integerDigits + exponent;
    }

    // The suffix must follow; when both signs are still open it decides.
    if (positive) positive = startsWith(text, position, positiveSuffix);
    if (negative) negative = startsWith(text, position, negativeSuffix);
    if (positive && negative && positiveSuffix.size() != negativeSuffix.size()) {
        (positiveSuffix.size() > negativeSuffix.size() ? negative : positive) = false;
    }
    if (positive == negative) unparseable(text, position);
    const bool isNegative = !positive;

    if (infinite) return isNegative ? -std::numeric_limits<double>::infinity() : std::numeric_limits<double>::infinity();

    const std::int32_t multiplier = format.multiplier;
    if (auto whole = asLong(number, isNegative)) {
        if (multiplier == 1) return *whole;
        if (*whole % multiplier == 0) return *whole / multiplier;
        return static_cast<double>(*whole) / multiplier;
    }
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
