/*
 * Checks message patterns, key lookup and the choice of properties files by locale. A bundle is
 * built either from entries in memory or from files found by a resource loader, and its strings
 * then go through the same kind of pattern formatting that the static format call offers. The
 * fixture fixes the ICU default locale for each test and puts the old one back, because that
 * default is shared by the whole process.
 */
#include "digitalsignatures/util/MessageBundle.hpp"

#include <gtest/gtest.h>

#include "digitalsignatures/util/AssertionFailedException.hpp"
#include "support/TestEnv.hpp"

using digitalsignatures::util::AssertionFailedException;
using digitalsignatures::util::MessageBundle;
using digitalsignatures::util::MessageTable;
using digitalsignatures::util::MissingResourceException;
using digitalsignatures::util::Properties;

namespace {

// Formatting runs in a fixed locale so numbers read the same everywhere.
class MessageBundleTest : public ::testing::Test {
protected:
    // The old locale is saved before anything can fail, since TearDown runs even after a failed
    // assertion here and would otherwise install an unset value. That assertion also keeps the
    // test body from running.
    void SetUp() override {
        saved_ = icu::Locale::getDefault();
        UErrorCode status = U_ZERO_ERROR;
        icu::Locale::setDefault(icu::Locale("en", "US"), status);
        ASSERT_TRUE(U_SUCCESS(status));
    }
    void TearDown() override {
        UErrorCode status = U_ZERO_ERROR;
        icu::Locale::setDefault(saved_, status);
    }

    // Builds a bundle from entries in memory, so lookup can be tested without files or locales.
    static MessageBundle bundleOf(Properties entries) {
        return MessageBundle::getMessageBundle(MessageTable::fromProperties(std::move(entries)));
    }

private:
    icu::Locale saved_;
};

struct FormatCase {
    const char* pattern;
    std::vector<digitalsignatures::util::MessageArgument> arguments;
    const char* expected;
};

// A placeholder without an argument stays in the text but loses its format, so "{1,number}" comes
// back as "{1}". Two quotes give one, and a single quote starts literal text that runs to the next
// one or to the end. In the choice row, "1<many" applies to values above 1, so 2 selects "many".
// The commas in "1,234,567" come from the fixture's locale.
TEST_F(MessageBundleTest, FormatsPatterns) {
    const FormatCase cases[] = {
        {"{0} de {1}", {"a", "b"}, "a de b"},
        {"{0} de {1}", {"a"}, "a de {1}"},
        {"{0} de {1,number}", {"a"}, "a de {1}"},
        {"it''s", {}, "it's"},
        {"'{0}' is {0}", {"x"}, "{0} is x"},
        {"'it''s' {0}", {1}, "it's 1"},
        {"it's {0}", {"x"}, "its {0}"},  // a lone quote quotes the rest
        {"{0,choice,0#none|1#one|1<many}", {2}, "many"},
        {"{0} / {1} / {2}", {1234567, 2.5, true}, "1,234,567 / 2.5 / true"},
        {"{0,number,#.00}", {3.14159}, "3.14"},
        {"{0}", {nullptr}, "null"},
        {"caf\xC3\xA9 {0}", {"\xC3\xA9"}, "caf\xC3\xA9 \xC3\xA9"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(MessageBundle::format(c.pattern, c.arguments), c.expected) << c.pattern;
    }
}

// An unclosed brace, an argument name that is not a number, and an unknown format type are refused
// even with no arguments to format.
TEST_F(MessageBundleTest, MalformedPatternIsInvalidArgument) {
    for (const char* bad : {"{0", "{x}", "{0,nosuchtype}"}) {
        EXPECT_THROW(MessageBundle::format(bad, {}), std::invalid_argument) << bad;
    }
}

TEST_F(MessageBundleTest, LooksUpAndFormatsKeys) {
    auto bundle = bundleOf({{"pair", "{0} de {1}"}, {"quote", "d''agua"}});
    EXPECT_EQ(bundle.getString("pair", "a", "b"), "a de b");
    // Formatting happens even without arguments, so an apostrophe in an entry must be doubled.
    EXPECT_EQ(bundle.getString("quote"), "d'agua");
    EXPECT_EQ(bundle.getKeys(), (std::vector<std::string>{"pair", "quote"}));
    EXPECT_THROW(bundle.getString("missing"), MissingResourceException);
    EXPECT_THROW(bundle.getString("missing", 1), MissingResourceException);
    // This block passes silently if nothing is thrown; the check above covers that, and this one
    // is only about the key carried by the exception.
    try {
        bundle.getString("missing");
    } catch (const MissingResourceException& e) {
        EXPECT_EQ(e.getKey(), "missing");
    }
    EXPECT_THROW(MessageBundle::getMessageBundle(std::shared_ptr<const MessageTable>()), AssertionFailedException);
}

// Each key is looked up on its own from the most specific file to the most general. For pt_BR,
// "bye" comes from msgs_pt_BR, "hello" from msgs_pt and "only.root" from the root file, and the
// key list joins all three without repeats. The dot in "app.msgs" becomes a directory separator.
TEST_F(MessageBundleTest, FallsBackToMoreGeneralLocales) {
    testenv::TempDir dir;
    std::filesystem::create_directories(dir / "app");
    testenv::writeFile(dir / "app/msgs.properties", "hello=Hello\nbye=Bye\nonly.root=root\n");
    testenv::writeFile(dir / "app/msgs_pt.properties", "hello=Ol\xC3\xA1\nbye=Tchau\n");
    testenv::writeFile(dir / "app/msgs_pt_BR.properties", "bye=Falou {0}\n");
    // This byte alone is not valid UTF-8, yet the text must come out as UTF-8, while the
    // Portuguese file is already UTF-8. Both encodings have to be readable.
    testenv::writeFile(dir / "app/msgs_fr.properties", "hello=All\xF4\n");  // ISO 8859-1 bytes
    platform::ResourceLoader loader({dir.path()});

    auto br = MessageBundle::getMessageBundle("app.msgs", icu::Locale("pt", "BR"), loader);
    EXPECT_EQ(br.getString("bye", "Ana"), "Falou Ana");
    EXPECT_EQ(br.getString("hello"), "Ol\xC3\xA1");
    EXPECT_EQ(br.getString("only.root"), "root");
    EXPECT_EQ(br.getKeys(), (std::vector<std::string>{"bye", "hello", "only.root"}));

    auto pt = MessageBundle::getMessageBundle("app.msgs", icu::Locale("pt", "PT"), loader);
    EXPECT_EQ(pt.getString("bye"), "Tchau");
    auto fr = MessageBundle::getMessageBundle("app.msgs", icu::Locale("fr", "FR"), loader);
    EXPECT_EQ(fr.getString("hello"), "All\xC3\xB4");
    // No German file exists, so the root file answers.
    auto de = MessageBundle::getMessageBundle("app.msgs", icu::Locale("de"), loader);
    EXPECT_EQ(de.getString("hello"), "Hello");

    EXPECT_THROW(MessageBundle::getMessageBundle("app.none", icu::Locale("pt", "BR"), loader),
                 MissingResourceException);
    EXPECT_THROW(MessageBundle::getMessageBundle("app.msgs"), MissingResourceException);  // not embedded
}

}  // namespace
