#include "digitalsignatures/util/MessageBundle.hpp"

#include <unicode/datefmt.h>
#include <unicode/decimfmt.h>
#include <unicode/numfmt.h>
#include <unicode/smpdtfmt.h>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <memory>
#include <stdexcept>

#include "digitalsignatures/util/Assert.hpp"
#include "digitalsignatures/util/NumberUtils.hpp"
#include "platform/Ascii.hpp"
#include "platform/BigInteger.hpp"
#include "platform/DateText.hpp"
#include "platform/Intl.hpp"
#include "platform/NumberFormatError.hpp"
#include "platform/ThreadCache.hpp"

namespace digitalsignatures::util {

namespace {

// Message patterns are read as the Java platform reads them: a quote starts
// or ends quoted text (an unterminated one runs to the end), two quotes are
// one, and numbers and dates go through this library's own decimal and date
// patterns, so they round and read exactly as NumberUtils and DateUtils do.

[[noreturn]] void invalid(const std::string& why) { throw std::invalid_argument(why); }

// The keyword's index in list: as written, or trimmed and in lower case.
int keyword(std::string_view s, std::initializer_list<std::string_view> list) {
    auto find = [&](std::string_view key) {
        int i = 0;
        for (auto k : list) {
            if (k == key) return i;
            ++i;
        }
        return -1;
    };
    // The result is a position in the list, and callers switch on it or index an array with it, so
    // list and cases must keep the same order. " Number " fails as written and is then found as
    // "number"; -1 means no keyword.
    if (int i = find(s); i >= 0) return i;
    return find(platform::ascii::toLower(platform::ascii::trim(s)));
}

// ---- the default locale's styles ----

// The patterns of the locale's styles, looked up once per thread and locale.
template <class Make>
std::string stylePattern(char kind, int style, Make&& make) {
    thread_local platform::ThreadCache<std::string> cache;
    const char key[2] = {kind, static_cast<char>(style)};
    return *cache.get({std::string_view(key, 2), icu::Locale::getDefault().getName()}, std::forward<Make>(make));
}

std::string numberPattern(UNumberFormatStyle style) {
    return stylePattern('n', style, [style] {
        UErrorCode status = U_ZERO_ERROR;
        std::unique_ptr<icu::NumberFormat> format(
            icu::NumberFormat::createInstance(icu::Locale::getDefault(), style, status));
        platform::intl::check(status, "NumberFormat::createInstance");
        auto* decimal = dynamic_cast<icu::DecimalFormat*>(format.get());
        if (!decimal) throw platform::intl::IcuError("NumberFormat::createInstance", U_UNSUPPORTED_ERROR);
        icu::UnicodeString pattern;
        return platform::intl::toUtf8(decimal->toPattern(pattern));
    });
}

// The decimal pattern without its fraction digits.
std::string integerPattern() {
    std::string pattern = numberPattern(UNUM_DECIMAL);
    // Cuts from the point over the digit signs behind it: "#,##0.###" becomes "#,##0". A suffix
    // after those digits stays.
    if (auto point = pattern.find('.'); point != std::string::npos) {
        auto end = pattern.find_first_not_of("#0", point + 1);
        pattern.erase(point, end == std::string::npos ? std::string::npos : end - point);
    }
    return pattern;
}

enum class DateKind { Date, Time, DateTime };

std::string datePattern(DateKind kind, icu::DateFormat::EStyle style) {
    return stylePattern(static_cast<char>('0' + static_cast<int>(kind)), style, [kind, style] {
        const icu::Locale& locale = icu::Locale::getDefault();
        std::unique_ptr<icu::DateFormat> format(
            kind == DateKind::Date   ? icu::DateFormat::createDateInstance(style, locale)
            : kind == DateKind::Time ? icu::DateFormat::createTimeInstance(style, locale)
                                     : icu::DateFormat::createDateTimeInstance(style, style, locale));
        auto* simple = dynamic_cast<icu::SimpleDateFormat*>(format.get());
        if (!simple) throw platform::intl::IcuError("DateFormat::createInstance", U_UNSUPPORTED_ERROR);
        icu::UnicodeString pattern;
        return platform::intl::toUtf8(simple->toPattern(pattern));
    });
}

// ---- choice formats: "0#none|1#one|1<many" ----

struct Choice {
    // limits[i] is the lowest number that takes texts[i]. Both vectors grow together and the
    // limits never fall, which choose() relies on.
    std::vector<double> limits;
    std::vector<std::string> texts;
};

// The smallest double above d.
double nextUp(double d) { return std::nextafter(d, std::numeric_limits<double>::infinity()); }

double choiceLimit(const std::string& text) {
    // The infinity sign in UTF-8, handled here before the number parser is asked. For other texts
    // an absent value and a NumberFormatError end in the same exception.
    if (text == "\xE2\x88\x9E") return std::numeric_limits<double>::infinity();
    if (text == "-\xE2\x88\x9E") return -std::numeric_limits<double>::infinity();
    try {
        auto value = NumberUtils::getDouble(text);  // blanks at both ends are skipped
        if (value) return *value;
    } catch (const platform::NumberFormatError&) {
    }
    invalid("Choice Pattern incorrect: limit " + text);
}

// Collects a limit in segments[0] up to its sign, then the text in segments[1] up to '|'.
// "0#none|1#one|1<many" gives the limits 0, 1 and the next double above 1.
Choice parseChoice(std::string_view pattern) {
    Choice choice;
    std::string segments[2];
    int part = 0;
    double limit = 0, previous = std::numeric_limits<double>::quiet_NaN();
    bool quoted = false;
    for (std::size_t i = 0; i < pattern.size(); ++i) {
        const char c = pattern[i];
        if (c == '\'') {
            if (i + 1 < pattern.size() && pattern[i + 1] == '\'') {
                segments[part] += c;
                ++i;
            } else {
                quoted = !quoted;
            }
        } else if (quoted) {
            segments[part] += c;
        } else if (c == '<' || c == '#' || pattern.substr(i).starts_with("\xE2\x89\xA4")) {  // U+2264
            // The number was cleared at the last sign, so an unquoted '#' or '<' inside a text
            // also ends up here; such characters need quotes.
            if (segments[0].empty()) invalid("Choice Pattern incorrect: each interval needs a number");
            limit = choiceLimit(segments[0]);
            // choose() tests with >=, so a limit that is itself excluded moves up by one double:
            // "1<" begins at about 1.0000000000000002.
            if (c == '<' && std::isfinite(limit)) limit = nextUp(limit);
            // previous starts as NaN, which compares false with everything, so the first limit
            // passes.
            if (limit <= previous) invalid("Choice Pattern incorrect: intervals out of order");
            segments[0].clear();
            part = 1;
            // This sign is three bytes long and the loop steps over only one of them.
            if (c != '<' && c != '#') i += 2;
        } else if (c == '|') {
            choice.limits.push_back(limit);
            choice.texts.push_back(segments[1]);
            previous = limit;
            segments[1].clear();
            part = 0;
        } else {
            segments[part] += c;
        }
    }
    // The last choice has no '|' behind it and is stored here. After a closing '|' part is 0 and
    // nothing is added.
    if (part == 1) {
        choice.limits.push_back(limit);
        choice.texts.push_back(segments[1]);
    }
    if (choice.texts.empty()) invalid("Choice Pattern incorrect: no choices");
    return choice;
}

// Takes the text before the first limit above number. With limits 0, 1 and just above 1, the
// number 1 passes two and gives the second text, 5 passes three and gives the third, and -3 passes
// none and falls back to the first. There must be at least one text, which parseChoice ensures.
const std::string& choose(const Choice& choice, double number) {
    std::size_t i = 0;
    while (i < choice.limits.size() && number >= choice.limits[i]) ++i;  // NaN takes the first
    return choice.texts[i == 0 ? 0 : i - 1];
}

// ---- the pattern ----

struct Placeholder {
    // Number and Date use pattern, Choice uses choice. Plain uses neither: its form follows from
    // the argument's own type when it is formatted.
    enum class Kind { Plain, Number, Date, Choice };
    std::size_t offset = 0;  // where it stands in the literal text
    std::size_t argument = 0;
    Kind kind = Kind::Plain;
    std::string pattern;  // decimal or date pattern
    Choice choice;
};

struct Message {
    // The literal text with its quotes resolved and the placeholders taken out: "a{0}b" is kept as
    // "ab" with one placeholder at offset 1.
    std::string text;
    std::vector<Placeholder> placeholders;
};

Placeholder makePlaceholder(std::size_t offset, const std::string (&segments)[4]) {
    Placeholder p;
    p.offset = offset;
    const std::string& index = segments[1];
    std::int64_t number = -1;
    // from_chars skips no blanks, and the whole text has to be used up, so "{ 0}" and "{0x}" both
    // fail. A number beyond 64 bits is reported through ec.
    auto [end, ec] = std::from_chars(index.data(), index.data() + index.size(), number);
    if (index.empty() || ec != std::errc{} || end != index.data() + index.size() || index.front() == '+') {
        invalid("can't parse argument number: " + index);
    }
    if (number < 0) invalid("negative argument number: " + index);
    p.argument = static_cast<std::size_t>(number);
    const std::string& style = segments[3];
    const int type = segments[2].empty() ? 0 : keyword(segments[2], {"", "number", "date", "time", "choice"});
    switch (type) {
    case 0:  // "{0,}" is "{0}"
        break;
    case 1:
        p.kind = Placeholder::Kind::Number;
        switch (keyword(style, {"", "currency", "percent", "integer"})) {
        case 0: p.pattern = numberPattern(UNUM_DECIMAL); break;
        case 1: p.pattern = numberPattern(UNUM_CURRENCY); break;
        case 2: p.pattern = numberPattern(UNUM_PERCENT); break;
        case 3: p.pattern = integerPattern(); break;
        default:
            // A style that is no keyword is taken as a pattern of its own, with its blanks kept.
            p.pattern = style;
            NumberUtils::format(std::int64_t{0}, p.pattern);  // a malformed pattern fails here
        }
        break;
    case 2:
    case 3: {
        using icu::DateFormat;
        p.kind = Placeholder::Kind::Date;
        // Indexed by the position in the keyword list below, so a placeholder without a style gets
        // the medium one.
        static constexpr DateFormat::EStyle styles[] = {DateFormat::kMedium, DateFormat::kShort, DateFormat::kMedium,
                                                        DateFormat::kLong, DateFormat::kFull};
        if (const int s = keyword(style, {"", "short", "medium", "long", "full"}); s >= 0) {
            p.pattern = datePattern(type == 2 ? DateKind::Date : DateKind::Time, styles[s]);
        } else {
            p.pattern = style;
            platform::formatDate(p.pattern, platform::DateValue{});  // a malformed pattern fails here
        }
        break;
    }
    case 4:
        p.kind = Placeholder::Kind::Choice;
        p.choice = parseChoice(style);
        break;
    default:
        invalid("unknown format type: " + segments[2]);
    }
    return p;
}

// part tells where characters go: 0 is literal text, then come index, type and style.
// "{0,number,#,##0}" splits into "0", "number" and "#,##0", because commas after the second belong
// to the style.
Message parseMessage(std::string_view pattern) {
    Message message;
    std::string segments[4];  // text, index, type, style
    int part = 0;
    bool quoted = false;
    int braces = 0;
    for (std::size_t i = 0; i < pattern.size(); ++i) {
        const char c = pattern[i];
        if (part == 0) {
            if (c == '\'') {
                if (i + 1 < pattern.size() && pattern[i + 1] == '\'') {
                    message.text += c;
                    ++i;
                } else {
                    quoted = !quoted;
                }
            } else if (c == '{' && !quoted) {
                part = 1;
            } else {
                message.text += c;
            }
            continue;
        }
        if (quoted) {  // quotes are kept inside a placeholder
            // A quoted comma or brace must not end the part. The quotes go along because the style
            // is parsed again, by parseChoice for one, and has to show there what was quoted.
            segments[part] += c;
            if (c == '\'') quoted = false;
            continue;
        }
        switch (c) {
        case ',':
            if (part < 3) {
                ++part;
            } else {
                segments[part] += c;
            }
            break;
        case '{':
            // Inner braces, such as a "{1}" in a choice text, are counted so that only the
            // matching brace closes the placeholder.
            ++braces;
            segments[part] += c;
            break;
        case '}':
            if (braces == 0) {
                message.placeholders.push_back(makePlaceholder(message.text.size(), segments));
                // Without this the next placeholder would inherit the type and style of this one.
                for (int k = 1; k < 4; ++k) segments[k].clear();
                part = 0;
            } else {
                --braces;
                segments[part] += c;
            }
            break;
        case ' ':
            if (part != 2 || !segments[2].empty()) segments[part] += c;  // blanks before the type go
            break;
        case '\'':
            quoted = true;
            segments[part] += c;
            break;
        default:
            segments[part] += c;
        }
    }
    if (braces == 0 && part != 0) invalid("Unmatched braces in the pattern.");
    return message;
}

std::string formatMessage(const Message& message, const std::vector<MessageArgument>& arguments);

// A message parsed once per thread and locale (its styles name the locale's
// patterns); a pattern that does not parse is refused on every call.
std::shared_ptr<Message> preparedMessage(std::string_view pattern) {
    thread_local platform::ThreadCache<Message> cache;
    return cache.get({pattern, icu::Locale::getDefault().getName()}, [&] { return parseMessage(pattern); });
}

// Joins several lambdas into one visitor. Overload resolution prefers the exact type, so a generic
// lambda among them catches just what the others leave.
template <class... F>
struct Overload : F... {
    using F::operator()...;
};
template <class... F>
Overload(F...) -> Overload<F...>;

using Date = MessageArgument::Date;

// Absent for a value that is no number. A bool goes to the generic branch, which fits it exactly
// while std::int64_t would need a conversion, so true does not count as 1.
std::optional<NumberUtils::Number> asNumber(const MessageArgument::Value& value) {
    return std::visit(Overload{[](std::int64_t n) -> std::optional<NumberUtils::Number> { return n; },
                               [](std::uint64_t n) -> std::optional<NumberUtils::Number> {
                                   // Above INT64_MAX a cast would turn negative:
                                   // 9223372036854775808 would read as -9223372036854775808. Such
                                   // values become a BigInteger.
                                   if (n <= static_cast<std::uint64_t>(INT64_MAX)) return static_cast<std::int64_t>(n);
                                   return platform::BigInteger::fromDecimal(std::to_string(n));
                               },
                               [](double d) -> std::optional<NumberUtils::Number> { return d; },
                               [](const auto&) -> std::optional<NumberUtils::Number> { return std::nullopt; }},
                      value);
}

std::string formatDate(const std::string& pattern, const MessageArgument::Value& value) {
    std::optional<std::int64_t> millis;
    if (const auto* date = std::get_if<Date>(&value)) {
        millis = std::chrono::duration_cast<std::chrono::milliseconds>(date->time_since_epoch()).count();
    } else if (auto number = asNumber(value)) {
        // A number is a count of milliseconds.
        millis = std::visit(Overload{[](std::int64_t n) { return n; },
                                     [](double d) {
                                         // Casting NaN or a double out of range is undefined
                                         // behaviour, so these are settled first. The bound is
                                         // 2^63, one above the largest std::int64_t. Anything
                                         // between is cut toward zero: 1.9 is 1 millisecond.
                                         if (std::isnan(d)) return std::int64_t{0};
                                         if (d >= 9.2233720368547758e18) return std::numeric_limits<std::int64_t>::max();
                                         if (d <= -9.2233720368547758e18) return std::numeric_limits<std::int64_t>::min();
                                         return static_cast<std::int64_t>(d);
                                     },
                                     [](const auto&) { return std::numeric_limits<std::int64_t>::max(); }},
                            *number);
    }
    if (!millis) invalid("Cannot format given Object as a Date");
    return platform::formatDate(pattern, platform::DateValue(std::chrono::milliseconds(*millis)));
}

std::string formatArgument(const Placeholder& p, const MessageArgument& argument,
                           const std::vector<MessageArgument>& arguments) {
    const auto& value = argument.value();
    if (std::holds_alternative<std::monostate>(value)) return "null";
    switch (p.kind) {
    case Placeholder::Kind::Number: {
        auto number = asNumber(value);
        if (!number) invalid("Cannot format given Object as a Number");
        return NumberUtils::formatInMessage(*number, p.pattern);
    }
    case Placeholder::Kind::Date:
        return formatDate(p.pattern, value);
    case Placeholder::Kind::Choice: {
        auto number = asNumber(value);
        if (!number) invalid("Cannot format given Object as a Number");
        const double d = std::visit(
            Overload{[](std::int64_t n) { return static_cast<double>(n); }, [](double x) { return x; },
                     [](const platform::BigInteger& big) { return std::strtod(big.toDecimal().c_str(), nullptr); },
                     [](const platform::BigDecimal& big) {
                         return std::strtod(big.toScientificString().c_str(), nullptr);
                     }},
            *number);
        const std::string& text = choose(p.choice, d);
        // A chosen text with a placeholder is a message of its own.
        if (text.find('{') != std::string::npos) return formatMessage(*preparedMessage(text), arguments);
        return text;
    }
    case Placeholder::Kind::Plain:
        break;
    }
    if (const auto* text = std::get_if<std::string>(&value)) return *text;
    if (const auto* flag = std::get_if<bool>(&value)) return *flag ? "true" : "false";
    if (std::holds_alternative<Date>(value)) {
        return formatDate(datePattern(DateKind::DateTime, icu::DateFormat::kShort), value);
    }
    return NumberUtils::formatInMessage(*asNumber(value), numberPattern(UNUM_DECIMAL));
}

// Copies the text up to each offset, then the argument. "a{0}b{1}" holds "ab" with offsets 1 and
// 2; x and y give "axby". The placeholders must be in order of offset, or the length passed to
// append would wrap around.
std::string formatMessage(const Message& message, const std::vector<MessageArgument>& arguments) {
    std::string out;
    std::size_t written = 0;
    for (const auto& p : message.placeholders) {
        out.append(message.text, written, p.offset - written);
        written = p.offset;
        if (p.argument >= arguments.size()) {
            // An index without an argument is written back in braces and its type is dropped:
            // "{5,number}" with two arguments gives "{5}".
            out += "{" + std::to_string(p.argument) + "}";
        } else {
            out += formatArgument(p, arguments[p.argument], arguments);
        }
    }
    out.append(message.text, written);
    return out;
}

}  // namespace

MessageBundle MessageBundle::getMessageBundle(std::string_view baseName) {
    return getMessageBundle(baseName, icu::Locale::getDefault());
}

MessageBundle MessageBundle::getMessageBundle(std::string_view baseName, const icu::Locale& locale) {
    return MessageBundle(MessageTable::getBundle(baseName, locale));
}

MessageBundle MessageBundle::getMessageBundle(std::string_view baseName, const icu::Locale& locale,
                                              const platform::ResourceLoader& loader) {
    return MessageBundle(MessageTable::getBundle(baseName, locale, loader));
}

MessageBundle MessageBundle::getMessageBundle(std::shared_ptr<const MessageTable> resource) {
    // Has to come before the move, which empties resource. The methods use resource_ without
    // testing it.
    Assert::notNull(resource, "resource");
    return MessageBundle(std::move(resource));
}

std::vector<std::string> MessageBundle::getKeys() const { return resource_->getKeys(); }

std::optional<std::string> MessageBundle::handleGetObject(std::string_view key) const {
    return findIn(*resource_, key);
}

std::string MessageBundle::format(std::string_view pattern, const std::vector<MessageArgument>& arguments) {
    return formatMessage(*preparedMessage(pattern), arguments);
}

}  // namespace digitalsignatures::util
