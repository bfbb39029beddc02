/*
 * Pins down how the condition helpers treat null, empty, blank and NaN input. Null pointers, empty
 * optionals and whitespace-only text all count as empty, and lookups in a null map simply find
 * nothing. The character and number checks come in two forms that differ in their answer for an
 * absent value, and the last test runs through both. No state is shared between the tests.
 */
#include "digitalsignatures/util/ConditionUtils.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

using digitalsignatures::util::ConditionUtils;

namespace {
// NaN compares false with zero in each direction. It is a present value, so it separates "absent"
// from "fails the comparison".
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
}

TEST(ConditionUtils, Emptiness) {
    const std::map<std::string, int>* absentMap = nullptr;
    const char* absentChars = nullptr;
    const std::vector<int> none;
    // Text made up of whitespace alone counts as empty, whichever overload receives it.
    EXPECT_TRUE(ConditionUtils::isEmpty("\t"));
    EXPECT_TRUE(ConditionUtils::isEmpty(std::string(" \r\n ")));
    EXPECT_TRUE(ConditionUtils::isEmpty(absentChars));
    EXPECT_TRUE(ConditionUtils::isEmpty(std::optional<std::string>()));
    EXPECT_FALSE(ConditionUtils::isEmpty(std::string(" a ")));
    EXPECT_TRUE(ConditionUtils::isEmpty(absentMap));
    EXPECT_FALSE(ConditionUtils::isNotEmpty(absentMap));
    EXPECT_TRUE(ConditionUtils::isEmpty(none));
    // One element is enough, even if that element is 0: the size decides, not the content.
    EXPECT_TRUE(ConditionUtils::isNotEmpty(std::vector<int>{0}));
    EXPECT_TRUE(ConditionUtils::isNotEmpty(std::make_shared<std::string>("x")));
    EXPECT_TRUE(ConditionUtils::isNull(std::shared_ptr<int>()));
    // Presence is what counts, so an optional holding 0 is not null.
    EXPECT_TRUE(ConditionUtils::isNotNull(std::optional<int>(0)));
}

TEST(ConditionUtils, TextFormAndMapMembership) {
    EXPECT_FALSE(ConditionUtils::isNotEmptyAsString(std::shared_ptr<int>()));
    EXPECT_TRUE(ConditionUtils::isNotEmptyAsString(12));
    // Blank means nothing but whitespace. A leading space before other text does no harm.
    EXPECT_TRUE(ConditionUtils::isNotEmptyAsString(std::string(" x")));
    EXPECT_FALSE(ConditionUtils::isNotEmptyAsString(std::string("  ")));

    std::map<std::string, int> map;
    const std::map<std::string, int>* absent = nullptr;
    EXPECT_FALSE(ConditionUtils::containsKey(map, "k"));
    // A null map answers false like an empty one, so callers need no check of their own before the
    // lookup.
    EXPECT_FALSE(ConditionUtils::containsKey(absent, "k"));
    map["k"] = 7;
    EXPECT_TRUE(ConditionUtils::containsKey(map, "k"));
    EXPECT_TRUE(ConditionUtils::containsKey(&map, "k"));
    EXPECT_FALSE(ConditionUtils::containsKey(map, "x"));
    EXPECT_TRUE(ConditionUtils::containsValue(map, 7));
    EXPECT_FALSE(ConditionUtils::containsValue(map, 8));
    EXPECT_FALSE(ConditionUtils::containsValue(absent, 7));
}

// For an absent value the AndNotNull form answers false and the OrNull form true. For a present
// value the result depends on the value itself.
TEST(ConditionUtils, AndNotNullFailsAbsentOrNullPassesIt) {
    const std::optional<bool> noBool;
    EXPECT_TRUE(ConditionUtils::isTrueAndNotNull(true));
    EXPECT_FALSE(ConditionUtils::isTrueAndNotNull(noBool));
    EXPECT_TRUE(ConditionUtils::isTrueOrNull(noBool));
    EXPECT_FALSE(ConditionUtils::isTrueOrNull(false));
    EXPECT_TRUE(ConditionUtils::isFalseAndNotNull(false));
    EXPECT_FALSE(ConditionUtils::isFalseAndNotNull(noBool));
    EXPECT_TRUE(ConditionUtils::isFalseOrNull(noBool));
    EXPECT_FALSE(ConditionUtils::isFalseOrNull(true));

    const std::optional<char32_t> noChar;
    EXPECT_TRUE(ConditionUtils::isDigitAndNotNull(U'7'));
    EXPECT_TRUE(ConditionUtils::isDigitAndNotNull(U'\u0663'));  // ARABIC-INDIC DIGIT THREE (Nd)
    EXPECT_FALSE(ConditionUtils::isDigitAndNotNull(U'\u00B2'));  // superscript two is No, not Nd
    EXPECT_FALSE(ConditionUtils::isDigitAndNotNull(noChar));
    EXPECT_TRUE(ConditionUtils::isDigitOrNull(noChar));
    EXPECT_TRUE(ConditionUtils::isLetterAndNotNull(U'\u00E7'));  // c cedilla
    EXPECT_TRUE(ConditionUtils::isLetterAndNotNull(U'\u02B0'));  // modifier letter (Lm)
    EXPECT_FALSE(ConditionUtils::isLetterAndNotNull(U'_'));
    EXPECT_TRUE(ConditionUtils::isLetterOrNull(noChar));
    EXPECT_FALSE(ConditionUtils::isLetterOrNull(U'1'));
    EXPECT_TRUE(ConditionUtils::isLetterOrDigitAndNotNull(U'1'));
    EXPECT_FALSE(ConditionUtils::isLetterOrDigitAndNotNull(U'-'));
    EXPECT_TRUE(ConditionUtils::isLetterOrDigitOrNull(noChar));

    const std::optional<double> noNumber;
    EXPECT_TRUE(ConditionUtils::isGreaterThanZeroAndNotNull(1));
    EXPECT_FALSE(ConditionUtils::isGreaterThanZeroAndNotNull(0));
    EXPECT_FALSE(ConditionUtils::isGreaterThanZeroAndNotNull(noNumber));
    EXPECT_TRUE(ConditionUtils::isGreaterThanZeroOrNull(noNumber));
    EXPECT_TRUE(ConditionUtils::isGreaterOrEqualsZeroAndNotNull(0));
    // NaN is not absent, so the OrNull form must still compare it, and NaN >= 0 is false. A check
    // written as "not less than zero" would wrongly answer true.
    EXPECT_FALSE(ConditionUtils::isGreaterOrEqualsZeroOrNull(kNaN));
    EXPECT_TRUE(ConditionUtils::isGreaterOrEqualsZeroOrNull(noNumber));
    EXPECT_TRUE(ConditionUtils::isLessThanZeroAndNotNull(std::int64_t{-1}));
    EXPECT_FALSE(ConditionUtils::isLessThanZeroOrNull(kNaN));
    // Negative zero equals zero in floating point, so it passes through the "or equals" part.
    EXPECT_TRUE(ConditionUtils::isLessOrEqualsZeroAndNotNull(-0.0));
    EXPECT_FALSE(ConditionUtils::isLessOrEqualsZeroAndNotNull(noNumber));
    EXPECT_TRUE(ConditionUtils::isLessOrEqualsZeroOrNull(noNumber));
}
