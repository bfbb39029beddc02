/*
 * Holds Regex, which runs on PCRE2, to the behaviour of Java's regular expressions: matching,
 * flags, replacement templates, splitting and syntax. Tables of cases pair a pattern and a subject
 * with the result Java would give. Where the engine cannot follow Java, the tests expect a
 * PatternSyntaxError instead of a different meaning. Offsets count UTF-8 bytes, and the static
 * assertions at the end guard the lifetime of subjects.
 */
#include "platform/Regex.hpp"

#include <gtest/gtest.h>

using platform::Regex;

TEST(Regex, MatchesIsWholeValueFindIsAnywhere) {
    struct Case {
        const char* pattern;
        const char* text;
        // matches must use up the whole text, while find accepts a match anywhere. So "abc$" on
        // "abc\n" is found but does not match, as the line feed is left over.
        bool matches;
        bool find;
    } cases[] = {
        {"a.c", "abc", true, true},
        {"b", "abc", false, true},
        {"a.c", "a\nc", false, false},       // '.' stops at line terminators
        {"a.c", "a\xE2\x80\xA8" "c", false, false},  // U+2028 too
        {"abc$", "abc\n", false, true},      // '$' before a final terminator
        {"\\d+", "\xD9\xA3", false, false},  // \d is ASCII
        {"\\u00e9", "\xC3\xA9", true, true},
        {"(?<y>\\d{4})-\\d\\d", "2024-05", true, true},
        {"\\s{4,}", "a    b", false, true},
        {"x*", "", true, true},
    };
    for (const auto& c : cases) {
        Regex re(c.pattern);
        EXPECT_EQ(re.matches(c.text), c.matches) << c.pattern << " / " << c.text;
        EXPECT_EQ(re.find(c.text), c.find) << c.pattern << " / " << c.text;
    }
}

TEST(Regex, FlagsChangeTheDefaults) {
    EXPECT_TRUE(Regex("ABC", Regex::CASE_INSENSITIVE).matches("abc"));
    EXPECT_TRUE(Regex("a.c", Regex::DOTALL).matches("a\nc"));
    EXPECT_TRUE(Regex("^b$", Regex::MULTILINE).find("a\nb\nc"));
    EXPECT_TRUE(Regex("a.c", Regex::LITERAL).matches("a.c"));
    EXPECT_FALSE(Regex("a.c", Regex::LITERAL).matches("abc"));
}

TEST(Regex, SyntaxErrorsCarryPatternAndIndex) {
    for (const char* bad : {"(", "[a-", "a{2,1}", "*a", "(?<n>a)(?<n>b)"}) {
        try {
            Regex re(bad);
            ADD_FAILURE() << bad << " compiled";
        } catch (const platform::PatternSyntaxError& e) {
            EXPECT_EQ(e.pattern(), bad);
            // The index may equal the length: "(" goes wrong only where the pattern ends.
            EXPECT_LE(e.index(), std::string(bad).size());
            EXPECT_NE(std::string(e.what()).find(bad), std::string::npos);
        }
    }
    EXPECT_THROW(Regex("("), std::invalid_argument);
}

TEST(Regex, ReplaceUsesJavaTemplates) {
    struct Case {
        const char* pattern;
        const char* text;
        const char* replacement;
        // Result of replaceAll. For "a*" on "baaac" there are four matches: empty before b, "aaa",
        // empty before c and empty at the end. With b and c kept, that makes "-b--c-".
        const char* all;
        const char* first;
    } cases[] = {
        {"-", "a-b-c", "+", "a+b+c", "a+b-c"},
        {"(\\w)(\\d)", "a1b2", "$2$1", "1a2b", "1ab2"},
        {"(a)", "a", "$10", "a0", "a0"},            // $1 then literal 0: group 10 does not exist
        {"(?<x>b)", "abc", "[${x}]", "a[b]c", "a[b]c"},
        {"b", "abc", "\\$\\\\", "a$\\c", "a$\\c"},
        {"(x)?b", "ab", "<$1>", "a<>", "a<>"},     // a group that did not take part inserts nothing
        {"", "abc", "-", "-a-b-c-", "-abc"},
        {"a*", "baaac", "-", "-b--c-", "-baaac"},
        {"\xC3\xA9?", "\xC3\xA9x", "-", "--x-", "-x"},  // empty matches step over whole characters
        {"z", "abc", "$9", "abc", "abc"},           // the template is read only at a match
    };
    for (const auto& c : cases) {
        Regex re(c.pattern);
        EXPECT_EQ(re.replaceAll(c.text, c.replacement), c.all) << c.pattern << " -> " << c.replacement;
        EXPECT_EQ(re.replaceFirst(c.text, c.replacement), c.first) << c.pattern << " -> " << c.replacement;
    }
}

TEST(Regex, BadTemplatesFail) {
    Regex re("(a)(?<n>b)");
    // The pattern has two groups, so $3 names none, and unlike $10 above it has no shorter number
    // to fall back on. The subject "ab" matches, which is needed for the template to be read at
    // all.
    for (const char* bad : {"$", "\\", "$3", "$x", "${}", "${n", "${m}", "${1a}"}) {
        EXPECT_THROW(re.replaceAll("ab", bad), platform::ReplacementError) << bad;
    }
}

TEST(Regex, SearchGivesGroupsAndOffsets) {
    Regex re("(\\d+)(x)?");
    // A named string, because the matches below hold views into it.
    std::string text = "ab 12 34x";
    auto m = re.search(text);
    ASSERT_TRUE(m);
    EXPECT_EQ(m->start(), 3u);
    EXPECT_EQ(m->end(), 5u);
    EXPECT_EQ(m->group(1), "12");
    // Group 2 exists but took no part, which gives an empty result. Group 3 is not in the pattern
    // at all, so asking for it throws.
    EXPECT_FALSE(m->group(2));
    EXPECT_THROW(m->group(3), std::out_of_range);
    // Continuing from the end of the last match, offset 5, skips the space and finds "34x".
    auto next = re.search(text, m->end());
    ASSERT_TRUE(next);
    EXPECT_EQ(next->text(), "34x");
    EXPECT_FALSE(re.search(text, text.size()));
    // A start past the end counts as no match, not as an error.
    EXPECT_FALSE(re.search(text, text.size() + 1));
    EXPECT_THROW(Regex(".").search("\xC3\xA9", 1), platform::RegexError);  // inside a character
    auto all = re.findAll(text);
    ASSERT_EQ(all.size(), 2u);
    EXPECT_EQ(Regex("(?<year>\\d{4})").search("in 2024")->group("year"), "2024");
}

TEST(Regex, SplitFollowsJava) {
    struct Case {
        const char* pattern;
        const char* text;
        // Empty pieces at the end are dropped but one at the start is kept: "a,b,," gives a and b,
        // while ",a" gives an empty piece and a. An empty text has no match and comes back whole
        // as one piece, whereas ",," consists only of trailing empty pieces and gives none.
        std::vector<std::string> pieces;
    } cases[] = {
        {"\\s{4,}", "  Name    REG_SZ    C:\\x.dll", {"  Name", "REG_SZ", "C:\\x.dll"}},
        {",", "a,b,,", {"a", "b"}},
        {",", ",a", {"", "a"}},
        {"", "abc", {"a", "b", "c"}},
        {",", "", {""}},
        {",", ",,", {}},
    };
    for (const auto& c : cases) EXPECT_EQ(Regex(c.pattern).split(c.text), c.pieces) << c.pattern << " " << c.text;
}

TEST(Regex, QuotingMakesTextLiteral) {
    // The \E inside would end a plain \Q...\E quotation early, so quote has to deal with it.
    std::string tricky = "a.b*\\E(c)$1";
    EXPECT_TRUE(Regex(Regex::quote(tricky)).matches(tricky));
    // Unquoted, $1 would name a group that "x" does not have, and the final backslash would have
    // nothing to escape.
    EXPECT_EQ(Regex("x").replaceAll("x", Regex::quoteReplacement("$1\\")), "$1\\");
}

TEST(Regex, InvalidUtf8SubjectDoesNotFail) {
    Regex re("b");
    // The literal is split because b is a hex digit and would otherwise become part of the \xFF
    // escape.
    EXPECT_TRUE(re.find("a\xFF" "b"));
    EXPECT_EQ(re.replaceAll("\xFF" "b", "c"), "\xFF" "c");
}

TEST(Regex, JavaSpellingsArePortedOrRefused) {
    struct Case {
        const char* pattern;
        const char* text;
        bool matches;
    } cases[] = {
        {"\\p{Alpha}+", "abcXYZ", true},
        {"\\p{Alpha}+", "ab1", false},
        {"\\P{Digit}+", "abc", true},
        {"[\\p{Upper}\\d]+", "A1B2", true},
        {"[^\\p{Punct}]+", "a b", true},
        {"[^\\p{Punct}]+", "a,b", false},
        {"\\p{XDigit}{2}", "fF", true},
        {"\\p{IsLatin}+", "Jo\xC3\xA3o", true},
        {"\\p{IsL}\\p{Lu}", "aB", true},
        {"\\uD83D\\uDE00", "\xF0\x9F\x98\x80", true},  // a surrogate pair names one character
        {"(?iu)jo\\u00e3o", "JO\xC3\x83O", true},
        {"(?U)a+", "aaa", true},                     // not PCRE2's lazy U
        {"(?d:a.b)", "axb", true},
        {"\\Q[a&&b]\\E", "[a&&b]", true},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(Regex(c.pattern).matches(c.text), c.matches) << c.pattern;
    }
    // matches cannot tell greedy from lazy, as it forces the whole text either way. Here a lazy a+
    // would take one letter and leave "xaa".
    EXPECT_EQ(Regex("(?U)a+").replaceFirst("aaa", "x"), "x");
    EXPECT_TRUE(Regex("a [b ]c", Regex::COMMENTS).matches("abc"));  // white space in classes ignored too
    // Java reads these as an intersection, a union and a nested class. PCRE2 would by default take
    // [[:alpha:]] for a POSIX class, so accepting it would change its meaning.
    for (const char* refused : {"[a-z&&[^aeiou]]", "[a-c[x-z]]", "[[:alpha:]]"}) {
        EXPECT_THROW(Regex{refused}, platform::PatternSyntaxError) << refused;
    }
    // Java bounds a look-behind by its longest match; PCRE2 needs one length.
    try {
        Regex("x(?<=a{1,3})b");
        ADD_FAILURE() << "a variable-length look-behind compiled";
    } catch (const platform::PatternSyntaxError& e) {
        EXPECT_EQ(e.description(), "Look-behind group does not have a fixed length, which this engine requires");
    }
    EXPECT_TRUE(Regex("(?<=a|bb)c").find("bbc"));  // alternatives of fixed lengths are fine
    try {
        // \p{Alpha} has nine characters and the bracket is the tenth, so the unclosed group is
        // reported at the end, index 10.
        Regex("\\p{Alpha}(");
        ADD_FAILURE();
    } catch (const platform::PatternSyntaxError& e) {
        EXPECT_EQ(e.index(), 10u);  // in the pattern as written
    }
}

namespace {
// A match holds views into its subject: a temporary string must not be searched.
template <class T>
concept Searchable = requires(const Regex& r, T&& subject) { r.search(std::forward<T>(subject)); };
// The same check for findAll. Forwarding keeps the value category: a plain std::string as T stands
// for a temporary, a reference type for a named object.
template <class T>
concept FindAllable = requires(const Regex& r, T&& subject) { r.findAll(std::forward<T>(subject)); };
}  // namespace

static_assert(!Searchable<std::string> && !FindAllable<std::string>);
// These may be searched because the characters outlive the call: a string_view owns none, so even
// a temporary view leaves its text in place.
static_assert(Searchable<const std::string&> && FindAllable<std::string&> && Searchable<const char (&)[4]> &&
              Searchable<std::string_view>);
