#define PCRE2_CODE_UNIT_WIDTH 8
#include "platform/Regex.hpp"
#include "platform/codec/Hex.hpp"

#include <pcre2.h>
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
    std::string source;
    std::uint32_t options = 0;
    pcre2_code* strict = nullptr;
    mutable std::once_flag lenientOnce;
    mutable pcre2_code* lenient = nullptr;

    RegexCode() = default;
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

std::vector<Piece> parseTemplate(std::string_view r, const pcre2_code* code, std::size_t groupCount) {
    std::vector<Piece> pieces;
    std::string literal;
    auto flushLiteral = [&] {
        if (!literal.empty()) pieces.push_back({std::move(literal)});
        literal.clear();
    };
    std::size_t cursor = 0;
    while (cursor < r.size()) {
        char c = r[cursor];
        if (c == '\\') {
            if (++cursor == r.size()) throw ReplacementError("character to be escaped is missing");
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
                int number = pcre2_substring_number_from_name(code, reinterpret_cast<PCRE2_SPTR>(name.c_str()));
                if (number < 0) throw ReplacementError("No group with name {" + name + "}");
                ref = static_cast<std::size_t>(number);
            } else {
                char d = r[cursor];
                if (d < '0' || d > '9') throw ReplacementError("Illegal group reference");
                ref = static_cast<std::size_t>(d - '0');
                ++cursor;
                // Take further digits while they still name an existing group.
                while (cursor < r.size() && r[cursor] >= '0' && r[cursor] <= '9') {
                    std::size_t next = ref * 10 + static_cast<std::size_t>(r[cursor] - '0');
                    if (next > groupCount) break;
                    ref = next;
                    ++cursor;
                }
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

// Java pattern syntax that PCRE2 spells differently, rewritten; the Java
// constructs PCRE2 would silently read otherwise are refused.
struct Translation {
    std::string text;
    std::vector<std::size_t> origin;  // for each byte of text, its index in the Java pattern
    void put(std::string_view s, std::size_t at) {
        text.append(s);
        origin.insert(origin.end(), s.size(), at);
    }
};

// Java's US-ASCII \p{...} classes and their POSIX names in PCRE2.
std::optional<std::string_view> posixClass(std::string_view javaName) {
    static constexpr std::pair<std::string_view, std::string_view> names[] = {
        {"Lower", "lower"}, {"Upper", "upper"}, {"ASCII", "ascii"}, {"Alpha", "alpha"}, {"Digit", "digit"},
        {"Alnum", "alnum"}, {"Punct", "punct"}, {"Graph", "graph"}, {"Print", "print"}, {"Blank", "blank"},
        {"Cntrl", "cntrl"}, {"XDigit", "xdigit"}, {"Space", "space"},
    };
    for (const auto& [java, posix] : names) {
        if (java == javaName) return posix;
    }
    return std::nullopt;
}

// The value of \uXXXX at `at`, if four hex digits follow.
std::optional<unsigned> unicodeEscape(std::string_view p, std::size_t at) {
    if (at + 6 > p.size() || p[at] != '\\' || p[at + 1] != 'u') return std::nullopt;
    unsigned v = 0;
    for (std::size_t k = at + 2; k < at + 6; ++k) {
        int h = hex::digitValue(p[k]);
        if (h < 0) return std::nullopt;
        v = v * 16 + static_cast<unsigned>(h);
    }
    return v;
}

Translation translate(const std::string& p, bool comments) {
    Translation out;
    bool inClass = false;
    bool classStart = false;  // a ']' here is a literal
    std::size_t i = 0;
    auto unsupported = [&](const char* what) { throw PatternSyntaxError(what, p, i); };
    while (i < p.size()) {
        const char c = p[i];
        if (c == '\\' && i + 1 < p.size()) {
            const char n = p[i + 1];
            classStart = false;
            if (n == 'Q') {
                std::size_t end = p.find("\\E", i + 2);
                std::size_t stop = end == std::string::npos ? p.size() : end + 2;
                out.put(std::string_view(p).substr(i, stop - i), i);
                i = stop;
                continue;
            }
            if ((n == 'p' || n == 'P') && i + 2 < p.size() && p[i + 2] == '{') {
                std::size_t close = p.find('}', i + 3);
                if (close != std::string::npos) {
                    std::string_view name = std::string_view(p).substr(i + 3, close - i - 3);
                    const bool negated = n == 'P';
                    if (auto posix = posixClass(name)) {
                        const std::string plain = "[:" + std::string(*posix) + ":]";
                        if (inClass) {
                            out.put(negated ? "[:^" + std::string(*posix) + ":]" : plain, i);
                        } else {
                            out.put((negated ? "[^" : "[") + plain + "]", i);
                        }
                    } else if (name.starts_with("Is")) {
                        out.put(std::string("\\") + n + "{" + std::string(name.substr(2)) + "}", i);
                    } else {
                        out.put(std::string_view(p).substr(i, close + 1 - i), i);
                    }
                    i = close + 1;
                    continue;
                }
            }
            if (auto v = unicodeEscape(p, i)) {
                std::size_t length = 6;
                unsigned code = *v;
                if (code >= 0xD800 && code <= 0xDBFF) {
                    auto low = unicodeEscape(p, i + 6);
                    if (low && *low >= 0xDC00 && *low <= 0xDFFF) {
                        code = 0x10000 + ((code - 0xD800) << 10) + (*low - 0xDC00);
                        length = 12;
                    }
                }
                char hex[16];
                std::snprintf(hex, sizeof hex, "\\x{%X}", code);
                out.put(hex, i);
                i += length;
                continue;
            }
            out.put(std::string_view(p).substr(i, 2), i);
            i += 2;
            continue;
        }
        if (inClass) {
            if (c == '[') unsupported("Nested character classes are not supported");
            if (c == '&' && i + 1 < p.size() && p[i + 1] == '&') {
                unsupported("Character class intersections are not supported");
            }
            if (c == ']' && !classStart) inClass = false;
            classStart = false;
            out.put(std::string_view(&p[i], 1), i);
            ++i;
            continue;
        }
        if (c == '[') {
            inClass = classStart = true;
            out.put("[", i);
            ++i;
            if (i < p.size() && p[i] == '^') {
                out.put("^", i);
                ++i;
            }
            continue;
        }
        if (c == '(' && i + 2 < p.size() && p[i + 1] == '?') {
            // Inline flags: Java's u, d and U have no PCRE2 meaning (PCRE2's U
            // would turn quantifiers lazy), so they are dropped.
            std::size_t j = i + 2;
            while (j < p.size() && std::string_view("idmsuxU-").find(p[j]) != std::string_view::npos) ++j;
            if (j > i + 2 && j < p.size() && (p[j] == ')' || p[j] == ':')) {
                std::string flags;
                for (std::size_t k = i + 2; k < j; ++k) {
                    if (p[k] != 'u' && p[k] != 'd' && p[k] != 'U') flags.push_back(p[k]);
                    if (p[k] == 'x') comments = true;
                }
                if (flags.empty() || flags == "-") {
                    if (p[j] == ':') out.put("(?:", i);
                } else {
                    out.put("(?" + flags + p[j], i);
                }
                i = j + 1;
                continue;
            }
        }
        if (comments && c == '#') {
            std::size_t end = p.find('\n', i);
            std::size_t stop = end == std::string::npos ? p.size() : end;
            out.put(std::string_view(p).substr(i, stop - i), i);
            i = stop;
            continue;
        }
        out.put(std::string_view(&p[i], 1), i);
        ++i;
    }
    return out;
}

}  // namespace

PatternSyntaxError::PatternSyntaxError(std::string description, std::string pattern, std::size_t index)
    : RegexError(description + " near index " + std::to_string(index) + "\n" + pattern),
      description_(std::move(description)),
      pattern_(std::move(pattern)),
      index_(index) {}

std::optional<std::string_view> RegexMatch::group(std::size_t number) const {
    if (number >= spans_.size()) throw std::out_of_range("No group " + std::to_string(number));
    auto [b, e] = spans_[number];
    if (b == kUnset) return std::nullopt;
    return subject_.substr(b, e - b);
}

std::optional<std::string_view> RegexMatch::group(std::string_view name) const {
    std::string key(name);
    int number = pcre2_substring_number_from_name(code_->strict, reinterpret_cast<PCRE2_SPTR>(key.c_str()));
    if (number < 0) throw std::invalid_argument("No group with name <" + key + ">");
    return group(static_cast<std::size_t>(number));
}

pcre2_code* detail::RegexCode::compile(const std::string& source, std::uint32_t options, int& error,
                                       PCRE2_SIZE& offset) {
    std::unique_ptr<pcre2_compile_context, ContextDeleter> context(pcre2_compile_context_create(nullptr));
    if (!context) throw std::bad_alloc();
    // Java counts all six line terminators, which PCRE2 calls NEWLINE_ANY.
    pcre2_set_newline(context.get(), PCRE2_NEWLINE_ANY);
    return pcre2_compile(reinterpret_cast<PCRE2_SPTR>(source.data()), source.size(), options, &error, &offset,
                         context.get());
}

Regex::Regex(std::string_view pattern, unsigned flags) : pattern_(pattern), flags_(flags) {
    std::uint32_t options = PCRE2_UTF;
    if (flags & CASE_INSENSITIVE) options |= PCRE2_CASELESS;
    if (flags & MULTILINE) options |= PCRE2_MULTILINE;
    if (flags & DOTALL) options |= PCRE2_DOTALL;
    // Java's comments mode ignores white space inside classes too.
    if (flags & COMMENTS) options |= PCRE2_EXTENDED | PCRE2_EXTENDED_MORE;

    // A literal pattern is compiled quoted so that every other flag still applies.
    Translation source;
    if (flags & LITERAL) {
        source.put(quote(pattern_), 0);
    } else {
        source = translate(pattern_, (flags & COMMENTS) != 0);
    }
    auto code = std::make_shared<detail::RegexCode>();
    int error = 0;
    PCRE2_SIZE offset = 0;
    code->strict = detail::RegexCode::compile(source.text, options, error, offset);
    if (!code->strict) {
        std::size_t at = offset < source.origin.size() ? source.origin[offset] : pattern_.size();
        throw PatternSyntaxError(errorText(error), pattern_, at);
    }
    code->source = std::move(source.text);
    code->options = options;
    std::uint32_t captures = 0;
    pcre2_pattern_info(code->strict, PCRE2_INFO_CAPTURECOUNT, &captures);
    groups_ = captures;
    code_ = std::move(code);
}

std::optional<RegexMatch> Regex::run(std::string_view text, std::size_t from, std::uint32_t options,
                                     bool validUtf8) const {
    if (from > text.size()) return std::nullopt;
    const pcre2_code* code = validUtf8 ? code_->strict : code_->forIllFormed();
    // Inside a character PCRE2 must check, and then refuses the offset.
    const bool midCharacter = from < text.size() && (static_cast<unsigned char>(text[from]) & 0xC0) == 0x80;
    if (validUtf8 && !midCharacter) options |= PCRE2_NO_UTF_CHECK;
    MatchData data(pcre2_match_data_create_from_pattern(code, nullptr));
    if (!data) throw std::bad_alloc();
    int rc = pcre2_match(code, reinterpret_cast<PCRE2_SPTR>(text.data()), text.size(), from, options, data.get(),
                         nullptr);
    if (rc == PCRE2_ERROR_NOMATCH) return std::nullopt;
    if (rc < 0) throw RegexError(errorText(rc));
    std::uint32_t pairs = pcre2_get_ovector_count(data.get());
    const PCRE2_SIZE* ovector = pcre2_get_ovector_pointer(data.get());
    RegexMatch m;
    m.subject_ = text;
    m.code_ = code_;
    m.spans_.resize(groups_ + 1, {RegexMatch::kUnset, RegexMatch::kUnset});
    for (std::uint32_t i = 0; i < pairs && i <= groups_; ++i) {
        if (ovector[2 * i] == PCRE2_UNSET) continue;
        m.spans_[i] = {ovector[2 * i], ovector[2 * i + 1]};
    }
    return m;
}

bool Regex::matches(std::string_view text) const {
    return run(text, 0, PCRE2_ANCHORED | PCRE2_ENDANCHORED, wellFormed(text)).has_value();
}

bool Regex::find(std::string_view text) const { return run(text, 0, 0, wellFormed(text)).has_value(); }

std::optional<RegexMatch> Regex::search(std::string_view text, std::size_t from) const {
    return run(text, from, 0, wellFormed(text));
}

std::vector<RegexMatch> Regex::findAll(std::string_view text) const {
    std::vector<RegexMatch> out;
    const bool valid = wellFormed(text);
    std::size_t from = 0;
    while (from <= text.size()) {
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
        if (!pieces) pieces = parseTemplate(replacement, code_->strict, groups_);
        out.append(text.substr(appended, m->start() - appended));
        for (const auto& p : *pieces) {
            if (p.group == static_cast<std::size_t>(-1)) {
                out += p.literal;
            } else if (auto g = m->group(p.group)) {
                out += *g;
            }
        }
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
    if (!any) return {std::string(text)};
    pieces.emplace_back(text.substr(index));
    while (!pieces.empty() && pieces.back().empty()) pieces.pop_back();
    return pieces;
}

std::string Regex::quote(std::string_view literal) {
    std::string out = "\\Q";
    std::size_t from = 0;
    for (std::size_t at; (at = literal.find("\\E", from)) != std::string_view::npos; from = at + 2) {
        out.append(literal.substr(from, at - from));
        out += "\\E\\\\E\\Q";
    }
    out.append(literal.substr(from));
    out += "\\E";
    return out;
}

std::string Regex::quoteReplacement(std::string_view literal) {
    std::string out;
    for (char c : literal) {
        if (c == '\\' || c == '$') out.push_back('\\');
        out.push_back(c);
    }
    return out;
}

}  // namespace platform
