/*
 * These tests pin the argument checks offered by Assert and Require, two facades that differ in
 * the exception type they raise. A failing check raises an exception whose text is a message key,
 * and most tests turn that into a string with keyOf() and compare it. Presence is tested before
 * content, so the key tells an absent value from an empty one, except for texts, where both give
 * the same key. ValueChecker itself takes a builder that decides which exception is thrown.
 */
#include "digitalsignatures/util/ValueChecker.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <map>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "digitalsignatures/util/Assert.hpp"
#include "digitalsignatures/util/Require.hpp"
#include "digitalsignatures/DelegateException.hpp"
#include "digitalsignatures/SecurityException.hpp"
#include "platform/Regex.hpp"
#include "support/TestEnv.hpp"

using digitalsignatures::util::Assert;
using digitalsignatures::util::AssertionFailedException;
using digitalsignatures::util::Require;
using digitalsignatures::util::RequiredException;
using digitalsignatures::util::ValueChecker;
using digitalsignatures::util::ValueExceptionBuilder;

namespace {

// The key of the failure a check raises through Assert, or "" when it passes.
template <class F>
std::string keyOf(F&& check) {
    // Only the Assert type is caught. Any other exception, such as a pattern error or one from
    // Require, passes through and fails the calling test instead of being mistaken for a key.
    try {
        check();
    } catch (const AssertionFailedException& e) {
        return e.what();
    }
    return "";
}

const std::string kNull = "error.notNull";
// This one key covers blank texts, containers without elements and an empty list of types in
// instanceOf.
const std::string kEmpty = "Objeto sem Conteudo";
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

// The virtual destructor makes the type polymorphic, so the real type behind a Shape reference can
// be found at run time. Plain, further down, stands outside this hierarchy.
struct Shape {
    virtual ~Shape() = default;
};
struct Circle : Shape {};
struct Square : Shape {};
struct Plain {};

enum class KeyKind { RSA, DSA };
// One row ties an enumerator to the name under which validEnum() accepts it.
struct KeyKindRow {
    KeyKind value;
    std::string_view name;
};

}  // namespace

// The specialisation supplies the name table for KeyKind. It has to appear before the first use
// that would instantiate the template for this type, so it must stay above the tests.
template <>
struct platform::EnumRows<KeyKind> {
    static constexpr std::array<KeyKindRow, 2> rows{{{KeyKind::RSA, "RSA"}, {KeyKind::DSA, "DSA"}}};
};

// Facade is a template parameter, so a missing validEnum makes the concept false rather than
// stopping compilation. That lets the tests below assert that a member is absent.
template <class Facade>
concept HasValidEnum = requires { Facade::template validEnum<KeyKind>("RSA", "x"); };

TEST(ValueChecker, FailuresCarryOnlyTheKeyInTheFacadesType) {
    const int* absent = nullptr;
    try {
        Assert::notNull(absent, "certificate");
        FAIL() << "no failure";
    } catch (const AssertionFailedException& e) {
        // The argument name "certificate" does not show up in the message; the text is the bare
        // key.
        EXPECT_STREQ(e.what(), "error.notNull");
        EXPECT_FALSE(e.cause());
    }
    try {
        Require::notNull(absent, "certificate");
        FAIL() << "no failure";
    } catch (const RequiredException& e) {
        EXPECT_STREQ(e.what(), "error.notNull");
    }
    EXPECT_THROW(Require::notEmpty(std::string(" "), "x"), RequiredException);
    // Require offers every check but validEnum.
    static_assert(!HasValidEnum<Require>);
    static_assert(HasValidEnum<Assert>);
}

TEST(ValueChecker, RaisesWhatItsBuilderMakes) {
    struct Builder : ValueExceptionBuilder {
        // Returning an exception_ptr lets a builder choose any exception type, here one unrelated
        // to the two facades. The checker passes in the key and raises what it gets back.
        std::exception_ptr newException(const std::string& key) const override {
            return std::make_exception_ptr(std::out_of_range("custom " + key));
        }
    };
    // The checker takes ownership of the builder through the unique_ptr, and a null builder is
    // refused at construction, as the last line of this test shows.
    ValueChecker checker(std::make_unique<Builder>());
    try {
        // The comparison is strict, so two equal values are enough to trigger the failure.
        checker.lessThan(3, 3, "n");
        FAIL() << "no failure";
    } catch (const std::out_of_range& e) {
        EXPECT_STREQ(e.what(), "custom error.lessThan");
    }
    EXPECT_THROW(ValueChecker(nullptr), std::invalid_argument);
}

TEST(ValueChecker, RangeChecks) {
    struct Case {
        // Each check is wrapped in a lambda so that it runs inside keyOf() and not while the table
        // is being built.
        std::function<void()> check;
        // The expected key, with an empty string meaning that the check must pass.
        std::string key;
    };
    // Bounds of between() are inclusive, and the "or equal" checks reuse the keys of the strict
    // ones. The usual conversions would turn -1 into the largest unsigned value: the uint64
    // maximum would then equal it, and -1 < 0u would be false. NaN makes every ordered comparison
    // false, so testing for "below the minimum or above the maximum" would let it through; the
    // check has to require that the wanted relation holds.
    const Case cases[] = {
        {[] { Assert::between(5, 1, 5, "n"); }, ""},
        {[] { Assert::between(1, 1, 5, "n"); }, ""},
        {[] { Assert::between(0, 1, 5, "n"); }, "error.between"},
        {[] { Assert::between(6, 1, 5, "n"); }, "error.between"},
        {[] { Assert::between(5.0, 1.0, 5.0, "n"); }, ""},
        {[] { Assert::between(5.5, 1, 5, "n"); }, "error.between"},
        {[] { Assert::greaterOrEqual(3, 3, "n"); }, ""},
        {[] { Assert::greaterThan(3, 3, "n"); }, "error.greaterThan"},
        {[] { Assert::greaterThan(4, 3, "n"); }, ""},
        {[] { Assert::lessOrEqual(3, 3, "n"); }, ""},
        {[] { Assert::lessThan(3, 3, "n"); }, "error.lessThan"},
        {[] { Assert::lessThan(2.5, 3, "n"); }, ""},
        {[] { Assert::greaterOrEqual(2.5, 3, "n"); }, "error.greaterThan"},
        {[] { Assert::lessOrEqual(3.5, 3, "n"); }, "error.lessThan"},
        // Integers compare exactly, whatever their signedness.
        {[] { Assert::greaterThan(std::numeric_limits<std::uint64_t>::max(), -1, "n"); }, ""},
        {[] { Assert::lessThan(-1, 0u, "n"); }, ""},
        {[] { Assert::between(std::int64_t{-9}, std::int64_t{-10}, std::int64_t{-8}, "n"); }, ""},
        // A NaN value or bound fails every range check.
        {[] { Assert::between(kNaN, 1, 5, "n"); }, "error.between"},
        {[] { Assert::between(3.0, kNaN, 5, "n"); }, "error.between"},
        {[] { Assert::greaterThan(kNaN, 0, "n"); }, "error.greaterThan"},
        {[] { Assert::greaterOrEqual(kNaN, 0, "n"); }, "error.greaterThan"},
        {[] { Assert::lessThan(kNaN, 0, "n"); }, "error.lessThan"},
        {[] { Assert::lessOrEqual(0.0, kNaN, "n"); }, "error.lessThan"},
    };
    // The index printed on failure is the zero-based row of the table, since the lambdas have no
    // printable name.
    for (std::size_t i = 0; i < std::size(cases); ++i) EXPECT_EQ(keyOf(cases[i].check), cases[i].key) << "case " << i;
}

TEST(ValueChecker, NotEmptyByKindOfValue) {
    // Typed null pointers matter here: the static type decides whether absence is reported with
    // the key for texts or the one for containers.
    const std::vector<int>* absentList = nullptr;
    const std::map<std::string, int>* absentMap = nullptr;
    const char* absentChars = nullptr;
    const std::vector<std::uint8_t> noBytes;
    std::map<std::string, int> map;
    struct Case {
        std::function<void()> check;
        std::string key;
    };
    // A null const char* reports the empty key, whereas a null pointer to a vector reports the
    // null key. A bare nullopt has no text type and is treated like a container. Only the element
    // count matters for containers, so a vector holding one empty string passes. Pointers,
    // optionals and spans are looked through to the value they refer to.
    const Case cases[] = {
        // Texts: absence and blankness are both "empty".
        {[&] { Assert::notEmpty(std::optional<std::string>(), "s"); }, kEmpty},
        {[&] { Assert::notEmpty(absentChars, "s"); }, kEmpty},
        {[&] { Assert::notEmpty(std::unique_ptr<std::string>(), "s"); }, kEmpty},
        {[] { Assert::notEmpty(std::string("   "), "s"); }, kEmpty},
        {[] { Assert::notEmpty("\t\n", "s"); }, kEmpty},
        {[] { Assert::notEmpty("", "s"); }, kEmpty},
        {[] { Assert::notEmpty(std::string_view(" a "), "s"); }, ""},
        {[] { Assert::notEmpty("\xC2\xA0", "s"); }, ""},  // U+00A0 is not cut
        {[] { Assert::notEmpty(std::optional<std::string>("x"), "s"); }, ""},
        // Containers: absence first, then emptiness.
        {[&] { Assert::notEmpty(absentList, "l"); }, kNull},
        {[&] { Assert::notEmpty(absentMap, "m"); }, kNull},
        {[&] { Assert::notEmpty(std::nullopt, "m"); }, kNull},
        {[&] { Assert::notEmpty(map, "m"); }, kEmpty},
        {[&] { Assert::notEmpty(&map, "m"); }, kEmpty},
        {[&] { Assert::notEmpty(noBytes, "data"); }, kEmpty},
        {[&] { Assert::notEmpty(std::span<const std::uint8_t>(noBytes), "data"); }, kEmpty},
        {[] { Assert::notEmpty(std::vector<std::string>{""}, "l"); }, ""},
        {[] { Assert::notEmpty(std::optional<std::vector<std::uint8_t>>(std::vector<std::uint8_t>{1}), "l"); }, ""},
    };
    for (std::size_t i = 0; i < std::size(cases); ++i) EXPECT_EQ(keyOf(cases[i].check), cases[i].key) << "case " << i;
}

TEST(ValueChecker, NotEmptyOnAnObjectThatIsNoContainerPassesWithANotice) {
    // Capture has to start before the two calls, because the notice goes to standard output and is
    // the only visible sign that the check did not apply.
    testing::internal::CaptureStdout();
    Assert::notEmpty(42, "answer");
    const Plain plain;
    Assert::notEmpty(&plain, "plain");
    const std::string out = testing::internal::GetCapturedStdout();
    EXPECT_NE(out.find("Object is not an array. Call notNull() instead answer : 42\n"), std::string::npos) << out;
    EXPECT_NE(out.find("Object is not an array. Call notNull() instead plain : "), std::string::npos) << out;
    // An object without a printable form shows up as its type name and an @ sign; what follows the
    // sign is left untested.
    EXPECT_NE(out.find("Plain@"), std::string::npos) << out;
    const Plain* absent = nullptr;
    // A null pointer still fails, so the pass with a notice applies only to values that are
    // present.
    EXPECT_EQ(keyOf([&] { Assert::notEmpty(absent, "plain"); }), kNull);
}

TEST(ValueChecker, EqualsTestsPresenceFirst) {
    // The two sides are not symmetric. An absent value under test gives the null key, but an
    // absent expected value is simply unequal and gives error.equals, as the last two checks show.
    const std::optional<int> absent;
    const char* noText = nullptr;
    EXPECT_EQ(keyOf([&] { Assert::equals(absent, 3, "v"); }), kNull);
    EXPECT_EQ(keyOf([&] { Assert::equals(noText, "a", "v"); }), kNull);
    EXPECT_EQ(keyOf([] { Assert::equals(std::optional<int>(3), 3, "v"); }), "");
    EXPECT_EQ(keyOf([] { Assert::equals(4, 3, "v"); }), "error.equals");
    // Texts of different types are compared by content, not by address.
    EXPECT_EQ(keyOf([] { Assert::equals(std::string("abc"), "abc", "v"); }), "");
    EXPECT_EQ(keyOf([] { Assert::equals("abc", std::string("abd"), "v"); }), "error.equals");
    EXPECT_EQ(keyOf([&] { Assert::equals("abc", noText, "v"); }), "error.equals");
    EXPECT_EQ(keyOf([&] { Assert::equals(3, absent, "v"); }), "error.equals");
}

TEST(ValueChecker, InstanceOfAndIsArray) {
    const Circle circle;
    // The static type is Shape but the object is a Circle. The checks below follow the object, so
    // Circle matches and Square does not.
    const Shape& shape = circle;
    const Shape* absent = nullptr;
    auto owned = std::make_unique<Square>();
    EXPECT_EQ(keyOf([&] { Assert::instanceOf<Circle>(shape, "s"); }), "");
    EXPECT_EQ(keyOf([&] { Assert::instanceOf<Shape>(&circle, "s"); }), "");
    EXPECT_EQ(keyOf([&] { Assert::instanceOf<Square>(shape, "s"); }), "error.instanceOf");
    EXPECT_EQ(keyOf([&] { Assert::instanceOf<Plain>(shape, "s"); }), "error.instanceOf");
    // Several types form a list of alternatives, and one match is enough.
    EXPECT_EQ(keyOf([&] { Assert::instanceOf<Square, Circle>(shape, "s"); }), "");
    EXPECT_EQ(keyOf([&] { Assert::instanceOf<Plain, Square>(owned, "s"); }), "");
    EXPECT_EQ(keyOf([&] { Assert::instanceOf<>(shape, "s"); }), kEmpty);
    // Presence comes before the empty type list: the same call with a real object gives the empty
    // key, with a null pointer the null key.
    EXPECT_EQ(keyOf([&] { Assert::instanceOf<>(absent, "s"); }), kNull);
    EXPECT_EQ(keyOf([&] { Assert::instanceOf<Circle>(absent, "s"); }), kNull);

    const std::vector<int>* absentList = nullptr;
    const int raw[2] = {1, 2};
    // The kind of value counts and not its length, so an empty vector passes. Maps and strings
    // hold elements but are not arrays.
    EXPECT_EQ(keyOf([] { Assert::isArray(std::vector<std::uint8_t>{}, "a"); }), "");
    EXPECT_EQ(keyOf([&] { Assert::isArray(raw, "a"); }), "");
    EXPECT_EQ(keyOf([&] { Assert::isArray(absentList, "a"); }), kNull);
    EXPECT_EQ(keyOf([] { Assert::isArray(std::map<int, int>{}, "a"); }), "error.isArray");
    EXPECT_EQ(keyOf([] { Assert::isArray(std::string("abc"), "a"); }), "error.isArray");
    EXPECT_EQ(keyOf([] { Assert::isArray(7, "a"); }), "error.isArray");
}

TEST(ValueChecker, FileAndDirectoryChecks) {
    testenv::TempDir dir;
    const auto file = dir / "file";
    testenv::writeFile(file, "x");
    const auto missing = dir / "missing";
    const auto link = dir / "link";
    std::filesystem::create_symlink(file, link);

    EXPECT_EQ(keyOf([&] { Assert::isDirectory(dir.path(), "d"); }), "");
    // A path that does not exist passes both checks; they only reject something that exists and is
    // of the wrong kind. Callers that need the file to be there must test for that separately.
    EXPECT_EQ(keyOf([&] { Assert::isDirectory(missing, "d"); }), "");
    EXPECT_EQ(keyOf([&] { Assert::isDirectory(file, "d"); }), "error.isDirectory");
    EXPECT_EQ(keyOf([&] { Assert::isDirectory(std::nullopt, "d"); }), kNull);
    EXPECT_EQ(keyOf([&] { Assert::isFile(file, "f"); }), "");
    // The link is judged by its target, which is a regular file.
    EXPECT_EQ(keyOf([&] { Assert::isFile(link, "f"); }), "");
    EXPECT_EQ(keyOf([&] { Assert::isFile(missing.string(), "f"); }), "");
    EXPECT_EQ(keyOf([&] { Assert::isFile(dir.path(), "f"); }), "error.isFile");
    EXPECT_EQ(keyOf([&] { Assert::isFile(std::nullopt, "f"); }), kNull);
}

TEST(ValueChecker, ValidEnumIsExact) {
    EXPECT_EQ(keyOf([] { Assert::validEnum<KeyKind>("RSA", "t"); }), "");
    EXPECT_EQ(keyOf([] { Assert::validEnum<KeyKind>("DSA", "t"); }), "");
    // Names match exactly: neither case nor surrounding spaces are adjusted. Blank or absent text
    // is reported as empty before any name is looked up.
    EXPECT_EQ(keyOf([] { Assert::validEnum<KeyKind>("rsa", "t"); }), "error.validEnum");
    EXPECT_EQ(keyOf([] { Assert::validEnum<KeyKind>(" RSA", "t"); }), "error.validEnum");
    EXPECT_EQ(keyOf([] { Assert::validEnum<KeyKind>("  ", "t"); }), kEmpty);
    EXPECT_EQ(keyOf([] { Assert::validEnum<KeyKind>(std::nullopt, "t"); }), kEmpty);
    // A type that is no enumeration has no valid names at all.
    EXPECT_EQ(keyOf([] { Assert::validEnum<std::string>("RSA", "t"); }), "error.validEnum");
}

TEST(ValueChecker, ValidRegexMatchesTheWholeValue) {
    EXPECT_EQ(keyOf([] { Assert::validRegex("abc", "a.c", "v"); }), "");
    EXPECT_EQ(keyOf([] { Assert::validRegex("abc", "b", "v"); }), "error.validRegex");
    EXPECT_EQ(keyOf([] { Assert::validRegex("abcd", "a.c", "v"); }), "error.validRegex");
    // The pattern means a or b, and neither alternative covers the three characters of the text
    // "a|b".
    EXPECT_EQ(keyOf([] { Assert::validRegex("a|b", "a|b", "v"); }), "error.validRegex");
    EXPECT_EQ(keyOf([] { Assert::validRegex("b", "a|b", "v"); }), "");
    EXPECT_EQ(keyOf([] { Assert::validRegex("\xC3\xA9", ".", "v"); }), "");  // one character, two bytes
    EXPECT_EQ(keyOf([] { Assert::validRegex(" ", "a", "v"); }), kEmpty);
    // An absent pattern is reported with the same key as a blank value.
    EXPECT_EQ(keyOf([] { Assert::validRegex("a", std::nullopt, "v"); }), kEmpty);
    // A broken pattern is the engine's failure, not a check's.
    EXPECT_THROW(Assert::validRegex("a", "(a", "v"), platform::PatternSyntaxError);
}

TEST(ValueChecker, CheckExceptionsStandOutsideTheLibraryRoots) {
    // Neither type derives from the root named beside it, so a handler for that root does not
    // catch the failed check.
    static_assert(!std::is_base_of_v<digitalsignatures::SecurityException, AssertionFailedException>);
    static_assert(!std::is_base_of_v<digitalsignatures::DelegateException, RequiredException>);
    // With neither message nor cause, the message reads as the word null.
    EXPECT_EQ(platform::messageOf(AssertionFailedException()), "null");
    EXPECT_EQ(platform::messageOf(RequiredException()), "null");
    auto cause = std::make_exception_ptr(std::runtime_error("inner"));
    RequiredException fromCause(cause);
    // Given only a cause, the exception takes over the message of that cause; an explicit message,
    // as in the last case, wins over it.
    EXPECT_STREQ(fromCause.what(), "inner");
    // Two exception_ptr values are equal only when they refer to the same exception object, so
    // this shows that the cause was kept and not rebuilt.
    EXPECT_EQ(fromCause.cause(), cause);
    AssertionFailedException both("outer", cause);
    EXPECT_STREQ(both.what(), "outer");
    EXPECT_EQ(both.cause(), cause);
}
