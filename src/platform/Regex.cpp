// Runs Java-style regular expressions on PCRE2. The constructor rewrites the Java pattern, or
// quotes it whole when it is literal, compiles the result and maps a compile error back to an
// index in the Java pattern. Every search then goes through Regex::run, which picks one of two
// compiled codes by whether the subject is well-formed UTF-8 and copies PCRE2's offsets into a
// RegexMatch. Finding all matches and replacing are loops over it, and splitting builds on the
// list of matches. The code unit width has to be defined before pcre2.h is included.
#define PCRE2_CODE_UNIT_WIDTH 8
#include "platform/Regex.hpp"
#include "platform/Ascii.hpp"
#include "platform/codec/Hex.hpp"

#include <pcre2.h>
#include <unicode/uchar.h>
#include <unicode/uniset.h>
#include <unicode/utf8.h>

#include <algorithm>
#include <cstdio>
#include <mutex>

namespace platform {

namespace detail {

// The compiled pattern. Subjects that are well-formed UTF-8 run on `strict`
// with PCRE2's own UTF check skipped: that check covers the rest of the
// subject on every call and would make a loop of searches quadratic.
// Ill-formed subjects run on a variant, made when first needed, in which such
// bytes simply never match.
struct RegexCode {
    // The translated pattern, not the Java one. It is kept with the options so that forIllFormed()
    // can compile it a second time.
    std::string source;
    std::uint32_t options = 0;
    pcre2_code* strict = nullptr;
    // Mutable because the second code is made inside a const call. The flag lets several threads
    // ask for it at once while one compiles.
    mutable std::once_flag lenientOnce;
    mutable pcre2_code* lenient = nullptr;

    RegexCode() = default;
    // The two codes are owning raw pointers, so a copy would free them twice.
    RegexCode(const RegexCode&) = delete;
    RegexCode& operator=(const RegexCode&) = delete;
    ~RegexCode() {
        pcre2_code_free(strict);
        pcre2_code_free(lenient);
    }

    static pcre2_code* compile(const std::string& source, std::uint32_t options, int& error, PCRE2_SIZE& offset);
    const pcre2_code* forIllFormed() const {
        std::call_once(lenientOnce, [this] {
            int error = 0;
            PCRE2_SIZE offset = 0;
            lenient = compile(source, options | PCRE2_MATCH_INVALID_UTF, error, offset);
            // The same source has already compiled as strict, so a failure here is taken as lack
            // of memory. An exception leaves the once_flag unset, and the next call tries again.
            if (!lenient) throw std::bad_alloc();
        });
        return lenient;
    }
};

}  // namespace detail

namespace {

// Well-formed UTF-8 as PCRE2 defines it (no overlongs, surrogates or values
// above U+10FFFF).
bool wellFormed(std::string_view text) {
    const auto* s = reinterpret_cast<const std::uint8_t*>(text.data());
    const std::size_t length = text.size();
    // ASCII bytes skip the decoder. For the others the window is cut to four bytes, the longest
    // UTF-8 sequence, which also keeps the length within ICU's 32-bit index for texts of any size.
    // U8_NEXT moves `at` past the character and gives a negative value when it is ill-formed.
    for (std::size_t i = 0; i < length;) {
        if (s[i] < 0x80) {
            ++i;
            continue;
        }
        std::int32_t at = 0;
        const auto end = static_cast<std::int32_t>(std::min<std::size_t>(length - i, 4));
        UChar32 c;
        U8_NEXT(s + i, at, end, c);
        if (c < 0) return false;
        i += static_cast<std::size_t>(at);
    }
    return true;
}

std::string errorText(int code) {
    PCRE2_UCHAR buffer[256];
    int n = pcre2_get_error_message(code, buffer, sizeof buffer);
    // PCRE2 returns the length of the message, or a negative value when it has none for this code,
    // so the bare number is shown then.
    if (n < 0) return "regular expression error " + std::to_string(code);
    return std::string(reinterpret_cast<const char*>(buffer), static_cast<std::size_t>(n));
}

struct MatchDataDeleter {
    void operator()(pcre2_match_data* m) const noexcept { pcre2_match_data_free(m); }
};
using MatchData = std::unique_ptr<pcre2_match_data, MatchDataDeleter>;

struct ContextDeleter {
    void operator()(pcre2_compile_context* c) const noexcept { pcre2_compile_context_free(c); }
};

// Bytes taken by the UTF-8 character that starts at `pos` (1 for a stray byte).
std::size_t charLength(std::string_view text, std::size_t pos) {
    auto lead = static_cast<unsigned char>(text[pos]);
    // The top bits of the lead byte give the length: 0xC3 >> 5 is 6, so two bytes; 0xE2 >> 4 is
    // 0xE, so three. A stray continuation byte or a sequence cut short by the end counts as 1, so
    // callers move forward by at least one byte and never past the end.
    std::size_t n = lead < 0x80 ? 1 : (lead >> 5) == 0x6 ? 2 : (lead >> 4) == 0xE ? 3 : (lead >> 3) == 0x1E ? 4 : 1;
    if (pos + n > text.size()) return 1;
    for (std::size_t i = 1; i < n; ++i) {
        if ((static_cast<unsigned char>(text[pos + i]) & 0xC0) != 0x80) return 1;
    }
    return n;
}

bool isAsciiLetterOrDigit(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
}

// A parsed replacement template: literal runs and group references.
struct Piece {
    std::string literal;
    std::size_t group = static_cast<std::size_t>(-1);  // -1: literal piece
};

// Reads Java's replacement syntax, in which a backslash makes the next character literal and $n or
// ${name} stands for a group. Literal text gathers in one run that is flushed before each
// reference, so the pieces keep the template's order. Names are resolved to numbers here, which
// leaves replace() with numbers only.
std::vector<Piece> parseTemplate(std::string_view r, const pcre2_code* code, std::size_t groupCount) {
    std::vector<Piece> pieces;
    std::string literal;
    auto flushLiteral = [&] {
        if (!literal.empty()) pieces.push_back({std::move(literal)});
        // A moved-from string has an unspecified value; clearing it makes the next run start
        // empty.
        literal.clear();
    };
    std::size_t cursor = 0;
    while (cursor < r.size()) {
        char c = r[cursor];
        if (c == '\\') {
            if (++cursor == r.size()) throw ReplacementError("character to be escaped is missing");
            // The whole character is taken, so an escaped multi-byte one is not split.
            std::size_t n = charLength(r, cursor);
            literal.append(r.substr(cursor, n));
            cursor += n;
        } else if (c == '$') {
            if (++cursor == r.size()) throw ReplacementError("Illegal group reference: group index is missing");
            std::size_t ref;
            if (r[cursor] == '{') {
                ++cursor;
                std::size_t begin = cursor;
                while (cursor < r.size() && isAsciiLetterOrDigit(r[cursor])) ++cursor;
                std::string name(r.substr(begin, cursor - begin));
                if (name.empty()) throw ReplacementError("named capturing group has 0 length name");
                if (cursor == r.size() || r[cursor] != '}') {
                    throw ReplacementError("named capturing group is missing trailing '}'");
                }
                ++cursor;
                if (name[0] >= '0' && name[0] <= '9') {
                    throw ReplacementError("capturing group name {" + name + "} starts with digit character");
                }
                // The name table belongs to the compiled pattern; a negative result means it has
                // no usable entry for this name.
                int number = pcre2_substring_number_from_name(code, reinterpret_cast<PCRE2_SPTR>(name.c_str()));
                if (number < 0) throw ReplacementError("No group with name {" + name + "}");
                ref = static_cast<std::size_t>(number);
            } else {
                char d = r[cursor];
                if (d < '0' || d > '9') throw ReplacementError("Illegal group reference");
                // The first digit is taken whatever the group count. With three groups, $12 gives
                // 1 first, then 12 is above 3, so it means group 1 followed by a literal 2; with
                // twelve groups it means group 12. $0 is the whole match.
                ref = static_cast<std::size_t>(d - '0');
                ++cursor;
                // Take further digits while they still name an existing group.
                while (cursor < r.size() && r[cursor] >= '0' && r[cursor] <= '9') {
                    std::size_t next = ref * 10 + static_cast<std::size_t>(r[cursor] - '0');
                    if (next > groupCount) break;
                    ref = next;
                    ++cursor;
                }
                // Only a first digit can be too large here, since the loop never raises ref above
                // the group count. That bound also keeps the number from overflowing.
                if (ref > groupCount) throw ReplacementError("No group " + std::to_string(ref));
            }
            flushLiteral();
            pieces.push_back({{}, ref});
        } else {
            literal.push_back(c);
            ++cursor;
        }
    }
    flushLiteral();
    return pieces;
}

// Java pattern syntax rewritten into PCRE2's. Constructs whose meaning
// depends on PCRE2's settings (line terminators, word boundaries, octal and
// back references) are spelled out explicitly, so the Java reading holds
// whatever PCRE2 would assume; Java constructs PCRE2 would read otherwise
// are refused.
struct Translation {
    std::string text;
    std::vector<std::size_t> origin;  // for each byte of text, its index in the Java pattern
    // Every byte of s gets the same origin, so an error anywhere in a long expansion points at the
    // one Java construct it came from. text and origin must grow together, as a byte offset in one
    // is used as an index into the other.
    void put(std::string_view s, std::size_t at) {
        text.append(s);
        origin.insert(origin.end(), s.size(), at);
    }
};

// The inline flags in force at a point of the pattern.
struct Scope {
    bool caseInsensitive = false;
    bool multiline = false;
    bool dotall = false;
    bool comments = false;
    bool unixLines = false;
};

bool isAsciiLetter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
bool isDigit(char c) { return c >= '0' && c <= '9'; }
bool isOctal(char c) { return c >= '0' && c <= '7'; }
bool isAsciiSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\x0B' || c == '\f' || c == '\r'; }

std::string hexEscape(std::uint32_t code) {
    char text[16];
    // The braces end the number, so a digit that follows in the pattern cannot join it, and the
    // character loses any special meaning it would have as plain text. Eight hex digits, four
    // other characters and the terminator fit the buffer.
    std::snprintf(text, sizeof text, "\\x{%X}", code);
    return text;
}

// The value of \uXXXX at `at`, if four hex digits follow.
std::optional<unsigned> unicodeEscape(std::string_view p, std::size_t at) {
    // The length is tested first because unicode() also probes six bytes further on, which may lie
    // past the end.
    if (at + 6 > p.size() || p[at] != '\\' || p[at + 1] != 'u') return std::nullopt;
    unsigned v = 0;
    for (std::size_t k = at + 2; k < at + 6; ++k) {
        int h = hex::digitValue(p[k]);
        if (h < 0) return std::nullopt;
        v = v * 16 + static_cast<unsigned>(h);
    }
    return v;
}

// ---- character properties ----

// A Java property as PCRE2 class content: one or more items (\p{Lu},
// [:alpha:], \x{41}-\x{5A}).
using ClassItems = std::vector<std::string>;

const ClassItems kCased{"\\p{L&}"};  // Lu, Ll and Lt: what case-insensitive Lu, Ll or Lt stand for

// General categories, the US-ASCII POSIX classes and the java* methods.
std::optional<ClassItems> namedProperty(std::string_view name, bool ci) {
    static constexpr std::string_view categories[] = {
        "Cn", "Lu", "Ll", "Lt", "Lm", "Lo", "Mn", "Me", "Mc", "Nd", "Nl", "No", "Zs", "Zl", "Zp", "Cc", "Cf", "Co", "Cs",
        "Pd", "Ps", "Pe", "Pc", "Po", "Sm", "Sc", "Sk", "So", "Pi", "Pf", "L",  "M",  "N",  "Z",  "C",  "P",  "S"};
    // This has to come before the category loop, which would answer Lu with upper-case letters
    // alone.
    if (ci && (name == "Lu" || name == "Ll" || name == "Lt")) return kCased;
    for (auto category : categories) {
        if (category == name) return ClassItems{"\\p{" + std::string(name) + "}"};
    }
    // How a meaning is split into items matters to property(): inside a class it can negate only a
    // name with a single item that negateItem() can turn round. So \P{LC} works there, while
    // \P{LD}, with two items, is refused.
    static const std::pair<std::string_view, ClassItems> named[] = {
        {"LC", {"\\p{L&}"}},
        {"LD", {"\\p{L}", "\\p{Nd}"}},
        {"L1", {"\\x{0}-\\x{FF}"}},
        {"all", {"\\x{0}-\\x{10FFFF}"}},
        {"ASCII", {"[:ascii:]"}},
        {"Alpha", {"[:alpha:]"}},
        {"Digit", {"[:digit:]"}},
        {"Alnum", {"[:alnum:]"}},
        {"Punct", {"[:punct:]"}},
        {"Graph", {"[:graph:]"}},
        {"Print", {"[:print:]"}},
        {"Blank", {"[:blank:]"}},
        {"Cntrl", {"[:cntrl:]"}},
        {"XDigit", {"[:xdigit:]"}},
        {"Space", {"[:space:]"}},
        {"Lower", {"[:lower:]"}},
        {"Upper", {"[:upper:]"}},
        {"javaLowerCase", {"\\p{Lowercase}"}},
        {"javaUpperCase", {"\\p{Uppercase}"}},
        {"javaTitleCase", {"\\p{Lt}"}},
        {"javaDigit", {"\\p{Nd}"}},
        {"javaLetter", {"\\p{L}"}},
        {"javaLetterOrDigit", {"\\p{L}", "\\p{Nd}"}},
        {"javaAlphabetic", {"\\p{Alphabetic}"}},
        {"javaIdeographic", {"\\p{Ideographic}"}},
        {"javaDefined", {"\\P{Cn}"}},
        {"javaSpaceChar", {"\\p{Z}"}},
        {"javaISOControl", {"\\x{0}-\\x{1F}\\x{7F}-\\x{9F}"}},
        {"javaMirrored", {"\\p{Bidi_Mirrored}"}},
        // Z except the no-break spaces, and the ASCII controls Java counts.
        {"javaWhitespace",
         {"\\x{9}-\\x{D}\\x{1C}-\\x{20}\\x{1680}\\x{2000}-\\x{2006}\\x{2008}-\\x{200A}\\x{2028}\\x{2029}\\x{205F}"
          "\\x{3000}"}},
    };
    // When case is ignored the case-bound names widen to letters of either case. As with the
    // categories, this must be decided before the table is asked.
    if (ci && (name == "Lower" || name == "Upper")) return ClassItems{"[:alpha:]"};
    if (ci && (name == "javaLowerCase" || name == "javaUpperCase" || name == "javaTitleCase")) {
        return ClassItems{"\\p{Lowercase}", "\\p{Uppercase}", "\\p{Lt}"};
    }
    for (const auto& [java, items] : named) {
        if (java == name) return items;
    }
    return std::nullopt;
}

// The binary properties of the Is form (\p{IsAlphabetic}), any letter case.
std::optional<ClassItems> binaryProperty(std::string_view name, bool ci) {
    // The table is written in upper case, so the name is folded once and may come in any letter
    // case.
    const std::string key = ascii::toUpper(name);
    // Without case the three properties stand for one another, so all of them become the same
    // union.
    if (ci && (key == "LOWERCASE" || key == "UPPERCASE" || key == "TITLECASE")) {
        return ClassItems{"\\p{Lowercase}", "\\p{Uppercase}", "\\p{Lt}"};
    }
    static const std::pair<std::string_view, ClassItems> binary[] = {
        {"ALPHABETIC", {"\\p{Alphabetic}"}},
        {"ASSIGNED", {"\\P{Cn}"}},
        {"CONTROL", {"\\p{Cc}"}},
        {"HEXDIGIT", {"\\p{Nd}", "\\x{41}-\\x{46}\\x{61}-\\x{66}\\x{FF21}-\\x{FF26}\\x{FF41}-\\x{FF46}"}},
        {"HEX_DIGIT", {"\\p{Nd}", "\\x{41}-\\x{46}\\x{61}-\\x{66}\\x{FF21}-\\x{FF26}\\x{FF41}-\\x{FF46}"}},
        {"IDEOGRAPHIC", {"\\p{Ideographic}"}},
        {"JOINCONTROL", {"\\x{200C}\\x{200D}"}},
        {"JOIN_CONTROL", {"\\x{200C}\\x{200D}"}},
        {"LETTER", {"\\p{L}"}},
        {"LOWERCASE", {"\\p{Lowercase}"}},
        {"NONCHARACTERCODEPOINT", {"\\p{Noncharacter_Code_Point}"}},
        {"NONCHARACTER_CODE_POINT", {"\\p{Noncharacter_Code_Point}"}},
        {"TITLECASE", {"\\p{Lt}"}},
        {"PUNCTUATION", {"\\p{P}"}},
        {"UPPERCASE", {"\\p{Uppercase}"}},
        {"WHITESPACE", {"\\p{Z}", "\\x{9}-\\x{D}\\x{85}"}},
        {"WHITE_SPACE", {"\\p{Z}", "\\x{9}-\\x{D}\\x{85}"}},
        {"WORD", {"\\p{Alphabetic}", "\\p{M}", "\\p{Nd}", "\\p{Pc}", "\\x{200C}\\x{200D}"}},
    };
    for (const auto& [java, items] : binary) {
        if (java == key) return items;
    }
    return std::nullopt;
}

bool isPropertyName(std::string_view name) {
    // The name is pasted into a PCRE2 property, so characters that could carry pattern syntax are
    // turned away, and an empty name too.
    return !name.empty() && std::all_of(name.begin(), name.end(), [](char c) {
        return isAsciiLetter(c) || isDigit(c) || c == '_' || c == ' ' || c == '-';
    });
}

std::optional<ClassItems> script(std::string_view name) {
    if (!isPropertyName(name)) return std::nullopt;
    // Whether the script exists is not checked here. PCRE2 refuses an unknown one when it
    // compiles, and the error is mapped back to this place in the Java pattern.
    return ClassItems{"\\p{sc:" + std::string(name) + "}"};
}

// PCRE2 knows no blocks: ICU gives the block's range.
std::optional<ClassItems> block(std::string_view name) {
    if (!isPropertyName(name)) return std::nullopt;
    // ICU needs a terminated string, hence the copy. It compares block names loosely, ignoring
    // case, spaces, hyphens and underscores.
    const std::int32_t value = u_getPropertyValueEnum(UCHAR_BLOCK, std::string(name).c_str());
    if (value == UCHAR_INVALID_CODE) return std::nullopt;
    UErrorCode status = U_ZERO_ERROR;
    icu::UnicodeSet set;
    set.applyIntPropertyValue(UCHAR_BLOCK, value, status);
    // An empty set would leave brackets with nothing in them, so it counts as an unknown block.
    if (U_FAILURE(status) || set.isEmpty()) return std::nullopt;
    std::string ranges;
    for (std::int32_t r = 0; r < set.getRangeCount(); ++r) {
        // The Basic Latin block, for example, becomes \x{0}-\x{7F}.
        ranges += hexEscape(static_cast<std::uint32_t>(set.getRangeStart(r))) + "-" +
                  hexEscape(static_cast<std::uint32_t>(set.getRangeEnd(r)));
    }
    return ClassItems{ranges};
}

// Java's lookup order: name=value forms, In<block>, Is<binary, category or
// script>, then the plain names.
std::optional<ClassItems> javaProperty(std::string_view name, bool ci) {
    if (auto eq = name.find('='); eq != std::string_view::npos) {
        const std::string key = ascii::toLower(name.substr(0, eq));
        std::string_view value = name.substr(eq + 1);
        if (key == "sc" || key == "script") return script(value);
        if (key == "blk" || key == "block") return block(value);
        if (key == "gc" || key == "general_category") return namedProperty(value, ci);
        return std::nullopt;
    }
    // A name starting with In is settled here: when no block fits, the other lookups are not
    // tried.
    if (name.starts_with("In")) return block(name.substr(2));
    if (name.starts_with("Is")) {
        std::string_view rest = name.substr(2);
        // script() accepts every name of plausible characters, so it has to come last or it would
        // hide the two tables. IsAlphabetic stops at the first lookup, IsLu at the second, and
        // IsLatin reaches the script.
        if (auto items = binaryProperty(rest, ci)) return items;
        if (auto items = namedProperty(rest, ci)) return items;
        return script(rest);
    }
    return namedProperty(name, ci);
}

// The complement of one item, when PCRE2 has a spelling for it.
std::optional<std::string> negateItem(const std::string& item) {
    // The first '}' must be the last character, which proves that the item is one property and not
    // a run of several. \p{Lu} becomes \P{Lu}, and [:alpha:] becomes [:^alpha:]. Bare ranges have
    // no such form and give nothing.
    if (item.starts_with("\\p{") && item.find('}') == item.size() - 1) return "\\P" + item.substr(2);
    if (item.starts_with("\\P{") && item.find('}') == item.size() - 1) return "\\p" + item.substr(2);
    if (item.starts_with("[:") && item.ends_with(":]")) return "[:^" + item.substr(2);
    return std::nullopt;
}

// ---- the translator ----

class Translator {
public:
    // totalGroups is the pattern's number of capturing groups, once known: a
    // back reference beyond it can never match.
    Translator(std::string_view pattern, unsigned flags, std::optional<std::size_t> totalGroups)
        : p_(pattern), total_(totalGroups) {
        Scope initial;
        initial.caseInsensitive = (flags & Regex::CASE_INSENSITIVE) != 0;
        initial.multiline = (flags & Regex::MULTILINE) != 0;
        initial.dotall = (flags & Regex::DOTALL) != 0;
        initial.comments = (flags & Regex::COMMENTS) != 0;
        // The bottom scope holds the flags the Regex was given. It is never popped, as scope()
        // needs one to be there.
        scopes_.push_back(initial);
    }

    // Walks the pattern once. Each case takes its construct, appends the PCRE2 spelling with the
    // index where the construct began, and sets repeatable_ for a quantifier that may follow. The
    // result is moved out, so a Translator runs once; groups() stays valid afterwards.
    Translation run() {
        while (i_ < p_.size()) {
            if (skipIgnorable()) continue;
            const std::size_t at = i_;
            switch (p_[i_]) {
            case '\\':
                escape(false);
                repeatable_ = true;
                break;
            case '[':
                characterClass();
                repeatable_ = true;
                break;
            case '(':
                group();
                break;
            case ')':
                // A ')' without an open group pops nothing but is still copied, so PCRE2 reports
                // it with this index.
                if (scopes_.size() > 1) scopes_.pop_back();
                put(")", at);
                ++i_;
                repeatable_ = true;
                break;
            case '|':
                put("|", at);
                ++i_;
                repeatable_ = false;
                break;
            case '.':
                put(dot(), at);
                ++i_;
                repeatable_ = true;
                break;
            case '^':
                ++i_;
                put(caret(), at);
                repeatable_ = true;
                break;
            case '$':
                put(dollar(scope().multiline), at);
                ++i_;
                repeatable_ = true;
                break;
            case '*':
            case '+':
            case '?':
                // 'a*?' passes as one lazy quantifier because quantifierSuffix() takes the '?',
                // while the second star of 'a**' finds repeatable_ false and fails.
                if (!repeatable_) fail(std::string("Dangling meta character '") + p_[i_] + "'", at);
                put(p_.substr(i_, 1), at);
                ++i_;
                quantifierSuffix();
                repeatable_ = false;
                break;
            case '{':
                counted();
                break;
            default: {
                // Literal text, taken a whole character at a time. A ']' or '}' with no opening
                // partner also ends up here and stays a literal.
                std::size_t n = charLength(p_, i_);
                put(p_.substr(i_, n), at);
                i_ += n;
                repeatable_ = true;
            }
            }
        }
        return std::move(out_);
    }

    // Counts capturing groups, named ones included; it is the pattern's total only after run().
    std::size_t groups() const noexcept { return opened_; }

private:
    [[noreturn]] void fail(std::string what, std::size_t at) const {
        throw PatternSyntaxError(std::move(what), std::string(p_), at);
    }
    Scope& scope() { return scopes_.back(); }
    void put(std::string_view s, std::size_t at) { out_.put(s, at); }
    // Past the end this gives a null character, which equals none of the characters it is compared
    // with, so looking ahead needs no bounds test.
    char peek(std::size_t at) const { return at < p_.size() ? p_[at] : '\0'; }

    // In comments mode blanks and #-comments (to the end of the line) are
    // dropped here, inside classes too, so PCRE2 never needs its own mode.
    bool skipIgnorable() {
        if (!scope().comments || i_ >= p_.size()) return false;
        if (isAsciiSpace(p_[i_])) {
            ++i_;
            return true;
        }
        // The line end is left in place, and the next call drops it as a blank.
        if (p_[i_] == '#') {
            while (i_ < p_.size() && p_[i_] != '\n' && p_[i_] != '\r') ++i_;
            return true;
        }
        return false;
    }
    void skipAllIgnorable() {
        while (skipIgnorable()) {
        }
    }

    std::string terminators() {
        // Written as class content, so that dot() can put it inside a negated class. With Unix
        // lines only LF ends a line.
        return scope().unixLines ? "\\n" : "\\n\\r\\x{85}\\x{2028}\\x{2029}";
    }

    // Dot-all is not passed to PCRE2 as an option, so (?s:.) turns it on for this one dot.
    // Otherwise the dot is a class that leaves out the line terminators of the current scope.
    std::string dot() { return scope().dotall ? "(?s:.)" : "[^" + terminators() + "]"; }

    // Called past the '^'.
    std::string caret() {
        if (!scope().multiline) {
            // Blanks go before the peek: in comments mode the star in '^ *' still applies to the
            // anchor, which then needs the group around it.
            skipAllIgnorable();
            // PCRE2 repeats no bare anchor; Java does.
            const char next = peek(i_);
            return next == '*' || next == '+' || next == '?' || next == '{' ? "(?:^)" : "^";
        }
        // After a line terminator, not inside CR LF, never at the end.
        if (scope().unixLines) return "(?:(?!\\z)(?:\\A|(?<=\\n)))";
        return "(?:(?!\\z)(?:\\A|(?<=[\\n\\x{85}\\x{2028}\\x{2029}])|(?<=\\r)(?!\\n)))";
    }

    // The mode is a parameter and not read from the scope, because \Z asks for the single-line
    // form even where multiline is on.
    std::string dollar(bool multiline) {
        if (scope().unixLines) return multiline ? "(?=\\n|\\z)" : "(?=\\n?\\z)";
        // In "a\r\nb" this holds before the CR but not between CR and LF, because the look-behind
        // refuses an LF that follows a CR. The pair thus counts as one line end.
        if (multiline) return "(?:(?=[\\r\\x{85}\\x{2028}\\x{2029}]|\\z)|(?<!\\r)(?=\\n))";
        // The end, or before one final line terminator.
        return "(?:(?=\\r\\n\\z)|(?<!\\r)(?=\\n\\z)|(?=[\\r\\x{85}\\x{2028}\\x{2029}]\\z)|\\z)";
    }

    void quantifierSuffix() {
        // A '?' makes the quantifier just written lazy and a '+' makes it possessive. Blanks are
        // dropped first, so in comments mode 'a* ?' is still one quantifier.
        skipAllIgnorable();
        if (i_ < p_.size() && (p_[i_] == '?' || p_[i_] == '+')) {
            put(p_.substr(i_, 1), i_);
            ++i_;
        }
    }

    // {n}, {n,} or {n,m}. Java repeats the empty string when nothing
    // repeatable comes before (at the start, after '(' or '|', after another
    // quantifier).
    void counted() {
        const std::size_t at = i_;
        std::string quantifier = "{";
        ++i_;
        // Adds a run of digits to the quantifier and tells whether there were any. Blanks around
        // them are dropped in comments mode, so '{ 2 , 3 }' is written as {2,3}.
        auto digits = [&] {
            skipAllIgnorable();
            bool any = false;
            while (i_ < p_.size() && isDigit(p_[i_])) quantifier += p_[i_++], any = true;
            skipAllIgnorable();
            return any;
        };
        if (!digits()) fail("Illegal repetition", i_);
        if (peek(i_) == ',') {
            quantifier += ',';
            ++i_;
            // The upper bound may be missing, as in {2,}, so the result is not looked at.
            digits();
        }
        if (peek(i_) != '}') fail("Unclosed counted closure", i_);
        ++i_;
        quantifier += '}';
        // 'a*{2}' becomes 'a*(?:){2}', which gives PCRE2 something to repeat.
        if (!repeatable_) put("(?:)", at);
        put(quantifier, at);
        quantifierSuffix();
        repeatable_ = false;
    }

    // Copies the opening of a group and pushes a scope that starts as a copy of the one around it.
    // The matching ')' in run() pops it again, so flags set inside end with the group. Each form
    // that opens a group must push exactly one scope, or the flags would drift out of step with
    // the parentheses.
    void group() {
        const std::size_t at = i_;
        // PCRE2 reads '(*' as the start of a control verb, which Java does not have, so it must
        // not get through.
        if (peek(i_ + 1) == '*') fail("Dangling meta character '*'", i_ + 1);
        repeatable_ = false;
        if (peek(i_ + 1) != '?') {
            ++opened_;
            scopes_.push_back(scope());
            put("(", at);
            ++i_;
            return;
        }
        const char kind = peek(i_ + 2);
        if (kind == ':' || kind == '=' || kind == '!' || kind == '>') {
            scopes_.push_back(scope());
            put(p_.substr(i_, 3), at);
            i_ += 3;
            return;
        }
        if (kind == '<') {
            // After '(?<' the next character decides between a look-behind and a named group.
            const char next = peek(i_ + 3);
            if (next == '=' || next == '!') {
                scopes_.push_back(scope());
                put(p_.substr(i_, 4), at);
                i_ += 4;
                return;
            }
            std::size_t end = i_ + 3;
            if (!isAsciiLetter(next)) fail("capturing group name does not start with a Latin letter", end);
            while (end < p_.size() && (isAsciiLetter(p_[end]) || isDigit(p_[end]))) ++end;
            if (peek(end) != '>') fail("named capturing group is missing trailing '>'", end);
            ++opened_;
            scopes_.push_back(scope());
            // PCRE2 uses the same spelling for named groups, so the opening is copied with its
            // name. RegexMatch and the replacement template can then look the name up in the
            // compiled pattern.
            put(p_.substr(i_, end + 1 - i_), at);
            i_ = end + 1;
            return;
        }
        // Inline flags, (?idmsux-idmsux) or (?idmsux-idmsux:...). Java's u
        // and U are accepted and have no effect here.
        Scope changed = scope();
        // A '-' switches to clearing for the letters after it: (?i-s) sets case-insensitivity and
        // clears dot-all. The changes go into a copy, so the old flags are still there to compare
        // with.
        bool on = true;
        std::size_t end = i_ + 2;
        for (; end < p_.size(); ++end) {
            const char f = p_[end];
            if (f == 'i') changed.caseInsensitive = on;
            else if (f == 'm') changed.multiline = on;
            else if (f == 's') changed.dotall = on;
            else if (f == 'x') changed.comments = on;
            else if (f == 'd') changed.unixLines = on;
            else if (f == '-') on = false;
            else if (f != 'u' && f != 'U') break;
        }
        const char close = peek(end);
        if (close != ')' && close != ':') fail("Unknown inline modifier", end);
        // Only case-insensitivity is left for PCRE2 to apply.
        std::string flag;
        // Only a change is written: (?s) puts nothing into the output, and (?s:...) becomes
        // (?:...).
        if (changed.caseInsensitive != scope().caseInsensitive) flag = changed.caseInsensitive ? "i" : "-i";
        if (close == ')') {
            // Without a colon no group is opened, so the current scope is changed in place and the
            // flags last until the group around them closes. With a colon a new scope is pushed
            // for the ')' to pop.
            scope() = changed;
            if (!flag.empty()) put("(?" + flag + ")", at);
        } else {
            scopes_.push_back(changed);
            put("(?" + flag + ":", at);
        }
        i_ = end + 1;
    }

    void characterClass() {
        // Copies the class piece by piece up to its closing ']'. Escapes go through escape(true),
        // which writes them as class content without brackets of their own.
        put("[", i_);
        ++i_;
        if (peek(i_) == '^') {
            put("^", i_);
            ++i_;
        }
        bool first = true;  // a ']' here is a literal
        for (;;) {
            if (skipIgnorable()) continue;
            // A '[' has been read, so the pattern is not empty and the subtraction cannot wrap.
            if (i_ >= p_.size()) fail("Unclosed character class", p_.size() - 1);
            const char c = p_[i_];
            if (c == '\\') {
                escape(true);
            } else if (c == '[') {
                // PCRE2 would take this '[' as a literal or as the start of a POSIX class, and
                // '&&' as plain ampersands. Both are refused, since they would otherwise match a
                // different set without any error.
                fail("Nested character classes are not supported", i_);
            } else if (c == '&' && peek(i_ + 1) == '&') {
                fail("Character class intersections are not supported", i_);
            } else if (c == ']' && !first) {
                put("]", i_);
                ++i_;
                return;
            } else {
                std::size_t n = charLength(p_, i_);
                put(p_.substr(i_, n), i_);
                i_ += n;
            }
            first = false;
        }
    }

    // Translates one backslash construct and moves i_ past it. Inside a class, constructs that
    // stand for a position or a back reference are refused, and properties are written without
    // their own brackets.
    void escape(bool inClass) {
        const std::size_t at = i_;
        if (i_ + 1 >= p_.size()) fail("Unexpected internal error", p_.size());
        const char e = p_[i_ + 1];
        auto passTwo = [&] {
            put(p_.substr(i_, 2), at);
            i_ += 2;
        };
        auto notInClass = [&] {
            if (inClass) fail("Illegal/unsupported escape sequence", i_ + 1);
        };
        switch (e) {
        case 'Q': {
            std::size_t end = p_.find("\\E", i_ + 2);
            // Without a closing \E the quotation runs to the end of the pattern. It is copied with
            // its marks, which PCRE2 reads the same way, and taken in one step so that nothing
            // inside it is translated.
            std::size_t stop = end == std::string_view::npos ? p_.size() : end + 2;
            put(p_.substr(i_, stop - i_), at);
            i_ = stop;
            return;
        }
        case 'p':
        case 'P':
            property(inClass);
            return;
        case 'N':
            characterName();
            return;
        case 'u':
            unicode();
            return;
        case 'x':
            hexadecimal();
            return;
        case '0':
            octal();
            return;
        case '1': case '2': case '3': case '4': case '5': case '6': case '7': case '8': case '9':
            notInClass();
            backReference();
            return;
        case 'c': {
            if (i_ + 2 >= p_.size()) fail("Illegal control escape sequence", i_ + 2);
            std::size_t n = charLength(p_, i_ + 2);
            // \cA is 65 ^ 64, which is 1. PCRE2 would turn a lower-case letter into upper case
            // first, while Java does not: \ca is 97 ^ 64, which is 33. Hence the value is worked
            // out here.
            put(hexEscape(codePointAt(i_ + 2) ^ 64u), at);
            i_ += 2 + n;
            return;
        }
        case 'b':
        case 'B': {
            notInClass();
            // Java's word characters for \b are letters, digits and '_' in
            // all scripts (PCRE2's are ASCII), marks following them too.
            constexpr std::string_view w = "[\\p{L}\\p{Nd}\\p{Mn}_]";
            const std::string word(w);
            // \b needs a word character on exactly one side, \B on both sides or on neither. At
            // the start or end of the text nothing stands on the outer side, so the negative
            // look-around holds there and \b matches next to a word character.
            put(e == 'b' ? "(?:(?<=" + word + ")(?!" + word + ")|(?<!" + word + ")(?=" + word + "))"
                         : "(?:(?<=" + word + ")(?=" + word + ")|(?<!" + word + ")(?!" + word + "))",
                at);
            i_ += 2;
            return;
        }
        case 'Z':
            notInClass();
            put(dollar(false), at);
            i_ += 2;
            return;
        case 'k': {
            notInClass();
            // find() may start past the end and then finds nothing, so a pattern that breaks off
            // after \k needs no test of its own. Whether a group has this name is left to PCRE2.
            std::size_t end = p_.find('>', i_ + 3);
            if (peek(i_ + 2) != '<' || end == std::string_view::npos) {
                fail("\\k is not followed by '<' for named capturing group", i_ + 2);
            }
            put(p_.substr(i_, end + 1 - i_), at);
            i_ = end + 1;
            return;
        }
        case 'A': case 'z': case 'G': case 'R': case 'X':
            notInClass();
            passTwo();
            return;
        // \d, \w and \s can pass unchanged because PCRE2 keeps them to ASCII unless PCRE2_UCP is
        // set, as Java does by default.
        case 'd': case 'D': case 'w': case 'W': case 's': case 'S': case 'h': case 'H': case 'v': case 'V':
        case 't': case 'n': case 'r': case 'f': case 'a': case 'e':
            passTwo();
            return;
        default:
            // PCRE2 gives letters such as \K and \C a meaning that Java does not have, so a letter
            // not handled above must not be passed on.
            if (isAsciiLetter(e)) fail("Illegal/unsupported escape sequence", i_ + 1);
            // Any other character stands for itself.
            std::size_t n = charLength(p_, i_ + 1);
            put(p_.substr(i_, 1 + n), at);
            i_ += 1 + n;
        }
    }

    std::uint32_t codePointAt(std::size_t at) const {
        const auto* s = reinterpret_cast<const std::uint8_t*>(p_.data()) + at;
        const auto length = static_cast<std::int32_t>(std::min<std::size_t>(p_.size() - at, 4));
        std::int32_t i = 0;
        UChar32 c;
        U8_NEXT(s, i, length, c);
        // Ill-formed bytes read as U+FFFD, so the caller always gets a value it can write as an
        // escape.
        return c < 0 ? 0xFFFD : static_cast<std::uint32_t>(c);
    }

    void property(bool inClass) {
        const std::size_t at = i_;
        const bool negated = p_[i_ + 1] == 'P';
        std::string_view name;
        std::size_t end;
        if (peek(i_ + 2) == '{') {
            std::size_t close = p_.find('}', i_ + 3);
            if (close == std::string_view::npos) fail("Unclosed character family", p_.size());
            name = p_.substr(i_ + 3, close - i_ - 3);
            end = close + 1;
        } else {
            if (i_ + 2 >= p_.size()) fail("Illegal character family", i_ + 2);
            name = p_.substr(i_ + 2, 1);
            end = i_ + 3;
        }
        // The flag is that of the current scope, so \p{Lu} can mean different sets before and
        // after an inline (?i).
        auto items = javaProperty(name, scope().caseInsensitive);
        if (!items) fail("Unknown character property name {" + std::string(name) + "}", end - 1);
        std::string joined;
        for (const auto& item : *items) joined += item;
        // Outside a class the items get brackets of their own, where a '^' negates their union.
        // Inside one, negating them one by one would be wrong: \P{L} next to \P{Nd} matches every
        // character. So only a single item that has a negated spelling is accepted there.
        if (!inClass) {
            put((negated ? "[^" : "[") + joined + "]", at);
        } else if (!negated) {
            put(joined, at);
        } else if (auto single = items->size() == 1 ? negateItem(items->front()) : std::nullopt) {
            put(*single, at);
        } else {
            fail("A negated property of several classes is not supported inside a class", at);
        }
        i_ = end;
    }

    void characterName() {
        const std::size_t at = i_;
        if (peek(i_ + 2) != '{') fail("Illegal character name escape sequence", i_ + 2);
        std::size_t close = p_.find('}', i_ + 3);
        if (close == std::string_view::npos) fail("Unclosed character name escape sequence", p_.size());
        std::string_view name = p_.substr(i_ + 3, close - i_ - 3);
        while (!name.empty() && isAsciiSpace(name.front())) name.remove_prefix(1);
        while (!name.empty() && isAsciiSpace(name.back())) name.remove_suffix(1);
        const std::string key(name);
        UChar32 c = -1;
        for (UCharNameChoice choice : {U_UNICODE_CHAR_NAME, U_CHAR_NAME_ALIAS}) {
            // ICU does nothing when it is handed a failed status, so each attempt starts with a
            // fresh one. It may return a value even on failure, which is why c is set back to -1.
            UErrorCode status = U_ZERO_ERROR;
            c = u_charFromName(choice, key.c_str(), &status);
            if (U_SUCCESS(status) && c >= 0) break;
            c = -1;
        }
        if (c < 0) fail("Unknown character name [" + key + "]", close);
        put(hexEscape(static_cast<std::uint32_t>(c)), at);
        i_ = close + 1;
    }

    void unicode() {
        const std::size_t at = i_;
        auto v = unicodeEscape(p_, i_);
        if (!v) fail("Illegal Unicode escape sequence", std::min(i_ + 6, p_.size()));
        std::size_t length = 6;
        unsigned code = *v;
        if (code >= 0xD800 && code <= 0xDBFF) {
            auto low = unicodeEscape(p_, i_ + 6);
            if (low && *low >= 0xDC00 && *low <= 0xDFFF) {
                code = 0x10000 + ((code - 0xD800) << 10) + (*low - 0xDC00);
                length = 12;
            }
        }
        put(hexEscape(code), at);
        i_ += length;
    }

    // \xhh or \x{h...}.
    void hexadecimal() {
        const std::size_t at = i_;
        std::size_t j = i_ + 2;
        // This form takes exactly two digits, so \x414 is the character 0x41 followed by a literal
        // 4.
        if (hex::digitValue(peek(j)) >= 0 && hex::digitValue(peek(j + 1)) >= 0) {
            put(hexEscape(static_cast<std::uint32_t>(hex::digitValue(p_[j]) * 16 + hex::digitValue(p_[j + 1]))), at);
            i_ = j + 2;
            return;
        }
        if (peek(j) == '{' && hex::digitValue(peek(j + 1)) >= 0) {
            std::uint32_t code = 0;
            for (++j; hex::digitValue(peek(j)) >= 0; ++j) {
                code = code * 16 + static_cast<std::uint32_t>(hex::digitValue(p_[j]));
                // Tested after each digit, so the value stays far below the 32-bit limit however
                // many digits follow.
                if (code > 0x10FFFF) fail("Hexadecimal codepoint is too big", j);
            }
            if (peek(j) != '}') fail("Unclosed hexadecimal escape sequence", j);
            put(hexEscape(code), at);
            i_ = j + 1;
            return;
        }
        fail("Illegal hexadecimal escape sequence", j);
    }

    // \0 and one to three octal digits, the value at most 0377.
    void octal() {
        const std::size_t at = i_;
        std::size_t j = i_ + 2;
        if (!isOctal(peek(j))) fail("Illegal octal escape sequence", j);
        std::uint32_t value = static_cast<std::uint32_t>(p_[j] - '0');
        std::size_t digits = 1;
        if (isOctal(peek(j + 1))) {
            value = value * 8 + static_cast<std::uint32_t>(p_[j + 1] - '0');
            digits = 2;
            // A third digit is taken only after a first digit of 0 to 3, which keeps the value
            // within a byte: \0377 is 255, but \0477 is 39 followed by a literal 7. PCRE2 would
            // stop one digit earlier, so the number is worked out here.
            if (p_[j] <= '3' && isOctal(peek(j + 2))) {
                value = value * 8 + static_cast<std::uint32_t>(p_[j + 2] - '0');
                digits = 3;
            }
        }
        put(hexEscape(value), at);
        i_ = j + digits;
    }

    // \n: the first digit always names a group; each further digit joins it
    // while the number stays within the groups opened so far.
    void backReference() {
        const std::size_t at = i_;
        std::size_t j = i_ + 1;
        std::size_t number = static_cast<std::size_t>(p_[j] - '0');
        for (++j; j < p_.size() && isDigit(p_[j]); ++j) {
            std::size_t longer = number * 10 + static_cast<std::size_t>(p_[j] - '0');
            if (longer > opened_) break;
            number = longer;
        }
        // A group the pattern never has: the reference never matches.
        if (total_ && number > *total_) {
            put("(?!)", at);
        } else {
            // The braces end the number, so a digit left over stays literal: with one group
            // opened, \11 becomes \g{1}1.
            put("\\g{" + std::to_string(number) + "}", at);
        }
        i_ = j;
    }

    std::string_view p_;
    std::optional<std::size_t> total_;
    std::size_t i_ = 0;
    Translation out_;
    // The bottom scope plus one for each group still open.
    std::vector<Scope> scopes_;
    std::size_t opened_ = 0;
    bool repeatable_ = false;  // a quantifier here repeats something
};

Translation translate(std::string_view pattern, unsigned flags) {
    // The first pass is run for its group count alone and its text is dropped. A back reference
    // needs the total, which is known only at the end of the pattern.
    Translator counting(pattern, flags, std::nullopt);
    counting.run();
    return Translator(pattern, flags, counting.groups()).run();
}

}  // namespace

// The base class is initialised first, so the message is built before the members move description
// and pattern away.
PatternSyntaxError::PatternSyntaxError(std::string description, std::string pattern, std::size_t index)
    : RegexError(description + " near index " + std::to_string(index) + "\n" + pattern),
      description_(std::move(description)),
      pattern_(std::move(pattern)),
      index_(index) {}

std::optional<std::string_view> RegexMatch::group(std::size_t number) const {
    if (number >= spans_.size()) throw std::out_of_range("No group " + std::to_string(number));
    auto [b, e] = spans_[number];
    // A group that took no part in the match gives nothing, unlike one that matched the empty
    // string, which gives an empty view.
    if (b == kUnset) return std::nullopt;
    return subject_.substr(b, e - b);
}

std::optional<std::string_view> RegexMatch::group(std::string_view name) const {
    std::string key(name);
    // The strict code serves even when the match ran on the other one: both come from the same
    // source, so names and numbers agree.
    int number = pcre2_substring_number_from_name(code_->strict, reinterpret_cast<PCRE2_SPTR>(key.c_str()));
    if (number < 0) throw std::invalid_argument("No group with name <" + key + ">");
    return group(static_cast<std::size_t>(number));
}

pcre2_code* detail::RegexCode::compile(const std::string& source, std::uint32_t options, int& error,
                                       PCRE2_SIZE& offset) {
    std::unique_ptr<pcre2_compile_context, ContextDeleter> context(pcre2_compile_context_create(nullptr));
    if (!context) throw std::bad_alloc();
    // The translation spells out every construct that depends on line ends
    // (PCRE2's NEWLINE_ANY would also count form feed and vertical tab).
    pcre2_set_newline(context.get(), PCRE2_NEWLINE_LF);
    // The length is passed, so a null byte in the pattern does not end it. On failure the result
    // is null and error and offset are set, which the caller has to test.
    return pcre2_compile(reinterpret_cast<PCRE2_SPTR>(source.data()), source.size(), options, &error, &offset,
                         context.get());
}

Regex::Regex(std::string_view pattern, unsigned flags) : pattern_(pattern), flags_(flags) {
    // Line ends, dot-all and comments are spelled out by the translation;
    // only case-insensitivity is PCRE2's to apply.
    std::uint32_t options = PCRE2_UTF;
    if (flags & CASE_INSENSITIVE) options |= PCRE2_CASELESS;

    // A literal pattern is compiled quoted so that every other flag still applies.
    Translation source;
    if (flags & LITERAL) {
        // Every byte of the quoted text gets origin 0, so an error in a literal pattern is
        // reported at its start.
        source.put(quote(pattern_), 0);
    } else {
        source = translate(pattern_, flags);
    }
    auto code = std::make_shared<detail::RegexCode>();
    int error = 0;
    PCRE2_SIZE offset = 0;
    code->strict = detail::RegexCode::compile(source.text, options, error, offset);
    if (!code->strict) {
        // PCRE2's offset counts bytes of the translated text, and origin turns it into an index in
        // the Java pattern. An offset at the very end has no entry and becomes the pattern's
        // length.
        std::size_t at = offset < source.origin.size() ? source.origin[offset] : pattern_.size();
        // Java bounds a look-behind by its longest match; PCRE2 10.42 needs
        // each alternative to have one fixed length.
        if (error == PCRE2_ERROR_LOOKBEHIND_NOT_FIXED_LENGTH) {
            throw PatternSyntaxError("Look-behind group does not have a fixed length, which this engine requires",
                                     pattern_, at);
        }
        throw PatternSyntaxError(errorText(error), pattern_, at);
    }
    code->source = std::move(source.text);
    code->options = options;
    std::uint32_t captures = 0;
    // Asking PCRE2 gives the right count for literal patterns too, which never pass through the
    // translator.
    pcre2_pattern_info(code->strict, PCRE2_INFO_CAPTURECOUNT, &captures);
    groups_ = captures;
    code_ = std::move(code);
}

std::optional<RegexMatch> Regex::run(std::string_view text, std::size_t from, std::uint32_t options,
                                     bool validUtf8) const {
    // The search loops step one past the end after an empty match there. PCRE2 would report such
    // an offset as an error, not as no match.
    if (from > text.size()) return std::nullopt;
    const pcre2_code* code = validUtf8 ? code_->strict : code_->forIllFormed();
    // Inside a character PCRE2 must check, and then refuses the offset.
    const bool midCharacter = from < text.size() && (static_cast<unsigned char>(text[from]) & 0xC0) == 0x80;
    // With this option PCRE2 does not look at the encoding, and ill-formed text would be undefined
    // behaviour. validUtf8 must therefore be the result of wellFormed() for this same text.
    if (validUtf8 && !midCharacter) options |= PCRE2_NO_UTF_CHECK;
    MatchData data(pcre2_match_data_create_from_pattern(code, nullptr));
    if (!data) throw std::bad_alloc();
    int rc = pcre2_match(code, reinterpret_cast<PCRE2_SPTR>(text.data()), text.size(), from, options, data.get(),
                         nullptr);
    if (rc == PCRE2_ERROR_NOMATCH) return std::nullopt;
    // Other negative codes, such as a reached match limit, are errors and must not pass for "no
    // match".
    if (rc < 0) throw RegexError(errorText(rc));
    std::uint32_t pairs = pcre2_get_ovector_count(data.get());
    const PCRE2_SIZE* ovector = pcre2_get_ovector_pointer(data.get());
    RegexMatch m;
    m.subject_ = text;
    m.code_ = code_;
    // Slot 0 is the whole match, hence one more than the number of groups. Slots start unset, so a
    // group that PCRE2 leaves out reads as absent.
    m.spans_.resize(groups_ + 1, {RegexMatch::kUnset, RegexMatch::kUnset});
    for (std::uint32_t i = 0; i < pairs && i <= groups_; ++i) {
        if (ovector[2 * i] == PCRE2_UNSET) continue;
        m.spans_[i] = {ovector[2 * i], ovector[2 * i + 1]};
    }
    return m;
}

bool Regex::matches(std::string_view text) const {
    // Both ends are anchored inside the matcher, so it goes on trying alternatives until one
    // covers the whole text: 'a|ab' matches "ab", although a plain search would stop at "a".
    return run(text, 0, PCRE2_ANCHORED | PCRE2_ENDANCHORED, wellFormed(text)).has_value();
}

bool Regex::find(std::string_view text) const { return run(text, 0, 0, wellFormed(text)).has_value(); }

std::optional<RegexMatch> Regex::search(std::string_view text, std::size_t from) const {
    return run(text, from, 0, wellFormed(text));
}

std::vector<RegexMatch> Regex::findAll(std::string_view text) const {
    std::vector<RegexMatch> out;
    // Tested once for the whole loop, since testing before each search would make many matches in
    // a long text quadratic.
    const bool valid = wellFormed(text);
    std::size_t from = 0;
    // The end of the text is included, so an empty match there is found. 'a*' on "ba" gives an
    // empty match at 0, "a" at 1 and an empty match at 2; then from becomes 3 and the loop ends.
    while (from <= text.size()) {
        // The full text is passed with an offset, not its tail, so look-behinds and anchors still
        // see what comes before.
        auto m = run(text, from, 0, valid);
        if (!m) break;
        from = m->end();
        // As Java: after an empty match the next search starts one character on.
        if (m->start() == m->end()) from += from < text.size() ? charLength(text, from) : 1;
        out.push_back(std::move(*m));
    }
    return out;
}

std::string Regex::replace(std::string_view text, std::string_view replacement, bool all) const {
    std::string out;
    std::optional<std::vector<Piece>> pieces;  // parsed at the first match, as Java does
    std::size_t appended = 0;
    const bool valid = wellFormed(text);
    std::size_t from = 0;
    while (from <= text.size()) {
        auto m = run(text, from, 0, valid);
        if (!m) break;
        // A faulty template therefore goes unnoticed when nothing matches.
        if (!pieces) pieces = parseTemplate(replacement, code_->strict, groups_);
        out.append(text.substr(appended, m->start() - appended));
        for (const auto& p : *pieces) {
            if (p.group == static_cast<std::size_t>(-1)) {
                out += p.literal;
            } else if (auto g = m->group(p.group)) {
                // A group that took no part in the match adds nothing.
                out += *g;
            }
        }
        // appended marks how far the text has been copied, from where to search next. They part
        // after an empty match, where the character skipped by the search still has to be copied:
        // replacing 'x*' by '-' in "ab" gives "-a-b-".
        appended = m->end();
        if (!all) break;
        from = m->end();
        if (m->start() == m->end()) from += from < text.size() ? charLength(text, from) : 1;
    }
    out.append(text.substr(appended));
    return out;
}

std::string Regex::replaceAll(std::string_view text, std::string_view replacement) const {
    return replace(text, replacement, true);
}

std::string Regex::replaceFirst(std::string_view text, std::string_view replacement) const {
    return replace(text, replacement, false);
}

std::vector<std::string> Regex::split(std::string_view text) const {
    std::vector<std::string> pieces;
    std::size_t index = 0;
    bool any = false;
    for (const auto& m : findAll(text)) {
        if (m.end() == 0) continue;  // no leading empty piece for an empty match at the start
        any = true;
        pieces.emplace_back(text.substr(index, m.start() - index));
        index = m.end();
    }
    // Without a match the text comes back as one piece, even when it is empty. This must come
    // before the trimming below, which would drop an empty piece.
    if (!any) return {std::string(text)};
    // "a,b,," split at ',' gives a, b and two empty pieces, and the two at the end are then
    // dropped. A leading one is kept, as in ",a".
    pieces.emplace_back(text.substr(index));
    while (!pieces.empty() && pieces.back().empty()) pieces.pop_back();
    return pieces;
}

std::string Regex::quote(std::string_view literal) {
    std::string out = "\\Q";
    std::size_t from = 0;
    for (std::size_t at; (at = literal.find("\\E", from)) != std::string_view::npos; from = at + 2) {
        out.append(literal.substr(from, at - from));
        // An \E inside the literal would end the quotation early. So the quotation is closed, the
        // backslash is written escaped with a plain E after it, and a new quotation starts: a\Eb
        // becomes \Qa\E\\E\Qb\E.
        out += "\\E\\\\E\\Q";
    }
    out.append(literal.substr(from));
    out += "\\E";
    return out;
}

std::string Regex::quoteReplacement(std::string_view literal) {
    std::string out;
    for (char c : literal) {
        // These are the two characters parseTemplate() treats specially, so "$5" becomes "\$5" and
        // is inserted as written. Going byte by byte is fine in UTF-8, where neither value occurs
        // inside a longer character.
        if (c == '\\' || c == '$') out.push_back('\\');
        out.push_back(c);
    }
    return out;
}

}  // namespace platform
