// Differential test against the JDK: the utilities that behave as the Java
// platform does (regular expressions, decimal and date patterns, properties
// text and XML, message formats) run over a corpus here and in a Java
// program (fixtures/java/UtilitiesPeer.java, one JVM per family); the answers must agree case
// by case, except for the deviations listed below with their reasons. Zone
// and locale are set per case on both sides; the date cases run in each
// zone of kDateZones.
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "digitalsignatures/ExecutionException.hpp"
#include "digitalsignatures/util/DateUtils.hpp"
#include "digitalsignatures/util/MessageBundle.hpp"
#include "digitalsignatures/util/NumberUtils.hpp"
#include "digitalsignatures/util/PlainPropertiesReader.hpp"
#include "digitalsignatures/util/PropertiesReader.hpp"
#include "digitalsignatures/util/XMLPropertiesReader.hpp"
#include "platform/BigDecimal.hpp"
#include "platform/ParseError.hpp"
#include "platform/Regex.hpp"
#include "support/IntlGuard.hpp"
#include "support/TestEnv.hpp"

namespace {

using digitalsignatures::util::DateUtils;
using digitalsignatures::util::MessageArgument;
using digitalsignatures::util::MessageBundle;
using digitalsignatures::util::NumberUtils;
using digitalsignatures::util::PropertiesReader;
using platform::Regex;

// This zone is the default of Case, the one the JVM is started in and the one askTheJdk assumes
// before its first zone row. The three uses must stay the same, or the peer would run the first
// cases in another zone than this side.
constexpr const char* kZone = "America/Sao_Paulo";
// Both moments are milliseconds since 1970 in UTC. São Paulo is three hours behind UTC at the
// first and two at the second, so the pair covers both of its offsets.
constexpr std::int64_t kMoment = 1583265905123;     // 2020-03-03 17:05:05.123 in São Paulo
constexpr std::int64_t kSummerMoment = 1543665600000;  // 2018-12-01 10:00, summer time there

// Where the users live (Brasilia, Amazon and Noronha time), zones whose
// names ICU and the JDK spell otherwise, a half-hour offset, and a zone
// neither knows (GMT to the JDK).
const char* const kDateZones[] = {"UTC",          "America/Sao_Paulo", "America/Manaus", "America/Noronha",
                                  "Europe/Berlin", "Asia/Kolkata",     "No/Such_Zone"};

// One question put to both sides. What fields holds, and in which order, depends on family: the
// helpers below fill it, the functions that compute our answers read it by index, and the peer
// gets it as columns, so a change of order has to be made in all three places. zone stands last
// with a default so that the helpers can leave it out of their brace lists.
struct Case {
    std::string id;
    std::string family;
    std::string locale;  // "pt_BR", "en_US" or empty
    std::vector<std::string> fields;
    std::string zone = kZone;
};

// ---- the corpus ----

// Regular expressions: pattern, flags (i m s x l), text, replacement.
Case re(std::string id, std::string family, std::string pattern, std::string flags, std::string text,
        std::string replacement = {}) {
    // The replacement is added for the two replace families alone, so a row has three fields or
    // four, and ourRegex reads f[3] for those families only. The empty locale is run as en_US.
    std::vector<std::string> fields{std::move(pattern), std::move(flags), std::move(text)};
    if (family == "regex.replaceAll" || family == "regex.replaceFirst") fields.push_back(std::move(replacement));
    return {std::move(id), std::move(family), "", std::move(fields)};
}

// The cases give no expected answer: it comes from the JDK when the test runs. Patterns it refuses
// belong here too, such as a**, because the refusal is an answer both sides have to share. Several
// rows turn on how many digits an escape takes: (a)\11 has one group, so it means group 1 followed
// by the digit 1 and finds aa1; \0400 would go past \0377, so it is \040, a blank, followed by 0.
std::vector<Case> regexCases() {
    const std::string m = "regex.matches", f = "regex.find", all = "regex.replaceAll", first = "regex.replaceFirst",
                      split = "regex.split";
    // Two rules of C++ literals matter when adding a row. A backslash meant for the pattern is
    // written twice, and a hex escape runs on over any hex digit that follows it, so "\x85" "c" is
    // split in two to keep the c out of the escape.
    return {
        // Line terminators are \n, \r\n, \r, U+0085, U+2028, U+2029; not FF or VT.
        re("dot-form-feed", m, "a.c", "", "a\fc"),
        re("dot-vertical-tab", m, "a.c", "", "a\vc"),
        re("dot-line-feed", m, "a.c", "", "a\nc"),
        re("dot-next-line", m, "a.c", "", "a\xC2\x85" "c"),
        re("dot-line-separator", m, "a.c", "", "a\xE2\x80\xA8" "c"),
        re("dot-dotall", m, "a.c", "s", "a\nc"),
        re("dot-inline-dotall-scoped", f, "(a(?s).)(.)", "", "a\n\n"),
        re("dot-unix-lines", m, "(?d)a.c", "", "a\rc"),
        re("dollar-before-form-feed", f, "abc$", "", "abc\f"),
        re("dollar-before-final-crlf", f, "abc$", "", "abc\r\n"),
        re("dollar-before-two-line-feeds", f, "c$", "", "abc\n\n"),
        re("dollar-multiline-crlf", f, "(?m)$", "", "a\r\nb"),
        re("dollar-multiline-next-line", f, "$", "m", "a\xC2\x85" "b"),
        re("dollar-multiline-empty", f, "(?m)$", "", ""),
        re("dollar-unix-lines", f, "(?d)a$", "", "a\r"),
        re("caret-multiline-crlf", f, "(?m)^", "", "a\r\nb"),
        re("caret-multiline-final-terminator", f, "^", "m", "a\n"),
        re("caret-multiline-empty", f, "(?m)^", "", ""),
        re("caret-multiline-cr", f, "(?m)^b", "", "a\rb"),
        re("caret-repeated", f, "^*a", "", "a"),
        re("end-Z-before-final", f, "a\\Z", "", "a\n"),
        re("end-z", f, "a\\z", "", "a\n"),
        // Escapes.
        re("backref-then-digit", f, "(a)\\11", "", "aa1 a\t"),
        re("backref-two-digits", m, "(a)(b)(c)(d)(e)(f)(g)(h)(i)(j)\\11", "", "abcdefghija1"),
        re("backref-group-2-then-1", f, "(a)(b)\\21", "", "abb1"),
        re("backref-missing-group", f, "(a)\\2", "", "a a2"),
        re("backref-forward", f, "\\1(a)", "", "aa"),
        re("backref-case-insensitive", m, "(?i)(a)\\1", "", "aA"),
        re("octal-three-digits", m, "\\0101", "", "A"),
        re("octal-largest", m, "\\0377", "", "\xC3\xBF"),
        re("octal-stops-at-0400", m, "\\0400", "", " 0"),
        re("octal-needs-a-digit", m, "\\08", "", "x"),
        re("octal-in-class", m, "[\\0101-\\0132]+", "", "XYZ"),
        re("digit-escape-in-class", m, "[\\11]", "", "\t"),
        re("control-lower-case", m, "\\ca", "", "!"),
        re("control-upper-case", m, "\\cA", "", "\x01"),
        re("hex-two-digits", m, "\\x41", "", "A"),
        re("hex-braces", m, "\\x{1F600}", "", "\xF0\x9F\x98\x80"),
        re("hex-one-digit", m, "\\x4", "", "x"),
        re("unicode-pair", m, "\\uD83D\\uDE00", "", "\xF0\x9F\x98\x80"),
        re("unicode-short", m, "\\u004", "", "x"),
        re("name", m, "\\N{LATIN SMALL LETTER A}", "", "a"),
        re("name-any-case", m, "\\N{latin small letter a}", "", "a"),
        re("name-in-class", m, "[\\N{DIGIT ONE}x]", "", "1"),
        re("name-unknown", m, "\\N{NO SUCH NAME}", "", "a"),
        re("escape-unknown-letter", m, "\\g", "", "g"),
        re("escape-K", m, "a\\K", "", "a"),
        re("escape-stray-E", m, "a\\Eb", "", "ab"),
        re("escape-punctuation", m, "\\<\\%\\_", "", "<%_"),
        // Properties.
        re("property-case-insensitive-Lu", m, "(?i)\\p{Lu}", "", "a"),
        re("property-case-insensitive-not-Lu", f, "(?i)\\P{Lu}", "", "a1"),
        re("property-case-insensitive-Lu-in-class", m, "(?i)[\\p{Lu}]", "", "a"),
        re("property-case-insensitive-Lower", m, "(?i)\\p{Lower}", "", "A"),
        re("property-case-insensitive-javaLowerCase", m, "(?i)\\p{javaLowerCase}", "", "A"),
        re("property-gc", m, "\\p{gc=Lu}", "", "A"),
        re("property-general-category", m, "\\p{general_category=Ll}", "", "a"),
        re("property-script", f, "\\p{IsLatin}+", "", "ab\xCE\xB1"),
        re("property-script-sc", m, "\\p{sc=Greek}", "", "\xCE\xB1"),
        re("property-script-needs-is", m, "\\p{Latin}", "", "a"),
        re("property-block", f, "\\p{InGreek}", "", "a\xCE\xB1"),
        re("property-block-blk", m, "\\p{blk=BasicLatin}", "", "a"),
        re("property-binary", m, "\\p{IsAlphabetic}", "", "\xC3\xA9"),
        re("property-white-space", m, "\\p{IsWhite_Space}", "", "\xC2\x85"),
        re("property-java-lower", m, "\\p{javaLowerCase}", "", "\xC2\xAA"),
        re("property-posix-is-ascii", m, "\\p{Lower}", "", "\xC3\xA9"),
        re("property-punct", f, "\\p{Punct}+", "", "a!?b"),
        re("property-one-letter", f, "\\pL+", "", "ab12"),
        re("property-negated", f, "\\P{L}+", "", "ab12cd"),
        re("property-latin-1", m, "\\p{L1}", "", "\xC3\xBF"),
        re("property-unknown", m, "\\p{IsEmoji}", "", "a"),
        re("property-caret", m, "\\p{^Lu}", "", "a"),
        // Word boundaries see letters of every script; \w stays ASCII.
        re("boundary-accented", f, "\\ba\xC3\xA7\xC3\xA3o\\b", "", "a a\xC3\xA7\xC3\xA3o b"),
        re("boundary-inside-word", f, "\\b\xC3\xA7\xC3\xA3o", "", "a\xC3\xA7\xC3\xA3o"),
        re("boundary-positions", f, "\\b", "", "a\xC3\xA9_1 x"),
        re("not-boundary", f, "\\B", "", "ab \xC3\xA9"),
        re("word-is-ascii", f, "\\w+", "", "a\xC3\xA7\xC3\xA3o"),
        re("digit-is-ascii", f, "\\d", "", "\xD9\xA3" "3"),
        re("unicode-character-class", m, "(?U)\\w", "", "\xC3\xA9"),
        // Quantifiers.
        re("quantifier-after-quantifier", f, "a{2}{3}", "", "aaaaaa"),
        re("quantifier-at-start", f, "{2}", "", "x"),
        re("quantifier-after-bar", m, "x|{2}", "", "x"),
        re("quantifier-brace-open", m, "a{", "", "a{"),
        re("quantifier-brace-letter", m, "a{b}", "", "a{b}"),
        re("quantifier-unclosed", m, "a{1,2", "", "a"),
        re("quantifier-lazy", f, "a{2,}?", "", "aaaa"),
        re("quantifier-possessive", m, "a*+a", "", "aaa"),
        re("quantifier-dangling", m, "a**", "", "aa"),
        re("quantifier-star-first", m, "*a", "", "a"),
        re("verb", m, "(*FAIL)", "", "x"),
        re("lookbehind-bounded", f, "(?<=a{1,3})b", "", "aab"),
        re("lookbehind-alternatives", f, "(?<=a|bb)c", "", "bbc ac"),
        // Flags and comments.
        re("case-insensitive-ascii", m, "ABC", "i", "abc"),
        re("case-insensitive-inline", f, "a(?i)b|c", "", "aB C"),
        re("case-insensitive-beyond-ascii", m, "(?i)\xC3\xA9", "", "\xC3\x89"),
        re("comments", m, " a b # c\n d", "x", "abd"),
        re("comments-inline", m, "(?x) a [ b ] {2}", "", "abb"),
        re("comments-in-class", f, "(?x)[a#b\n]", "", "#ab"),
        re("comments-end-at-cr", m, "(?x)a#c\rb", "", "ab"),
        re("comments-escaped-space", m, "(?x)a\\ b", "", "a b"),
        re("comments-keep-next-line", m, "(?x)a\xC2\x85" "b", "", "a\xC2\x85" "b"),
        re("literal", m, "a.c", "l", "abc"),
        re("literal-with-quote", m, "a\\E.b", "l", "a\\E.b"),
        re("quote", m, "\\Qa.b\\E+", "", "a.bb"),
        re("named-groups", f, "(?<y>\\d{4})-(?<m>\\d\\d)", "", "2024-05 1999-12"),
        re("named-group-underscore", m, "(?<a_1>x)", "", "x"),
        re("optional-group", f, "(x)?b", "", "ab"),
        re("class-bracket-first", m, "[]a]+", "", "]a"),
        re("class-empty", m, "[]", "", "x"),
        re("class-intersection", m, "[a-c&&b]", "", "b"),
        re("class-nested", m, "[a[bc]]", "", "c"),
        re("line-break", m, "\\R", "", "\r\n"),
        re("horizontal-space", m, "\\h", "", "\xC2\xA0"),
        // Replacement.
        re("replace-dash", all, "-", "", "a-b-c", "+"),
        re("replace-first-dash", first, "-", "", "a-b-c", "+"),
        re("replace-swap", all, "(\\w)(\\d)", "", "a1b2", "$2$1"),
        re("replace-group-then-digit", all, "(a)", "", "a", "$10"),
        re("replace-named", all, "(?<n>b)", "", "abc", "[${n}${n}]"),
        re("replace-unset-group", all, "(a)|b", "", "ab", "[$1]"),
        re("replace-escapes", all, "b", "", "abc", "\\$\\\\"),
        re("replace-missing-group", all, "(a)", "", "a", "$2"),
        re("replace-trailing-backslash", all, "a", "", "a", "x\\"),
        re("replace-trailing-dollar", all, "a", "", "a", "x$"),
        re("replace-unknown-name", all, "a", "", "a", "${z}"),
        re("replace-template-unused", all, "z", "", "abc", "$9"),
        re("replace-empty-matches", all, "x*", "", "abc", "-"),
        re("replace-empty-pattern", first, "", "", "abc", "-"),
        re("replace-empty-at-ends", all, "a*", "", "baaac", "-"),
        re("replace-line-ends", all, "$", "m", "a\r\nb\nc", "!"),
        re("replace-empty-matches-astral", all, "x*", "", "\xF0\x9F\x98\x80", "-"),
        // Split, limit 0.
        re("split-trailing-empty", split, ",", "", "a,b,,c,,"),
        re("split-empty-pattern", split, "", "", "abc"),
        re("split-empty-text", split, "x", "", ""),
        re("split-all-separators", split, "a", "", "aaa"),
        re("split-lookahead", split, "(?=b)", "", "abab"),
        re("split-blanks", split, "\\s*", "", " a b"),
        re("split-leading-separator", split, ",", "", ",a"),
        re("split-line-ends", split, "$", "m", "a\nb\r\nc"),
    };
}

// kind names the type the value is read into: d for double, l for a 64-bit integer, bd for
// BigDecimal. The type decides the rounding: 2.675 as a double lies just below the tie and gives
// 2,67 with two decimals, while as a BigDecimal it is an exact tie and goes to the even 2,68.
Case number(std::string id, std::string locale, std::string pattern, std::string kind, std::string value) {
    return {std::move(id), "number.format", std::move(locale), {std::move(pattern), std::move(kind), std::move(value)}};
}

Case numberParse(std::string id, std::string locale, std::string pattern, std::string text) {
    return {std::move(id), "number.parse", std::move(locale), {std::move(pattern), std::move(text)}};
}

std::vector<Case> numberCases() {
    const std::string br = "pt_BR", us = "en_US";
    // In the JDK the last interval of a pattern sets the group size, so #,##,##0 writes 1234567 in
    // threes, as 1.234.567. Among the half-even rows, 0.125 and 0.375 are exact in binary and so
    // true ties, going to 0,12 and 0,38; 0.005 and 0.015 are not exact, and their binary values
    // lie beside the tie.
    return {
        number("grouping-last-interval", br, "#,##,##0", "l", "1234567"),
        number("grouping-last-interval-us", us, "#,##,##0", "d", "1234567.5"),
        number("grouping-two", br, "##,#0", "l", "123456"),
        number("currency-code", br, "\xC2\xA4\xC2\xA4#,##0.00", "d", "1234.5"),
        number("currency-code-us", us, "\xC2\xA4\xC2\xA4#,##0.00", "d", "1234.5"),
        number("currency-code-blank", br, "\xC2\xA4\xC2\xA4 #,##0.00", "d", "1.5"),
        number("currency-symbol", br, "\xC2\xA4#,##0.00", "d", "1234.5"),
        number("currency-symbol-us", us, "\xC2\xA4#,##0.00", "d", "1234.5"),
        number("currency-suffix", br, "#,##0.00 \xC2\xA4", "d", "1.5"),
        number("exponent-without-digits", br, "0.0E", "d", "1"),
        number("exponent", br, "0.0E0", "d", "12345"),
        number("exponent-two-integer-digits", br, "00.###E0", "d", "12345"),
        number("exponent-engineering", br, "##0.#####E0", "d", "12345"),
        number("exponent-negative", us, "0.00E00", "d", "0.000123"),
        number("exponent-plus", br, "0.0E+0", "d", "12345"),
        number("exponent-grouping", br, "#,##0.0E0", "d", "12345"),
        number("half-even-binary-2675", br, "#,##0.00", "d", "2.675"),
        number("half-even-binary-0615", br, "#.##", "d", "0.615"),
        number("half-even-0125", br, "###,##0.00", "d", "0.125"),
        number("half-even-0375", br, "###,##0.00", "d", "0.375"),
        number("half-even-0005", br, "#,##0.##", "d", "0.005"),
        number("half-even-0015", br, "#,##0.##", "d", "0.015"),
        number("decimal-exact", br, "0.00", "bd", "2.675"),
        number("decimal-many-digits", us, "#,##0.00", "bd", "12345678901234567890.125"),
        number("negative-zero", br, "#,##0.###", "d", "-0.0"),
        number("percent", br, "0.00%", "d", "0.1234"),
        number("per-mille", us, "0\xE2\x80\xB0", "d", "0.0125"),
        number("large", br, "#,##0", "d", "1e20"),
        number("not-a-number", br, "#", "d", "NaN"),
        number("not-a-number-percent", br, "0.00%", "d", "NaN"),
        number("not-a-number-negative-subpattern", br, "0.00;(0.00)", "d", "NaN"),
        number("infinity", br, "#", "d", "Infinity"),
        number("infinity-negative-subpattern", br, "0.00;(0.00)", "d", "-Infinity"),
        number("infinity-percent", us, "0.00%", "d", "-Infinity"),
        // Ties on the shortest digits (Double.toString's): the JDK's fast
        // path (grouping by three, up to three fraction digits) rounds the
        // binary value, the general one does not for these.
        number("tie-tiny-fast-path", br, "#,##0.###", "d", "0.0005"),
        number("tie-tiny", br, "0.0000", "d", "0.00005"),
        number("tie-tiny-negative", br, "#,##0.####", "d", "-0.00005"),
        number("tie-tiny-below", br, "0.00000", "d", "0.000005"),
        number("tie-tiny-two-digits", br, "0.0000", "d", "0.000015"),
        number("tie-whole-exponent", br, "0E0", "d", "25"),
        number("tie-whole-exponent-carry", us, "0.0E0", "d", "9950"),
        number("tie-whole-large", us, "0E0", "d", "2.5e7"),
        number("tie-exact-binary-exponent", br, "0.0E0", "d", "2.25"),
        number("tie-fraction-exponent", br, "0E0", "d", "0.00025"),
        number("negative-subpattern", br, "0.00;(0.00)", "d", "-1.5"),
        number("quoted-hash", br, "'#'0", "l", "5"),
        number("quoted-quote", br, "0 'x''y'", "l", "5"),
        number("plain-us", us, "#,##0.00", "d", "1234.5"),
        number("long-extreme", us, "#,##0", "l", "-9223372036854775808"),
        number("integer-rounds", br, "#,##0", "d", "2.5"),
        number("malformed-zero-after-hash-fraction", br, "#,##0.0#0", "d", "1"),
        number("malformed-two-points", br, "0..0", "d", "1"),
        number("malformed-grouping-at-end", br, "#,##0,", "d", "1"),
        numberParse("parse-no-grouping", br, "0", "1.000"),
        numberParse("parse-no-grouping-us", us, "0", "1,000"),
        numberParse("parse-no-grouping-fraction", br, "0.00", "1.000,5"),
        numberParse("parse-grouping", br, "#,##0", "1.000"),
        numberParse("parse-minus-only", br, "#,##0.00", "-"),
        numberParse("parse-minus-only-us", us, "#,##0.00", "-"),
        numberParse("parse-negative", br, "#,##0.00", "-1,5"),
        numberParse("parse-letters", br, "#,##0.00", "abc"),
        numberParse("parse-trailing-letters", br, "###,##0", "12abc"),
        numberParse("parse-scattered-grouping", br, "#,##0", "1.2.3"),
        numberParse("parse-grouping-at-end", br, "#,##0", "1."),
        numberParse("parse-double-grouping", br, "#,##0", "1..2"),
        numberParse("parse-exponent", br, "0.###E0", "1,5E3"),
        numberParse("parse-negative-subpattern", br, "#,##0;(#)", "(5)"),
        numberParse("parse-negative-zero", br, "#,##0", "-0"),
        numberParse("parse-beyond-long", br, "#,##0.00", "9223372036854775808"),
        numberParse("parse-percent", br, "#,##0.00%", "50%"),
        numberParse("parse-plus", br, "#,##0", "+5"),
        numberParse("parse-suffix-mismatch", br, "#,##0 kg", "5 lb"),
        numberParse("parse-fraction", br, "###,##0.00", "2,5"),
        numberParse("parse-us", us, "#,##0.00", "1,234.5"),
    };
}

// The moment travels as decimal text because a corpus row holds nothing but text; ourDate reads it
// back with stoll. The pattern comes first and the value second, as in dateParse.
Case date(std::string id, std::string locale, std::string pattern, std::int64_t millis) {
    return {std::move(id), "date.format", std::move(locale), {std::move(pattern), std::to_string(millis)}};
}

Case dateParse(std::string id, std::string locale, std::string pattern, std::string text) {
    return {std::move(id), "date.parse", std::move(locale), {std::move(pattern), std::move(text)}};
}

// kMoment is a Tuesday in São Paulo, so five days of 86400000 ms later it is Sunday there, which
// the JDK's letter u numbers 7. The moment -1 is one millisecond before the epoch and reads
// 23:59:59.999 on 31 December 1969 in UTC, so a negative value must still give a positive
// fraction.
std::vector<Case> dateCases() {
    const std::string br = "pt_BR", us = "en_US";
    // The parse rows also cover input that is out of range. Under the default lenient rules of
    // SimpleDateFormat, 31/04/2020 is 1 May and 25:00:00 is one o'clock on the next day. Where the
    // text cannot be read, the place of the failure is the answer.
    return {
        date("quote-alone", br, "''", kMoment),
        date("quote-between-fields", br, "HH''mm", kMoment),
        date("quote-inside-quotes", br, "'o''clock'", kMoment),
        date("quote-opening-quoted-text", br, "'''x'''", kMoment),
        date("quote-twice", br, "''''", kMoment),
        date("quote-unterminated", br, "'", kMoment),
        date("long-date", br, "dd 'de' MMMM 'de' yyyy", kMoment),
        date("weekday-short-year", br, "EEEE, d MMM yy", kMoment),
        date("twelve-hours", br, "hh:mm a", kMoment),
        date("zones", br, "z Z X", kMoment),
        date("zones-summer", br, "HH:mm z Z", kSummerMoment),
        date("milliseconds", br, "SSS S", kMoment),
        date("iso", br, "yyyy-MM-dd'T'HH:mm:ss.SSSXXX", kMoment),
        date("other-fields", br, "G u F w W D k K", kMoment),
        date("month-abbreviated", br, "MMM", kMoment),
        date("month-standalone", br, "LLLL", kMoment),
        date("letter-q", br, "q", kMoment),
        date("day-number", br, "u uu", kMoment),
        date("day-number-sunday", br, "u EEE", kMoment + 5 * 86400000),
        date("long-runs", br, "EEEEE MMMMM GGGG", kMoment),
        date("zone-runs", br, "ZZZZ zzzz", kMoment),
        date("iso-zone-four", br, "XXXX", kMoment),
        date("marker-run", us, "hh aaaa", kMoment),
        date("us-medium", us, "EEE, MMM d, yyyy h:mm a", kMoment),
        date("before-epoch", us, "yyyy-MM-dd HH:mm:ss.SSS", -1),
        dateParse("parse-quote-between-fields", br, "HH''mm", "10'05"),
        dateParse("parse-quote-alone", br, "''", "'"),
        dateParse("parse-lenient-day", br, "dd/MM/yyyy", "31/04/2020"),
        dateParse("parse-two-digit-year", br, "dd/MM/yy", "01/01/50"),
        dateParse("parse-long-date", br, "dd 'de' MMMM 'de' yyyy", "3 de mar\xC3\xA7o de 2020"),
        dateParse("parse-month-abbreviated", br, "dd MMM yyyy", "03 mar. 2020"),
        dateParse("parse-month-without-point", br, "dd MMM yyyy", "03 mar 2020"),
        dateParse("parse-us-month", us, "MMM d, yyyy", "Mar 3, 2020"),
        dateParse("parse-us-marker", us, "hh:mm a", "10:05 PM"),
        dateParse("parse-letter", br, "dd/MM/yyyy", "x"),
        dateParse("parse-no-year", br, "dd/MM/yyyy", "01/02/"),
        dateParse("parse-hour-carries", br, "HH:mm:ss", "25:00:00"),
        dateParse("parse-trailing-text", br, "HH:mm:ss", "10:30:00 depois"),
        dateParse("parse-short-text", br, "HH:mm:ss", "10:30"),
        dateParse("parse-offset", br, "yyyy-MM-dd'T'HH:mm:ssZ", "2020-03-03T17:05:05-0100"),
        dateParse("parse-blanks-before-fields", br, "dd/MM/yyyy", "  03/ 03/2020"),
        dateParse("parse-day-number", br, "u dd/MM/yyyy", "5 03/03/2020"),
        dateParse("parse-summer-time", br, "dd/MM/yyyy HH:mm", "01/12/2018 10:00"),
        dateParse("parse-day-without-midnight", br, "dd/MM/yyyy", "04/11/2018"),  // São Paulo skipped 00:00-01:00
        dateParse("parse-repeated-hour", br, "dd/MM/yyyy HH:mm", "16/02/2019 23:30"),  // and repeated 23:00-24:00
    };
}

// Every date case in every zone, named "<case>@<zone>"; in São Paulo each
// date written also at a moment of its old summer time ("@summer").
std::vector<Case> datesInEveryZone() {
    std::vector<Case> all;
    for (const char* zone : kDateZones) {
        // Taken by value, because each zone needs a copy of its own to rename and to move to that
        // zone.
        for (Case c : dateCases()) {
            c.zone = zone;
            // Parse rows are left out because their second field is text such as 31/04/2020, not a
            // moment that can be shifted; stoll would misread it or throw.
            if (c.family == "date.format" && c.zone == kZone) {
                // Copied before the zone is added to c.id, so the name is iso@summer, and its zone
                // stays kZone. In the shift below, 18305123 ms is 5 h 5 min 5.123 s, which takes
                // kSummerMoment from 10:00 to 15:05:05.123; a row written at kMoment lands exactly
                // there.
                Case summer = c;
                summer.id += "@summer";
                // 2018-12-01 15:05:05.123 there, and the others as far from it as from kMoment
                summer.fields[1] = std::to_string(std::stoll(c.fields[1]) - kMoment + kSummerMoment + 18305123);
                all.push_back(std::move(summer));
            }
            // compare cuts an id at its first @ when it looks for a deviation, so the name of a
            // date case must not contain that character itself.
            c.id += std::string("@") + zone;
            all.push_back(std::move(c));
        }
    }
    return all;
}

Case props(std::string id, std::string family, std::string text) {
    return {std::move(id), family, "", {std::move(text)}};
}

// The JDK's reader refuses a document without the DOCTYPE, so rows that test something else carry
// it. The rows about its absence and about empty input call props directly to leave it out.
const std::string kXmlHeader =
    "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
    "<!DOCTYPE properties SYSTEM \"http://java.sun.com/dtd/properties.dtd\">\n";

Case xml(std::string id, std::string body) { return props(std::move(id), "props.xml", kXmlHeader + body); }

// The answer is the table that was read, or the word error. In plain-continuation a backslash
// before the line end joins the next line without its leading blanks, so the answer is {a=bc |
// d=e}. In plain-even-backslashes the two backslashes are one escaped backslash, so the line does
// end there and c=d is an entry of its own.
std::vector<Case> propertiesCases() {
    const std::string plain = "props.plain";
    return {
        props("plain-separators", plain, "a=1\nb : 2\nc 3"),
        props("plain-comments-and-empty", plain, "# x=1\n! y=2\nx=\nz"),
        props("plain-continuation", plain, "a=b\\\n   c\nd=e"),
        props("plain-even-backslashes", plain, "a=b\\\\\nc=d"),
        props("plain-comment-backslash", plain, "# c\\\nd=e"),
        props("plain-unicode-escape", plain, "v=caf\\u00e9"),
        props("plain-last-wins", plain, "k=1\nk=2"),
        props("plain-empty", plain, ""),
        props("plain-escaped-key-space", plain, "a\\ b=c"),
        props("plain-empty-key", plain, "=v"),
        props("plain-second-separator", plain, "a:=b"),
        props("plain-escapes", plain, "\\u00e9=\\t\\n\\r\\f\\q"),
        props("plain-malformed-unicode", plain, "k=\\u12"),
        props("plain-backslash-at-end", plain, "k=v\\"),
        props("plain-blanks-kept-at-end", plain, "  key   =   value  "),
        props("plain-latin-1", plain, "a=\xC3\xA9"),
        props("plain-continued-key", plain, "a\\\n b=c"),
        props("plain-line-ends", plain, "a=b\r\nc=d\re=f"),
        props("plain-form-feed", plain, "\f a=b"),
        props("plain-escaped-separator", plain, "a\\=b=c"),
        xml("xml-entries", "<properties><comment>c</comment><entry key=\"a\">1</entry><entry key=\"b\"></entry></properties>"),
        xml("xml-nul-reference", "<properties><entry key=\"a\">x&#0;y</entry></properties>"),
        xml("xml-control-references", "<properties><entry key=\"a\">x&#1;&#x7f;&#9;</entry></properties>"),
        xml("xml-text-after-root", "<properties><entry key=\"a\">x</entry></properties>trailing"),
        xml("xml-element-after-root", "<properties><entry key=\"a\">x</entry></properties><extra/>"),
        xml("xml-unknown-entity", "<properties><entry key=\"a\">x&foo;y</entry></properties>"),
        xml("xml-unknown-entity-in-key", "<properties><entry key=\"a&foo;\">x</entry></properties>"),
        xml("xml-unterminated-entity", "<properties><entry key=\"a\">x&foo</entry></properties>"),
        xml("xml-bare-ampersand", "<properties><entry key=\"a\">a & b</entry></properties>"),
        xml("xml-predefined-entities", "<properties><entry key=\"a\">&#65;&#x42;&lt;&amp;&apos;&quot;&gt;</entry></properties>"),
        xml("xml-cdata", "<properties><entry key=\"a\"><![CDATA[<x> & y]]></entry></properties>"),
        xml("xml-line-ends", "<properties><entry key=\"a&#10;b\">l1\r\nl2&#13;</entry></properties>"),
        xml("xml-tab-in-key", "<properties><entry key=\"a\tb\">x</entry></properties>"),
        xml("xml-text-between-entries", "<properties>text<entry key=\"a\">x</entry>after</properties>"),
        xml("xml-comment-after-entry", "<properties><entry key=\"a\">x</entry><comment>c</comment></properties>"),
        xml("xml-two-comments", "<properties><comment>c</comment><comment>d</comment></properties>"),
        xml("xml-entry-without-key", "<properties><entry>x</entry></properties>"),
        xml("xml-element-in-entry", "<properties><entry key=\"a\"><b/></entry></properties>"),
        xml("xml-entry-in-entry", "<properties><entry key=\"a\">x<entry key=\"b\">y</entry>z</entry></properties>"),
        xml("xml-comment-in-entry", "<properties><entry key=\"a\">x<comment>c</comment>z</entry></properties>"),
        xml("xml-comment-node-in-entry", "<properties><entry key=\"a\">x<!--c-->y<?p q?>z</entry></properties>"),
        xml("xml-last-wins", "<properties><entry key=\"a\">x</entry><entry key=\"a\">y</entry></properties>"),
        xml("xml-mismatched-end", "<properties><entry key=\"a\">x</entry></Properties>"),
        xml("xml-other-root", "<props/>"),
        xml("xml-blank-after-root", "<properties/>\n\n  <!-- end --><?pi x?>"),
        xml("xml-astral-reference", "<properties><entry key=\"a\">&#x1F600;</entry></properties>"),
        props("xml-no-doctype", "props.xml", "<properties><entry key=\"a\">x</entry></properties>"),
        props("xml-empty", "props.xml", ""),
    };
}

// Arguments are tagged text, such as s:x or d:2.5, which argument() reads. They follow the pattern
// as further fields, so a row without arguments has just one.
Case msg(std::string id, std::string locale, std::string pattern, std::vector<std::string> arguments = {}) {
    std::vector<std::string> fields{std::move(pattern)};
    fields.insert(fields.end(), arguments.begin(), arguments.end());
    return {std::move(id), "msg.format", std::move(locale), std::move(fields)};
}

// The choice rows show how a limit picks a text. In 0#nenhum|1#um|1<{0} itens the sign # includes
// its limit and < excludes it, so 0 gives nenhum, 1 gives um and 5 picks the last text, which is
// formatted again with the same arguments into 5 itens. With 2.5 and an integer style inside,
// half-even rounding gives 2 itens.
std::vector<Case> messageCases() {
    // t is kMoment as a date argument. Its text depends on the zone, which stays at the default
    // kZone for these cases.
    const std::string br = "pt_BR", us = "en_US", t = "t:" + std::to_string(kMoment);
    return {
        msg("number-binary-value", br, "{0,number}", {"d:0.0025"}),
        msg("number-pattern-binary-value", br, "{0,number,#.##}", {"d:0.615"}),
        msg("number-grouped-binary-value", br, "{0,number,#,##0.00}", {"d:2.675"}),
        msg("number-pattern-tie", br, "{0,number,#.#}", {"d:0.05"}),
        msg("number-tie-tiny", br, "{0,number,#,##0.###}", {"d:0.0005"}),
        msg("number-tie-tiny-negative", br, "{0,number,#,##0.###}", {"d:-0.0005"}),
        msg("number-tie-tiny-above", br, "{0,number,#,##0.###}", {"d:0.0015"}),
        msg("number-tie-whole", br, "{0,number,0E0}", {"d:250"}),
        msg("number-not-a-number", br, "{0,number,percent}", {"d:NaN"}),
        msg("number-null", br, "{0,number}", {"n"}),
        msg("plain-null", br, "{0}", {"n"}),
        msg("date-null", br, "{0,date,short}", {"n"}),
        msg("choice-null", br, "{0,choice,0#a|1#b}", {"n"}),
        msg("trailing-quote", br, "a'"),
        msg("unterminated-quote", br, "a'b{0}", {"s:x"}),
        msg("doubled-quote", br, "it''s {0}", {"s:x"}),
        msg("quoted-braces", br, "'{0}'", {"s:x"}),
        msg("quoted-brace", br, "'{'"),
        msg("two-quotes", br, "''"),
        msg("quote-between-arguments", br, "{0}''{1}", {"s:a", "s:b"}),
        msg("closing-brace", br, "x}y"),
        msg("integer-half-even-down", br, "{0,number,integer}", {"d:2.5"}),
        msg("integer-half-even-up", br, "{0,number,integer}", {"d:3.5"}),
        msg("percent-style", br, "{0,number,percent}", {"d:0.125"}),
        msg("currency", br, "{0,number,currency}", {"d:1234.5"}),
        msg("currency-us", us, "{0,number,currency}", {"d:1234.5"}),
        msg("number-grouping-pattern", br, "{0,number,#,##,##0}", {"l:1234567"}),
        msg("number-exponent", br, "{0,number,0.0E0}", {"l:12345"}),
        msg("date-medium", br, "{0,date}", {t}),
        msg("date-short", br, "{0,date,short}", {t}),
        msg("date-long", br, "{0,date,long}", {t}),
        msg("date-pattern", br, "{0,date,dd/MM/yyyy}", {t}),
        msg("date-pattern-quote", br, "{0,date,HH''mm}", {t}),
        msg("time-medium", br, "{0,time}", {t}),
        msg("time-short", br, "{0,time,short}", {t}),
        msg("date-medium-us", us, "{0,date}", {t}),
        msg("time-medium-us", us, "{0,time}", {t}),
        msg("date-plain", br, "{0}", {t}),
        msg("choice", br, "{0,choice,0#nenhum|1#um|1<{0} itens}", {"l:5"}),
        msg("choice-zero", br, "{0,choice,0#nenhum|1#um|1<{0} itens}", {"l:0"}),
        msg("choice-nested-format", br, "{0,choice,0#nenhum|1#um|1<{0,number,integer} itens}", {"d:2.5"}),
        msg("plain-long", br, "{0}", {"l:1234567"}),
        msg("plain-double", br, "{0}", {"d:1234.5"}),
        msg("plain-small-double", br, "{0}", {"d:1e-7"}),
        msg("plain-sum", br, "{0}", {"d:0.30000000000000004"}),
        msg("plain-boolean", br, "{0}", {"b:true"}),
        msg("plain-double-us", us, "{0}", {"d:1234.5"}),
        msg("reordered", br, "{1} {0}", {"s:a", "s:b"}),
        msg("missing-argument", br, "{0} de {1}", {"s:a"}),
        msg("number-of-text", br, "{0,number}", {"s:x"}),
        msg("blank-index", br, "{ 0 }", {"s:x"}),
        msg("unclosed", br, "{0", {"s:x"}),
        msg("named", br, "{a}", {"s:x"}),
        msg("unknown-type", br, "{0,foo}", {"s:x"}),
        msg("type-any-case", br, "{0,NUMBER,INTEGER}", {"d:7.5"}),
        msg("style-with-blanks", br, "{0,number, integer }", {"d:2.5"}),
        msg("empty-type", br, "{0,}", {"l:5"}),
        msg("missing-typed-argument", br, "{1,number}", {"s:a"}),
        msg("index-leading-zero", br, "{01}", {"s:a", "s:b"}),
        msg("malformed-number-pattern", br, "{0,number,0.0E}", {"d:1"}),
        msg("choice-limits", br, "{0,choice,-1#neg|0#zero|0<pos|\xE2\x88\x9E#inf}", {"d:0.5"}),
        msg("choice-less-or-equal", br, "{0,choice,0\xE2\x89\xA4zero|1#one}", {"d:0.5"}),
        msg("choice-quoted", br, "{0,choice,0#'#'x|1#y}", {"l:0"}),
        msg("choice-of-text", br, "{0,choice,0#a|1#b}", {"s:x"}),
        msg("choice-bad-limit", br, "{0,choice,x#a}", {"l:1"}),
        msg("choice-out-of-order", br, "{0,choice,1#a|0#b}", {"l:1"}),
        msg("date-of-number", br, "{0,date,dd/MM/yyyy HH:mm}", {"l:0"}),
        msg("number-of-boolean", br, "{0,number}", {"b:true"}),
        msg("number-of-date", br, "{0,number}", {t}),
    };
}

// ---- text forms shared with UtilitiesPeer.java ----

std::string escape(std::string_view s) {
    // A corpus row is one line with tabs between its columns, so tabs and line ends inside a field
    // have to be written as escapes. The backslash is doubled so that an escaped tab cannot be
    // confused with a backslash followed by the letter t.
    std::string out;
    for (char c : s) {
        switch (c) {
        case '\\': out += "\\\\"; break;
        case '\t': out += "\\t"; break;
        case '\n': out += "\\n"; break;
        case '\r': out += "\\r"; break;
        default:
            if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) {
                char buffer[8];
                std::snprintf(buffer, sizeof buffer, "\\u%04X", static_cast<unsigned>(c));
                out += buffer;
            } else {
                out += c;
            }
        }
    }
    return out;
}

// UTF-16 units of a UTF-8 prefix, as the JDK counts indices.
std::size_t utf16Length(std::string_view utf8) {
    // Continuation bytes add nothing, a lead byte from F0 up adds two for a surrogate pair, and
    // the others add one. The letter a, an e with an acute accent and an emoji are 1 + 2 + 4 = 7
    // bytes and 1 + 1 + 2 = 4 units.
    std::size_t units = 0;
    for (unsigned char c : utf8) {
        if ((c & 0xC0) != 0x80) units += c >= 0xF0 ? 2 : 1;
    }
    return units;
}

// Counts the bytes that begin a character, so one beyond U+FFFF counts once here and twice in
// utf16Length. ourRegex reports its positions with this count.
std::size_t codePoints(std::string_view utf8) {
    std::size_t n = 0;
    for (unsigned char c : utf8) n += (c & 0xC0) != 0x80;
    return n;
}

// Plain properties are read as ISO-8859-1, while the corpus is UTF-8. A two-byte sequence becomes
// one byte: C3 A9 gives (3 << 6) | 0x29 = 0xE9. This holds up to U+00FF, where the lead byte is C2
// or C3, so the plain rows must not use higher characters.
std::string latin1(std::string_view utf8) {
    std::string out;
    for (std::size_t i = 0; i < utf8.size(); ++i) {
        auto c = static_cast<unsigned char>(utf8[i]);
        if (c >= 0xC0 && i + 1 < utf8.size()) {
            out += static_cast<char>(((c & 0x1F) << 6) | (static_cast<unsigned char>(utf8[++i]) & 0x3F));
        } else {
            out += static_cast<char>(c);
        }
    }
    return out;
}

// Letters without a flag here are ignored, so a mistyped one in a row runs the pattern without
// that flag and raises no error on this side.
unsigned regexFlags(std::string_view letters) {
    unsigned flags = Regex::NONE;
    for (char c : letters) {
        if (c == 'i') flags |= Regex::CASE_INSENSITIVE;
        if (c == 'm') flags |= Regex::MULTILINE;
        if (c == 's') flags |= Regex::DOTALL;
        if (c == 'x') flags |= Regex::COMMENTS;
        if (c == 'l') flags |= Regex::LITERAL;
    }
    return flags;
}

// Seventeen significant digits are enough to get the same double back from its text, which
// sameAnswer relies on when it reads both answers again.
std::string doubleText(double d) {
    char buffer[40];
    std::snprintf(buffer, sizeof buffer, "%.17g", d);
    return buffer;
}

std::string propertiesText(const digitalsignatures::util::Properties& table) {
    // The order in which the table is walked is not part of the answer, so the entries are sorted
    // by key first. xml-entries gives {a=1 | b=}: an empty value still shows its key.
    std::map<std::string, std::string> sorted(table.begin(), table.end());
    std::string out;
    for (const auto& [key, value] : sorted) {
        if (!out.empty()) out += " | ";
        out += key + "=" + value;
    }
    return "{" + out + "}";
}

MessageArgument argument(const std::string& a) {
    // A null argument is the single letter n, on which substr(2) would throw. The size test gives
    // an empty value there, and also for a tag and colon with nothing after them.
    const std::string value = a.size() > 2 ? a.substr(2) : "";
    switch (a[0]) {
    case 's': return MessageArgument(value);
    case 'l': return MessageArgument(static_cast<std::int64_t>(std::stoll(value)));
    case 'd': return MessageArgument(std::strtod(value.c_str(), nullptr));
    case 'b': return MessageArgument(value == "true");
    case 't': return MessageArgument(MessageArgument::Date(std::chrono::milliseconds(std::stoll(value))));
    // A tag not listed above ends here as null, n among them.
    default: return MessageArgument(nullptr);
    }
}

// Failures are answers too: syntax when the pattern is refused, template when the replacement is.
// The two try blocks keep them apart: the Regex is built in the outer one, and the inner one
// covers replacing alone.
std::string ourRegex(const Case& c) {
    const auto& f = c.fields;
    try {
        Regex re(f[0], regexFlags(f[1]));
        const std::string& text = f[2];
        if (c.family == "regex.matches") return re.matches(text) ? "true" : "false";
        if (c.family == "regex.find") {
            std::string out;
            // A hit is written as start-end followed by its groups, and hits are separated by
            // semicolons. The named-groups case, on 2024-05 1999-12, gives 0-7, '2024', '05' ;
            // 8-15, '1999', '12'.
            for (const auto& m : re.findAll(text)) {
                if (!out.empty()) out += " ; ";
                // Match positions are byte offsets into UTF-8 text. Counting the characters before
                // them gives an index that does not depend on the encoding.
                out += std::to_string(codePoints(text.substr(0, m.start()))) + "-" +
                       std::to_string(codePoints(text.substr(0, m.end())));
                for (std::size_t g = 1; g <= m.groupCount(); ++g) {
                    // A group that took no part in the match is written ~, one that matched an
                    // empty text ''. For (x)?b on ab the answer is 1-2, ~.
                    auto group = m.group(g);
                    out += ", " + (group ? "'" + std::string(*group) + "'" : std::string("~"));
                }
            }
            return out.empty() ? "none" : out;
        }
        if (c.family == "regex.split") {
            std::string out;
            // The quotes make empty pieces visible: a,b,,c,, split at the comma gives
            // ['a','b','','c'], as Java drops trailing empty pieces when the limit is 0.
            for (const auto& piece : re.split(text)) out += (out.empty() ? "'" : ",'") + piece + "'";
            return "[" + out + "]";
        }
        // The other families have returned by now, so f[3] exists. With $2$1 as the replacement
        // for (\w)(\d), a1b2 becomes 1a2b.
        try {
            return c.family == "regex.replaceAll" ? re.replaceAll(text, f[3]) : re.replaceFirst(text, f[3]);
        } catch (const platform::ReplacementError&) {
            return "template";
        }
    } catch (const platform::PatternSyntaxError&) {
        return "syntax";
    }
}

// invalid means that the pattern was refused; error@n means that the pattern was good but the text
// could not be read, n being the place where reading failed. The two sides must agree on which of
// these it is.
std::string ourNumber(const Case& c) {
    const auto& f = c.fields;
    try {
        if (c.family == "number.format") {
            if (f[1] == "d") return NumberUtils::format(std::strtod(f[2].c_str(), nullptr), f[0]);
            if (f[1] == "l") return NumberUtils::format(static_cast<std::int64_t>(std::stoll(f[2])), f[0]);
            return NumberUtils::format(NumberUtils::Number(platform::BigDecimal::parse(f[2])), f[0]);
        }
        try {
            auto n = NumberUtils::parse(f[1], f[0]);
            // The prefix makes the type part of the answer: in pt_BR, 1.000 read with #,##0 is
            // L:1000, while 2,5 is D:2.5. A double of the same value in place of the integer is a
            // difference, because sameAnswer compares by value only when both sides begin with D:.
            if (auto* whole = std::get_if<std::int64_t>(&*n)) return "L:" + std::to_string(*whole);
            return "D:" + doubleText(std::get<double>(*n));
        } catch (const platform::ParseError& e) {
            // The offset counts bytes and Java's counts UTF-16 units, so the text before the
            // failure is measured again. For ASCII text the two numbers are the same.
            return "error@" + std::to_string(utf16Length(std::string_view(f[1]).substr(0, e.errorOffset())));
        }
    } catch (const std::invalid_argument&) {
        return "invalid";
    }
}

// The zone and the locale are not passed on: they are process defaults, set by the guards in
// compare and ours, so calling this outside them would give the answer for some other zone or
// locale.
std::string ourDate(const Case& c) {
    const auto& f = c.fields;
    try {
        if (c.family == "date.format") {
            return *DateUtils::format(platform::DateValue(std::chrono::milliseconds(std::stoll(f[1]))), f[0]);
        }
        try {
            return std::to_string(DateUtils::parse(f[1], f[0])->time_since_epoch().count());
        } catch (const platform::ParseError& e) {
            // Reading 10:30 with HH:mm:ss stops where the second colon should be, so the answer is
            // error@5.
            return "error@" + std::to_string(utf16Length(std::string_view(f[1]).substr(0, e.errorOffset())));
        }
    } catch (const std::invalid_argument&) {
        return "invalid";
    }
}

std::string ourProperties(const Case& c) {
    try {
        // XML declares its encoding in its header, so the bytes go in as they are. Plain text has
        // no such mark and goes through latin1 first.
        if (c.family == "props.xml") {
            std::istringstream in(c.fields[0]);
            return propertiesText(PropertiesReader::getXMLInstance().getProperties(in));
        }
        std::istringstream in(latin1(c.fields[0]));
        return propertiesText(PropertiesReader::getPlainTextInstance().getProperties(in));
    } catch (const digitalsignatures::ExecutionException&) {
        // The answer does not say what was wrong, so a row shows that both sides refuse a
        // document, not that they do so for the same reason.
        return "error";
    } catch (const platform::ParseError&) {  // a malformed \uXXXX, unwrapped as the JDK's
        return "error";
    }
}

std::string ourMessage(const Case& c) {
    std::vector<MessageArgument> arguments;
    // Field 0 is the pattern, so arguments start at field 1 and {0} refers to c.fields[1].
    for (std::size_t i = 1; i < c.fields.size(); ++i) arguments.push_back(argument(c.fields[i]));
    try {
        return MessageBundle::format(c.fields[0], arguments);
    } catch (const std::invalid_argument&) {
        // A malformed pattern, such as {0 without its closing brace, and an argument of the wrong
        // type both end here, so the answer does not tell them apart.
        return "invalid";
    }
}

std::string ours(const Case& c) {
    // The guard holds the locale until the answer has been computed. A case without one runs as
    // en_US, which matches the JVM started with user.language=en and user.country=US.
    testenv::LocaleGuard locale(c.locale.empty() ? "en_US" : c.locale.c_str());
    if (c.family.starts_with("regex.")) return ourRegex(c);
    if (c.family.starts_with("number.")) return ourNumber(c);
    if (c.family.starts_with("date.")) return ourDate(c);
    if (c.family.starts_with("props.")) return ourProperties(c);
    // There is no test for the message family, so a new family needs its own line above, or its
    // cases would be formatted as messages.
    return ourMessage(c);
}

// Where the answers are meant to differ, and why.
const std::map<std::string, std::string, std::less<>> kDeviations = {
    {"lookbehind-bounded", "PCRE2 10.42 needs a fixed length for each look-behind alternative: refused"},
    {"case-insensitive-beyond-ascii",
     "CASE_INSENSITIVE folds beyond ASCII: PCRE2 10.42 has no ASCII-only caseless mode"},
    {"class-intersection", "class intersections are refused rather than read as a union"},
    {"unicode-character-class", "the U flag (Unicode classes for \\w, \\d, \\s and POSIX names) is accepted and ignored"},
    {"class-nested", "nested classes are refused rather than read as literal brackets"},
    {"replace-empty-matches-astral",
     "after an empty match the JDK steps one UTF-16 unit, into a surrogate pair; UTF-8 text moves by a character"},
    {"exponent-grouping",
     "grouping in an exponent pattern: ICU keeps the documented significant digits (least integer digits plus "
     "most fraction digits), the JDK writes them all"},
    {"letter-q", "the pattern letters are those of UTS #35, which has more than the JDK's (q, Q, e, c, ...)"},
    {"xml-astral-reference",
     "the JDK's reader refuses a character reference above U+FFFF in a well-formed document; it is read here"},
    {"xml-no-doctype", "the document type declaration is optional here: documents of other writers lack it"},
    {"xml-entry-in-entry", "an entry holds text only: the JDK's reader takes an entry inside one (the inner wins)"},
    {"xml-comment-in-entry",
     "an entry holds text only: the JDK's reader takes a comment element inside one into the value"},
    {"time-medium-us", "locale data: ICU 72 has CLDR 42 (U+202F before AM/PM), the JDK 17 CLDR 39 (a blank)"},
    {"date-plain", "locale data: ICU 72 has CLDR 42 (\"{1}, {0}\" for pt), the JDK 17 CLDR 39 (\"{1} {0}\")"},
    // Short zone names in patterns are ICU's: the JDK's own names serve the
    // default date text only (DefaultDateText_interop_test).
    {"zones@America/Noronha", "CLDR 42 has no short name for Noronha time in pt: ICU writes GMT-2, the JDK FNT"},
    {"zones-summer@America/Noronha", "CLDR 42 has no short name for Noronha time in pt: ICU writes GMT-2, the JDK FNT"},
    {"zones@Europe/Berlin", "CLDR 42 has no short name for Central European time in pt: ICU writes GMT+1, the JDK CET"},
    {"zones-summer@Europe/Berlin",
     "CLDR 42 has no short name for Central European time in pt: ICU writes GMT+1, the JDK CET"},
    {"zones@Asia/Kolkata",
     "CLDR 42 has no short name for India time in pt (ICU GMT+5:30, the JDK IST); one X keeps the half hour as "
     "UTS #35 says (+0530), where the JDK drops it (+05)"},
    {"zones-summer@Asia/Kolkata", "CLDR 42 has no short name for India time in pt: ICU writes GMT+5:30, the JDK IST"},
};

// The JDK's answers for a set of cases: one JVM for the whole set.
std::map<std::string, std::string> askTheJdk(const std::vector<Case>& cases) {
    testenv::TempDir dir;
    std::string corpus;
    // The JVM starts in kZone, so cases in that zone at the head of the list need no zone row.
    std::string zone = kZone;
    for (const auto& c : cases) {
        // A zone row has the columns of a case: zone as id and as family, an empty locale, then
        // the name of the zone. It applies to the cases after it, so the order of the rows
        // matters, and a list grouped by zone needs few such rows.
        if (c.zone != zone) {  // the peer takes it as the default from there on
            zone = c.zone;
            corpus += "zone\tzone\t\t" + escape(zone) + "\n";
        }
        // The columns are id, family, locale and then as many fields as the case has. The id comes
        // back in front of the answer and ties the two together.
        corpus += escape(c.id) + "\t" + escape(c.family) + "\t" + escape(c.locale);
        for (const auto& field : c.fields) corpus += "\t" + escape(field);
        corpus += "\n";
    }
    testenv::writeFile(dir / "corpus.tsv", corpus);
    const std::string peer = (testenv::fixturesDir() / "java" / "UtilitiesPeer.java").string();
    // java runs the source file directly, without a separate compile step. The options fix zone,
    // language, country and encoding, so the answers do not depend on the settings of the machine.
    auto result = testenv::run(std::string("java -Duser.timezone=") + kZone +
                               " -Duser.language=en -Duser.country=US -Dfile.encoding=UTF-8 '" + peer + "' '" +
                               (dir / "corpus.tsv").string() + "' '" + (dir / "results.tsv").string() + "'");
    std::map<std::string, std::string> answers;
    if (result.status != 0) {
        // The empty map makes compare stop, so a peer that breaks down gives one failure here and
        // not another for each case.
        ADD_FAILURE() << "the JDK peer failed:\n" << result.output;
        return answers;
    }
    std::istringstream lines(testenv::readFile(dir / "results.tsv"));
    for (std::string line; std::getline(lines, line);) {
        // Ids are escaped and so hold no raw tab: the first one ends the id. A line without a tab
        // is skipped, and a case left without an answer is reported by compare.
        auto tab = line.find('\t');
        if (tab != std::string::npos) answers[line.substr(0, tab)] = line.substr(tab + 1);
    }
    return answers;
}

bool sameAnswer(const std::string& mine, const std::string& java) {
    if (mine == java) return true;
    // Doubles read from text: Java writes them its own way.
    if (!mine.starts_with("D:") || !java.starts_with("D:")) return false;
    // The same double may be written 0.1 by Java and 0.10000000000000001 by doubleText, so both
    // texts are read back and the values compared. The + 2 steps over the D: prefix.
    double a = std::strtod(mine.c_str() + 2, nullptr), b = std::strtod(java.c_str() + 2, nullptr);
    // NaN is not equal to itself, and -0.0 equals 0.0, so both need a test of their own: two NaN
    // agree, a zero and a negative zero do not.
    return (std::isnan(a) && std::isnan(b)) || (a == b && std::signbit(a) == std::signbit(b));
}

// Runs a list of cases on both sides: the JDK answers the whole list in one run first, then our
// side answers case by case. GTEST_SKIP and ASSERT return from this function alone, which is
// enough because the tests below do nothing after calling it.
void compare(const std::vector<Case>& cases) {
    if (testenv::run("java -version").status != 0) GTEST_SKIP() << "no java on PATH";
    std::set<std::string> ids;
    // Answers are kept by id, so of two cases with one name the later answer would replace the
    // earlier and be compared with both. The check comes before the JVM is started.
    for (const auto& c : cases) ASSERT_TRUE(ids.insert(c.id).second) << "two cases are named " << c.id;
    const auto answers = askTheJdk(cases);
    if (answers.empty()) return;
    for (const auto& c : cases) {
        // The guard lasts for one pass of the loop, so our side runs the case in its own zone, as
        // the peer does after the zone row.
        testenv::ZoneGuard zone(c.zone.c_str());
        auto java = answers.find(escape(c.id));
        if (java == answers.end()) {
            ADD_FAILURE() << c.id << ": no answer from the JDK";
            continue;
        }
        // The JDK's answer is still in its escaped form, so ours is escaped in the same way before
        // the two are compared.
        const std::string mine = escape(ours(c));
        const bool same = sameAnswer(mine, java->second);
        // Deviations are looked up by the full id and then by the part before the @. The entry
        // letter-q thus covers letter-q@UTC and the other zones, while zones@Europe/Berlin excuses
        // that zone alone. Without an @, find gives npos and substr returns the whole id.
        if (kDeviations.contains(c.id) || kDeviations.contains(c.id.substr(0, c.id.find('@')))) {
            // A listed case has to go on differing. Once it agrees the test fails, so that the
            // entry is removed and cannot hide a later difference. Any difference passes here: the
            // reason given in the list is not checked.
            EXPECT_FALSE(same) << c.id << " now agrees with the JDK: drop it from the deviations";
            continue;
        }
        std::string fields;
        // The fields are shown escaped and in brackets, so blanks at the ends and control
        // characters can be seen in the failure message.
        for (const auto& field : c.fields) fields += " [" + escape(field) + "]";
        EXPECT_TRUE(same) << c.id << " (" << c.family << " " << c.locale << ")" << fields << "\n  JDK:  " << java->second
                          << "\n  ours: " << mine;
    }
}

// Each of these tests passes its own list to compare, so ids have to be unique within one list
// only. kDeviations is shared by all the lists, though: an id that is listed there must not be
// used again in another family, or its case would be excused too.
TEST(JavaParity, RegularExpressions) { compare(regexCases()); }
TEST(JavaParity, NumberPatterns) { compare(numberCases()); }
// One JVM serves all the zones, because the peer changes its default zone between rows.
TEST(JavaParity, DatePatterns) { compare(datesInEveryZone()); }
TEST(JavaParity, Properties) { compare(propertiesCases()); }
TEST(JavaParity, MessageFormats) { compare(messageCases()); }

}  // namespace
