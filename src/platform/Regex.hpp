#pragma once
// Regular expressions in the Java dialect, over PCRE2 (UTF-8 texts).
//
// Compiled with Java's defaults: no flags means case-sensitive, '.' stops at
// every line terminator (\n, \r, \r\n, U+0085, U+2028, U+2029; \n alone
// under (?d)), '^'/'$' bind to the whole input, \d \w \s are ASCII while
// \b sees letters and digits of every script. Java spellings are understood:
// \uXXXX (surrogate pairs too), \0ooo octal, \cX, \N{name}, back references
// read digit by digit while the group exists, \p{Alpha} and the other
// US-ASCII classes, \p{IsLatin}, \p{InGreek}, \p{gc=Lu}, case-insensitive
// \p{Lu}; inline flags u and U are ignored. Nested classes, class
// intersections ([a[b]], [a&&b]) and look-behinds without one fixed length
// ((?<=a{1,3})) are refused rather than read differently.
// CASE_INSENSITIVE folds beyond ASCII too.
// A Regex is immutable and may be shared between threads.
#include <concepts>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

namespace platform {

namespace detail {
struct RegexCode;
}

// Base of the failures below; an invalid argument, as in Java.
class RegexError : public std::invalid_argument {
public:
    using std::invalid_argument::invalid_argument;
};

// A pattern that does not compile. what() reads "<description> near index
// <n>" followed by the pattern on its own line.
class PatternSyntaxError : public RegexError {
public:
    PatternSyntaxError(std::string description, std::string pattern, std::size_t index);
    const std::string& description() const noexcept { return description_; }
    const std::string& pattern() const noexcept { return pattern_; }
    std::size_t index() const noexcept { return index_; }

private:
    std::string description_;
    std::string pattern_;
    std::size_t index_;
};

// A replacement template that names a missing group, ends in '\' or '$', or
// has a malformed ${name}.
class ReplacementError : public RegexError {
public:
    using RegexError::RegexError;
};

// One match: byte offsets into the searched text, which must outlive it.
class RegexMatch {
public:
    std::size_t start() const noexcept { return spans_[0].first; }
    std::size_t end() const noexcept { return spans_[0].second; }
    std::string_view text() const { return *group(0); }
    std::size_t groupCount() const noexcept { return spans_.size() - 1; }
    // Absent when the group did not take part in the match; out_of_range
    // for a number above groupCount().
    std::optional<std::string_view> group(std::size_t number) const;
    std::optional<std::string_view> group(std::string_view name) const;

private:
    friend class Regex;
    static constexpr std::size_t kUnset = static_cast<std::size_t>(-1);
    std::string_view subject_;
    std::vector<std::pair<std::size_t, std::size_t>> spans_;
    std::shared_ptr<const detail::RegexCode> code_;
};

class Regex {
public:
    enum Flags : unsigned {
        NONE = 0,
        CASE_INSENSITIVE = 1u << 0,
        MULTILINE = 1u << 1,  // '^'/'$' at line boundaries
        DOTALL = 1u << 2,     // '.' also matches line terminators
        LITERAL = 1u << 3,    // the pattern is plain text
        COMMENTS = 1u << 4,   // white space and #-comments ignored
    };

    // Throws PatternSyntaxError.
    explicit Regex(std::string_view pattern, unsigned flags = NONE);

    const std::string& pattern() const noexcept { return pattern_; }
    unsigned flags() const noexcept { return flags_; }
    std::size_t groupCount() const noexcept { return groups_; }

    // The whole text matches (anchored at both ends).
    bool matches(std::string_view text) const;
    // Some part of the text matches.
    bool find(std::string_view text) const;
    // The first match that starts at or after byte offset `from`; an offset
    // inside a character is a RegexError.
    std::optional<RegexMatch> search(std::string_view text, std::size_t from = 0) const;
    // Every match, left to right; after an empty match the search moves on
    // by one character.
    std::vector<RegexMatch> findAll(std::string_view text) const;
    // A match points into its subject: a temporary string would leave it dangling.
    template <class S>
        requires std::same_as<std::remove_cv_t<S>, std::string>
    std::optional<RegexMatch> search(S&& text, std::size_t from = 0) const = delete;
    template <class S>
        requires std::same_as<std::remove_cv_t<S>, std::string>
    std::vector<RegexMatch> findAll(S&& text) const = delete;

    // Java replacement templates: $n and ${name} insert a group (a group
    // that did not take part inserts nothing), '\' takes the next character
    // literally. Template errors throw ReplacementError at the first match.
    std::string replaceAll(std::string_view text, std::string_view replacement) const;
    std::string replaceFirst(std::string_view text, std::string_view replacement) const;

    // Java's String.split with limit 0: trailing empty pieces are dropped, and
    // an empty match at the very start yields no leading empty piece.
    std::vector<std::string> split(std::string_view text) const;

    // A pattern that matches `literal` as plain text.
    static std::string quote(std::string_view literal);
    // A replacement template that inserts `literal` as plain text.
    static std::string quoteReplacement(std::string_view literal);

private:
    std::optional<RegexMatch> run(std::string_view text, std::size_t from, std::uint32_t options,
                                  bool validUtf8) const;
    std::string replace(std::string_view text, std::string_view replacement, bool all) const;

    std::string pattern_;
    unsigned flags_;
    std::size_t groups_ = 0;
    std::shared_ptr<const detail::RegexCode> code_;
};

}  // namespace platform
