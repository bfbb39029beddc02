/*
 * Classifies single code points with ICU's Unicode categories and combines each test with a fixed
 * answer for an absent character: false for the AndNotNull forms, true for the OrNull forms.
 */
#include "digitalsignatures/util/ConditionUtils.hpp"

#include <unicode/uchar.h>

namespace digitalsignatures::util {

namespace {

// Digits of other scripts count too, such as U+0665, while U+00BD (one half) does not, being in
// category No.
bool isDigit(char32_t c) { return u_charType(static_cast<UChar32>(c)) == U_DECIMAL_DIGIT_NUMBER; }
bool isLetter(char32_t c) { return u_isalpha(static_cast<UChar32>(c)) != 0; }
bool isLetterOrDigit(char32_t c) { return isLetter(c) || isDigit(c); }

}  // namespace

bool ConditionUtils::isDigitAndNotNull(std::optional<char32_t> c) noexcept { return c && isDigit(*c); }
bool ConditionUtils::isDigitOrNull(std::optional<char32_t> c) noexcept { return !c || isDigit(*c); }
bool ConditionUtils::isLetterAndNotNull(std::optional<char32_t> c) noexcept { return c && isLetter(*c); }
bool ConditionUtils::isLetterOrNull(std::optional<char32_t> c) noexcept { return !c || isLetter(*c); }
bool ConditionUtils::isLetterOrDigitAndNotNull(std::optional<char32_t> c) noexcept { return c && isLetterOrDigit(*c); }
bool ConditionUtils::isLetterOrDigitOrNull(std::optional<char32_t> c) noexcept { return !c || isLetterOrDigit(*c); }

}  // namespace digitalsignatures::util
