/*
 * Defines a generator of random text whose length and pattern are fixed at construction. A pattern
 * is an enum value, and its name and alphabet sit in a row of the EnumRows specialisation at the
 * end, where the platform's enum lookup finds them. The alphabets are named constants so that the
 * source file can check the composite ones against their parts while compiling.
 */
#pragma once
#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "platform/EnumTable.hpp"

namespace digitalsignatures::util {

// Random texts used as identifiers (serial numbers, transaction ids), drawn
// from the program's one cryptographic source so that they cannot be foreseen.
class RandomGenerator {
public:
    // A new value also needs a row in EnumRows below, as getPattern takes the alphabet from there.
    enum class RandomPattern {
        DIGITS,
        HEX,
        LETTER_UPERCASE,
        LETTER_LOWERCASE,
        LETTER,
        LETTER_OR_DIGIT,
        LETTER_OR_DIGIT_LOWERCASE,
        LETTER_OR_DIGIT_UPERCASE,
    };

    // Any length is accepted, negative ones included; generate() deals with them.
    explicit RandomGenerator(std::int32_t length, RandomPattern pattern = RandomPattern::LETTER_OR_DIGIT)
        : length_(length), pattern_(pattern) {}
    virtual ~RandomGenerator() = default;

    // `length` characters drawn uniformly from the pattern's alphabet; the
    // empty text for a length of 0 or less.
    virtual std::string generate() const;

    std::int32_t length() const noexcept { return length_; }
    RandomPattern pattern() const noexcept { return pattern_; }

    static std::string_view getPattern(RandomPattern pattern);

private:
    std::int32_t length_;
    RandomPattern pattern_;
};

struct RandomPatternRow {
    RandomGenerator::RandomPattern value;
    std::string_view name;
    // The alphabet's size sets how much chance each character carries: 32 characters of HEX hold
    // 128 bits, 32 of DIGITS about 106.
    std::string_view pattern;
};

}  // namespace digitalsignatures::util

namespace digitalsignatures::util::detail {
// A character must appear only once in an alphabet, or it would be drawn more often than the
// others.
inline constexpr std::string_view kDigits = "0123456789";
inline constexpr std::string_view kUpper = "ABCDEFGHIJKLMNOPQRSTUVWXYZ";
inline constexpr std::string_view kLower = "abcdefghijklmnopqrstuvwxyz";
inline constexpr std::string_view kLetter = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz";
inline constexpr std::string_view kLetterOrDigit = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
inline constexpr std::string_view kLowerOrDigit = "abcdefghijklmnopqrstuvwxyz0123456789";
inline constexpr std::string_view kUpperOrDigit = "ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
}  // namespace digitalsignatures::util::detail

// Kept beside the enum because a specialisation must be declared before the first use that would
// instantiate the general template.
template <>
struct platform::EnumRows<digitalsignatures::util::RandomGenerator::RandomPattern> {
    using P = digitalsignatures::util::RandomGenerator::RandomPattern;
    // Rows follow the order of the enum. The size must grow with them: too large a number leaves
    // an empty row, too small a one does not compile.
    static constexpr std::array<digitalsignatures::util::RandomPatternRow, 8> rows{{
        {P::DIGITS, "DIGITS", digitalsignatures::util::detail::kDigits},
        {P::HEX, "HEX", "0123456789abcdef"},
        {P::LETTER_UPERCASE, "LETTER_UPERCASE", digitalsignatures::util::detail::kUpper},
        {P::LETTER_LOWERCASE, "LETTER_LOWERCASE", digitalsignatures::util::detail::kLower},
        {P::LETTER, "LETTER", digitalsignatures::util::detail::kLetter},
        {P::LETTER_OR_DIGIT, "LETTER_OR_DIGIT", digitalsignatures::util::detail::kLetterOrDigit},
        {P::LETTER_OR_DIGIT_LOWERCASE, "LETTER_OR_DIGIT_LOWERCASE", digitalsignatures::util::detail::kLowerOrDigit},
        {P::LETTER_OR_DIGIT_UPERCASE, "LETTER_OR_DIGIT_UPERCASE", digitalsignatures::util::detail::kUpperOrDigit},
    }};
};
