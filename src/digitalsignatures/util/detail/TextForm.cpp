/*
 * Turns floating-point numbers and single UTF-16 units into text. Both number overloads share one
 * template that takes the shortest scientific digits and lays them out again around the decimal
 * point.
 */
#include "digitalsignatures/util/detail/TextForm.hpp"

#include "digitalsignatures/util/detail/Utf16.hpp"

#include <charconv>
#include <cmath>
#include <cstdlib>

namespace digitalsignatures::util::detail {

namespace {

// Shortest round-trip digits, then the platform's layout: plain decimal for
// magnitudes in [1e-3, 1e7), else d.dddE<exp>; always one fractional digit.
template <class F>
std::string layout(F value) {
    // NaN and infinities have no exponent to split at, so they must leave before the parsing
    // below.
    if (std::isnan(value)) return "NaN";
    if (std::isinf(value)) return value < 0 ? "-Infinity" : "Infinity";
    if (value == 0) return std::signbit(value) ? "-0.0" : "0.0";
    char buf[64];
    auto [end, ec] = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::scientific);
    (void)ec;
    std::string_view sci(buf, static_cast<std::size_t>(end - buf));
    std::string out;
    if (sci.front() == '-') {
        out += '-';
        sci.remove_prefix(1);
    }
    std::size_t e = sci.find('e');
    std::string digits;
    for (char c : sci.substr(0, e)) {
        if (c != '.') digits += c;
    }
    // The exponent text carries a sign and a leading zero, as in "+03", which atoi accepts.
    int exponent = std::atoi(std::string(sci.substr(e + 1)).c_str());
    if (exponent >= -3 && exponent < 7) {
        if (exponent < 0) {
            out += "0.";
            // 0.00123 arrives as digits "123" with exponent -3, so two zeros go in after the
            // point.
            out.append(static_cast<std::size_t>(-exponent - 1), '0');
            out += digits;
        } else {
            std::size_t intLen = static_cast<std::size_t>(exponent) + 1;
            // 100 arrives as digit "1" with exponent 2 and is padded to "100", then ends as
            // "100.0"; 1234.5 needs no padding and splits after four digits.
            if (digits.size() < intLen) digits.append(intLen - digits.size(), '0');
            out += digits.substr(0, intLen);
            out += '.';
            out += digits.size() > intLen ? digits.substr(intLen) : "0";
        }
    } else {
        out += digits[0];
        out += '.';
        out += digits.size() > 1 ? digits.substr(1) : "0";
        out += 'E';
        out += std::to_string(exponent);
    }
    return out;
}

}  // namespace

std::string floatingText(double value) { return layout(value); }
// Kept apart from double because the shortest digits depend on the type: 0.1f gives "0.1", but
// widened first it would give "0.10000000149011612".
std::string floatingText(float value) { return layout(value); }

std::string charText(char16_t unit) { return utf16ToUtf8(std::u16string_view(&unit, 1)); }

}  // namespace digitalsignatures::util::detail
