/*
 * Converts decimal text to and from an unscaled integer and a scale, where the value is the
 * integer times ten to the power of minus the scale. Parsing gathers the digits without the point
 * and derives the scale; the two printing methods put the point or the exponent back.
 */
#include "platform/BigDecimal.hpp"

#include <charconv>
#include <limits>

#include "platform/NumberFormatError.hpp"

namespace platform {

namespace {

bool isDigit(char c) { return c >= '0' && c <= '9'; }

}  // namespace

// Example: "-12.50e3" gives digits "-1250", two fraction digits and exponent 3, so the scale is 2
// - 3 = -1 and the value -12500. Trailing zeros are kept in the digits.
BigDecimal BigDecimal::parse(std::string_view text) {
    std::size_t i = 0;
    std::string digits;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) {
        if (text[i] == '-') digits += '-';
        ++i;
    }
    std::size_t integerDigits = 0, fractionDigits = 0;
    while (i < text.size() && isDigit(text[i])) digits += text[i++], ++integerDigits;
    if (i < text.size() && text[i] == '.') {
        ++i;
        while (i < text.size() && isDigit(text[i])) digits += text[i++], ++fractionDigits;
    }
    // One side of the point may be empty, so "5." and ".5" pass, but "." or a lone sign does not.
    if (integerDigits + fractionDigits == 0) throw NumberFormatError::forInput(text);
    std::int64_t exponent = 0;
    if (i < text.size() && (text[i] == 'e' || text[i] == 'E')) {
        ++i;
        std::size_t start = i;
        if (i < text.size() && (text[i] == '+' || text[i] == '-')) ++i;
        std::size_t digitsStart = i;
        while (i < text.size() && isDigit(text[i])) ++i;
        if (i == digitsStart) throw NumberFormatError::forInput(text);
        std::string_view expText = text.substr(start, i - start);
        // from_chars takes a minus sign but not a plus, so the plus is dropped first.
        if (expText.front() == '+') expText.remove_prefix(1);
        auto [end, ec] = std::from_chars(expText.data(), expText.data() + expText.size(), exponent);
        if (ec != std::errc{} || end != expText.data() + expText.size()) {
            throw NumberFormatError("Exponent overflow. Input: \"" + std::string(text) + "\"");
        }
    }
    // Anything left over, such as a blank or a second point, rejects the whole text.
    if (i != text.size()) throw NumberFormatError::forInput(text);
    std::int64_t scale = static_cast<std::int64_t>(fractionDigits) - exponent;
    if (scale > std::numeric_limits<std::int32_t>::max() || scale < std::numeric_limits<std::int32_t>::min()) {
        throw NumberFormatError("Scale out of range. Input: \"" + std::string(text) + "\"");
    }
    return BigDecimal(BigInteger::fromDecimal(digits), static_cast<std::int32_t>(scale));
}

std::string BigDecimal::toPlainString() const {
    std::string digits = unscaled_.toDecimal();
    bool negative = !digits.empty() && digits.front() == '-';
    // The sign is set aside so that padding zeros go between it and the digits.
    if (negative) digits.erase(0, 1);
    if (scale_ <= 0) {
        // Zero stays "0" however negative the scale. The scale is widened before negation because
        // the smallest 32-bit value has no positive counterpart.
        if (digits != "0") digits.append(static_cast<std::size_t>(-static_cast<std::int64_t>(scale_)), '0');
    } else {
        auto scale = static_cast<std::size_t>(scale_);
        // Pads until one digit stands before the point: 5 with scale 3 becomes "0005", then
        // "0.005".
        if (digits.size() <= scale) digits.insert(0, scale - digits.size() + 1, '0');
        digits.insert(digits.size() - scale, 1, '.');
    }
    return negative ? "-" + digits : digits;
}

// Appends the negated scale to the unscaled digits without moving the point, so 12.50 prints as
// "1250E-2".
std::string BigDecimal::toScientificString() const {
    std::string text = unscaled_.toDecimal();
    if (scale_ != 0) text += "E" + std::to_string(-static_cast<std::int64_t>(scale_));
    return text;
}

}  // namespace platform
