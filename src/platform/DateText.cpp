#include "platform/DateText.hpp"

#include <algorithm>
#include <cstdio>
#include <cstdint>
#include <memory>
#include <stdexcept>
#include <variant>
#include <vector>

#include <unicode/basictz.h>
#include <unicode/calendar.h>
#include <unicode/dtfmtsym.h>
#include <unicode/gregocal.h>
#include <unicode/locid.h>
#include <unicode/smpdtfmt.h>
#include <unicode/timezone.h>
#include <unicode/tzfmt.h>
#include <unicode/uchar.h>
#include <unicode/unistr.h>

#include "platform/Intl.hpp"
#include "platform/ThreadCache.hpp"

namespace platform {

namespace {

// Letters with a meaning in UTS #35 date patterns (ICU's set).
constexpr std::string_view kPatternLetters = "GyYuUrQqMLwWdDFgEecabBhHkKmsSAzZOvVXx";

struct Element {
    char letter = 0;     // 0 for literal text
    int count = 0;       // how often the letter repeats
    std::string literal;  // UTF-8, quotes resolved
    icu::UnicodeString literal16;  // the same, as the reader compares it
};

// Splits a pattern into fields and literal text; '' is a quote, text inside
// quotes is literal.
std::vector<Element> compile(std::string_view pattern) {
    std::vector<Element> elements;
    auto literal = [&](std::string_view text) {
        if (elements.empty() || elements.back().letter != 0) elements.emplace_back();
        elements.back().literal.append(text);
    };
    bool quoted = false;
    for (std::size_t i = 0; i < pattern.size();) {
        char c = pattern[i];
        if (c == '\'') {
            if (i + 1 < pattern.size() && pattern[i + 1] == '\'') {
                literal("'");
                i += 2;
            } else {
                quoted = !quoted;
                ++i;
            }
        } else if (quoted || !((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'))) {
            literal(pattern.substr(i, 1));
            ++i;
        } else {
            if (kPatternLetters.find(c) == std::string_view::npos) {
                throw std::invalid_argument("Illegal pattern character '" + std::string(1, c) + "'");
            }
            std::size_t end = pattern.find_first_not_of(c, i);
            if (end == std::string_view::npos) end = pattern.size();
            elements.push_back(Element{c, static_cast<int>(end - i), {}, {}});
            i = end;
        }
    }
    if (quoted) throw std::invalid_argument("Unterminated quote in pattern \"" + std::string(pattern) + "\"");
    for (Element& e : elements) {
        if (e.letter == 0) e.literal16 = intl::fromUtf8(e.literal);
    }
    return elements;
}

// The default is looked up on each call, so a changed ICU default takes effect from the next call
// on.
icu::Locale localeFor(std::string_view tag) { return tag.empty() ? icu::Locale::getDefault() : intl::localeOf(tag); }

// Always the Gregorian calendar, whatever the locale's own one is; lenient,
// in the given zone.
std::unique_ptr<icu::Calendar> localCalendar(const icu::Locale& locale, const icu::TimeZone& zone) {
    UErrorCode status = U_ZERO_ERROR;
    auto calendar = std::make_unique<icu::GregorianCalendar>(zone, locale, status);
    intl::check(status, "GregorianCalendar");
    calendar->setLenient(true);
    return calendar;
}

// The key parts naming a locale tag and a zone of this thread: the default
// locale by its name, a tag as written.
struct Context {
    std::string_view locale;
    std::string_view kind;  // "d" for the default locale, "t" for a tag
    intl::LocalZone zone;

    explicit Context(std::string_view tag)
        : locale(tag.empty() ? std::string_view(icu::Locale::getDefault().getName()) : tag),
          kind(tag.empty() ? "d" : "t"),
          zone(intl::localZone()) {}

    std::string_view zonePart() const { return {reinterpret_cast<const char*>(&zone.key), sizeof zone.key}; }
};

// Literal text for ICU. Quotes at its start go outside the quoted section:
// '''' would read as two quotes, not as one quote quoted.
std::string quote(std::string_view text) {
    // Examples: o'clock becomes 'o''clock', and a text that starts with a quote, such as 'x,
    // becomes '' followed by 'x'.
    std::string out;
    while (!text.empty() && text.front() == '\'') {
        out += "''";
        text.remove_prefix(1);
    }
    // Text made of quotes alone is finished here. Going on would append an empty quoted section,
    // which ICU would read as one more quote.
    if (text.empty()) return out;
    out += '\'';
    for (char c : text) {
        out += c;
        if (c == '\'') out += '\'';
    }
    return out + "'";
}

// ---- reading ----

// What reading a pattern in one locale and zone needs, made once per thread.
struct PreparedReader {
    PreparedReader(std::string_view pattern, const icu::Locale& in, std::shared_ptr<const icu::TimeZone> local)
        : elements(compile(pattern)), locale(in), zone(std::move(local)), calendar(localCalendar(in, *zone)) {
        UErrorCode status = U_ZERO_ERROR;
        symbols = std::make_unique<icu::DateFormatSymbols>(in, "gregorian", status);
        intl::check(status, "DateFormatSymbols");
    }

    icu::TimeZoneFormat& zoneFormat() {
        if (!zones) {
            UErrorCode status = U_ZERO_ERROR;
            zones.reset(icu::TimeZoneFormat::createInstance(locale, status));
            intl::check(status, "TimeZoneFormat");
        }
        return *zones;
    }

    std::vector<Element> elements;
    icu::Locale locale;
    std::shared_ptr<const icu::TimeZone> zone;  // the local one
    std::unique_ptr<icu::Calendar> calendar;    // cleared before each use
    bool calendarInOtherZone = false;           // a text named its zone
    std::unique_ptr<icu::DateFormatSymbols> symbols;
    std::unique_ptr<icu::TimeZoneFormat> zones;
};

class Reader {
public:
    Reader(PreparedReader& prepared, std::string_view utf8)
        : prepared_(prepared),
          elements_(prepared.elements),
          text_(intl::fromUtf8(utf8)),
          calendar_(prepared.calendar.get()),
          symbols_(prepared.symbols.get()) {}

    // The value, or the UTF-16 index where reading failed.
    std::variant<UDate, std::int32_t> read() {
        std::int32_t position = 0;
        for (std::size_t i = 0; i < elements_.size(); ++i) {
            const Element& element = elements_[i];
            if (element.letter == 0) {
                const icu::UnicodeString& literal = element.literal16;
                for (std::int32_t k = 0; k < literal.length(); ++k, ++position) {
                    if (position >= text_.length() || text_[position] != literal[k]) return position;
                }
                continue;
            }
            // Digits abutting the next numeric field are shared by letter count.
            bool obeyCount = i + 1 < elements_.size() && elements_[i + 1].letter != 0;
            std::int32_t next = field(element, position, obeyCount);
            if (next < 0) return error_;
            position = next;
        }
        if (position == 0) return std::int32_t{0};
        UErrorCode status = U_ZERO_ERROR;
        UDate date = establish(status);
        if (U_FAILURE(status)) return position;
        if (ambiguousYear_ && year_ && date < centuryStart_) {
            writes_[*year_].value += 100;
            status = U_ZERO_ERROR;
            date = establish(status);
            if (U_FAILURE(status)) return position;
        }
        return date;
    }

private:
    // A calendar field to be set later. Writes are kept in a list and not sent straight to the
    // calendar so that establish() can replay them after the year has been changed.
    struct Write {
        UCalendarDateFields field;
        std::int32_t value;
    };

    UDate establish(UErrorCode& status) {
        calendar_->clear();
        if (zone_) {
            calendar_->setTimeZone(*zone_);
            prepared_.calendarInOtherZone = true;
        } else if (prepared_.calendarInOtherZone) {
            calendar_->setTimeZone(*prepared_.zone);
            prepared_.calendarInOtherZone = false;
        }
        for (const Write& w : writes_) calendar_->set(w.field, w.value);
        return calendar_->getTime(status);
    }

    void set(UCalendarDateFields field, std::int32_t value) { writes_.push_back({field, value}); }

    // Failure travels as -1 through field() and its helpers, since 0 and above are text positions;
    // read() then fetches the real index from error_.
    std::int32_t fail(std::int32_t at) {
        error_ = at;
        return -1;
    }

    // Accepts decimal digits of any script, for example Arabic-Indic ones, not just 0 to 9.
    static bool isDigit(UChar32 c) { return u_charDigitValue(c) >= 0 && u_charDigitValue(c) <= 9 && u_isdigit(c); }

    // An optional '-' and digits up to limit; saturates far beyond any field.
    bool number(std::int32_t& position, std::int32_t limit, std::int32_t& value) const {
        // Works on a copy of the position, so a failed attempt, such as a lone "-", leaves the
        // caller's position and value as they were.
        std::int32_t p = position;
        bool negative = p < limit && text_[p] == u'-';
        if (negative) ++p;
        std::int64_t magnitude = 0;
        bool any = false;
        while (p < limit) {
            UChar32 c = text_.char32At(p);
            // A digit outside the BMP takes two UTF-16 units; it is left unread if the limit would
            // cut it in half.
            if (!isDigit(c) || p + U16_LENGTH(c) > limit) break;
            // The 64-bit product cannot overflow because the magnitude is capped on every round.
            // The cap also keeps the negated value within 32 bits.
            magnitude = std::min<std::int64_t>(magnitude * 10 + u_charDigitValue(c), INT32_MAX);
            any = true;
            p += U16_LENGTH(c);
        }
        if (!any) return false;
        value = static_cast<std::int32_t>(negative ? -magnitude : magnitude);
        position = p;
        return true;
    }

    // The longest of names that the text holds at position, in any case.
    std::int32_t match(std::int32_t position, const icu::UnicodeString* names, std::int32_t count,
                       UCalendarDateFields field) {
        // The index of the name found is stored directly as the field's value. This works because
        // ICU orders its lists like its constants: January is 0, and weekdays begin at 1 for
        // Sunday, behind an empty entry at 0.
        std::int32_t best = -1, bestLength = 0;
        for (std::int32_t i = 0; i < count; ++i) {
            std::int32_t length = names[i].length();
            // Starting from length 0 and asking for a longer match also skips empty names, such as
            // that entry at 0.
            if (length > bestLength && position + length <= text_.length() &&
                text_.caseCompare(position, length, names[i], 0, length, U_FOLD_CASE_DEFAULT) == 0) {
                best = i;
                bestLength = length;
            }
        }
        if (best < 0) return -1;
        set(field, best);
        return position + bestLength;
    }

    std::int32_t names(std::int32_t position, UCalendarDateFields field, icu::DateFormatSymbols::DtContextType context) {
        using Symbols = icu::DateFormatSymbols;
        std::int32_t count = 0;
        // Full names are tried before short ones. The other way round, "Mon" would match the start
        // of "Monday" and leave "day" in the way of the next element.
        for (auto width : {Symbols::WIDE, Symbols::ABBREVIATED}) {
            const icu::UnicodeString* list = field == UCAL_MONTH ? symbols_->getMonths(count, context, width)
                                                                 : symbols_->getWeekdays(count, context, width);
            if (std::int32_t end = match(position, list, count, field); end > 0) return end;
        }
        return -1;
    }

    // hh, h, hh:mm or hhmm after a sign; the offset in minutes.
    bool numericZone(std::int32_t& position, int sign, std::int32_t& minutes) const {
        // Takes at most two hour digits, so "+0530" splits into 05 and 30 and gives 5 * 60 + 30 =
        // 330 minutes, as does "+5:30". In "+530" the hours would be 53, which is refused.
        std::int32_t p = position, hours = 0, digits = 0;
        while (p < text_.length() && digits < 2 && isDigit(text_[p])) hours = hours * 10 + u_charDigitValue(text_[p++]), ++digits;
        if (digits == 0) return false;
        std::int32_t mins = 0;
        std::int32_t q = p;
        if (q < text_.length() && text_[q] == u':') ++q;
        // The colon is consumed only if two minute digits follow. In "+05: x" the colon therefore
        // stays for the next literal.
        if (q + 1 < text_.length() && isDigit(text_[q]) && isDigit(text_[q + 1])) {
            mins = u_charDigitValue(text_[q]) * 10 + u_charDigitValue(text_[q + 1]);
            p = q + 2;
        }
        if (hours > 23 || mins > 59) return false;
        minutes = sign * (hours * 60 + mins);
        position = p;
        return true;
    }

    std::int32_t zone(const Element& element, std::int32_t position) {
        UChar c = text_[position];
        std::int32_t minutes = 0;
        std::int32_t p = position;
        auto offset = [&](std::int32_t mins) {
            set(UCAL_ZONE_OFFSET, mins * 60000);
            set(UCAL_DST_OFFSET, 0);
            return p;
        };
        if (c == u'+' || c == u'-') {
            ++p;
            if (numericZone(p, c == u'+' ? 1 : -1, minutes)) return offset(minutes);
            return fail(position);
        }
        if ((element.letter == 'X' || element.letter == 'Z') && c == u'Z') {
            ++p;
            return offset(0);
        }
        for (const char16_t* prefix : {u"GMT", u"UTC"}) {
            if (position + 3 <= text_.length() && text_.caseCompare(position, 3, prefix, 0, 3, U_FOLD_CASE_DEFAULT) == 0) {
                p = position + 3;
                if (p < text_.length() && (text_[p] == u'+' || text_[p] == u'-')) {
                    int sign = text_[p] == u'+' ? 1 : -1;
                    ++p;
                    if (!numericZone(p, sign, minutes)) return fail(p);
                    return offset(minutes);
                }
                return offset(0);
            }
        }
        icu::ParsePosition where(position);
        UTimeZoneFormatTimeType type = UTZFMT_TIME_TYPE_UNKNOWN;
        std::unique_ptr<icu::TimeZone> parsed(
            prepared_.zoneFormat().parse(UTZFMT_STYLE_SPECIFIC_LONG, text_, where, UTZFMT_PARSE_OPTION_ALL_STYLES,
                                         &type));
        if (!parsed || where.getErrorIndex() >= 0 || where.getIndex() <= position) return fail(position);
        if (type == UTZFMT_TIME_TYPE_UNKNOWN) {
            zone_ = std::move(parsed);  // a zone without a season: its own rules decide
        } else {
            set(UCAL_ZONE_OFFSET, parsed->getRawOffset());
            set(UCAL_DST_OFFSET, type == UTZFMT_TIME_TYPE_DAYLIGHT ? parsed->getDSTSavings() : 0);
        }
        return where.getIndex();
    }

    // Reads one field at start and returns the position behind it, or -1 through fail(). The
    // values go into the list of writes, not into the calendar.
    std::int32_t field(const Element& element, std::int32_t start, bool obeyCount) {
        std::int32_t position = start;
        // Blanks and tabs before a field are skipped; the end of text fails.
        for (;;) {
            // Reports the index before the blanks, whereas later failures point at the first
            // character behind them.
            if (position >= text_.length()) return fail(start);
            UChar c = text_[position];
            if (c != u' ' && c != u'\t') break;
            ++position;
        }
        const std::int32_t actualStart = position;
        const char letter = element.letter;
        const int count = element.count;

        auto readNumber = [&](std::int32_t& value) {
            std::int32_t limit = text_.length();
            if (obeyCount) {
                // The width is counted from start, so skipped blanks use it up: dd on " 1022000"
                // reads just "1". The full width must be present in the text, though fewer digits
                // may fill it.
                if (start + count > text_.length()) return false;
                limit = start + count;
            }
            return number(position, limit, value);
        };
        std::int32_t value = 0;
        switch (letter) {
        case 'u':  // day of the week, Monday 1 to Sunday 7
            if (!readNumber(value)) return fail(position);
            set(UCAL_DAY_OF_WEEK, value == 7 ? UCAL_SUNDAY : value + 1);
            return position;
        case 'y':
        case 'Y': {
            if (!readNumber(value)) return fail(position);
            // A century is supplied only if exactly two digits were read: "18" qualifies, while
            // "8", "-8" and "2018" are taken as the year they say. Under "yyyy" even "18" is the
            // year 18.
            if (count <= 2 && position - actualStart == 2 && isDigit(text_[actualStart]) &&
                isDigit(text_[actualStart + 1])) {
                centuryStartYear();
                std::int32_t ambiguous = centuryStartYear_ % 100;
                ambiguousYear_ = value == ambiguous;
                // With a window starting in 1945, "46" gives 1900 + 46 = 1946 and "44", being
                // below 45, gives 1900 + 44 + 100 = 2044. The value 45 itself is settled in
                // read(), once the whole date is known.
                value += (centuryStartYear_ / 100) * 100 + (value < ambiguous ? 100 : 0);
            }
            set(letter == 'y' ? UCAL_YEAR : UCAL_YEAR_WOY, value);
            year_ = writes_.size() - 1;
            return position;
        }
        case 'M':
        case 'L':
            // One or two letters mean a number, stored one lower because ICU counts months from 0;
            // three or more mean a name.
            if (count <= 2) {
                if (!readNumber(value)) return fail(position);
                set(UCAL_MONTH, value - 1);
                return position;
            } else {
                auto context = letter == 'M' ? icu::DateFormatSymbols::FORMAT : icu::DateFormatSymbols::STANDALONE;
                // Some languages inflect a month name inside a date and use another form when it
                // stands alone. The form suited to the letter is tried first, then the other one.
                std::int32_t end = names(position, UCAL_MONTH, context);
                if (end < 0) end = names(position, UCAL_MONTH, letter == 'M' ? icu::DateFormatSymbols::STANDALONE
                                                                            : icu::DateFormatSymbols::FORMAT);
                return end < 0 ? fail(position) : end;
            }
        case 'e':
        case 'c':
            // The number counts from the locale's own first weekday, unlike that of 'u'. Three
            // letters or more are read as a name.
            if (count <= 2) {
                if (!readNumber(value)) return fail(position);
                set(UCAL_DOW_LOCAL, value);
                return position;
            }
            [[fallthrough]];
        case 'E': {
            std::int32_t end = names(position, UCAL_DAY_OF_WEEK, icu::DateFormatSymbols::FORMAT);
            if (end < 0) end = names(position, UCAL_DAY_OF_WEEK, icu::DateFormatSymbols::STANDALONE);
            return end < 0 ? fail(position) : end;
        }
        case 'a': {
            std::int32_t n = 0;
            const icu::UnicodeString* markers = symbols_->getAmPmStrings(n);
            // The marker's index, 0 or 1, is the value of the AM/PM field; together with an hour
            // of 0 to 11 it gives the hour of the day.
            std::int32_t end = match(position, markers, n, UCAL_AM_PM);
            return end < 0 ? fail(position) : end;
        }
        case 'G': {
            std::int32_t n = 0;
            std::int32_t end = match(position, symbols_->getEraNames(n), n, UCAL_ERA);
            if (end < 0) end = match(position, symbols_->getEras(n), n, UCAL_ERA);
            return end < 0 ? fail(position) : end;
        }
        case 'z':
        case 'Z':
        case 'X':
        case 'x':
        case 'O':
        case 'v':
        case 'V':
            return zone(element, position);
        case 'Q':
        case 'q':
        case 'U':
        case 'r':
        case 'b':
        case 'B':
            // These letters pass compile() because formatting may use them. The exception comes
            // only when reading reaches such a field with text left, so a text that fails earlier
            // yields an error index instead.
            throw std::invalid_argument("Pattern letter '" + std::string(1, letter) + "' cannot be read");
        default:
            break;
        }
        // Plain numeric fields.
        if (!readNumber(value)) return fail(position);
        // Together with the cases above, these cover all of kPatternLetters; a letter added there
        // needs a case in one of the two switches, or its field will fail here.
        switch (letter) {
        case 'k': set(UCAL_HOUR_OF_DAY, value == 24 ? 0 : value); break;  // 24 is midnight
        case 'h': set(UCAL_HOUR, value == 12 ? 0 : value); break;         // 12 is the first hour
        case 'K': set(UCAL_HOUR, value); break;
        case 'H': set(UCAL_HOUR_OF_DAY, value); break;
        case 'd': set(UCAL_DATE, value); break;
        case 'D': set(UCAL_DAY_OF_YEAR, value); break;
        case 'F': set(UCAL_DAY_OF_WEEK_IN_MONTH, value); break;
        case 'w': set(UCAL_WEEK_OF_YEAR, value); break;
        case 'W': set(UCAL_WEEK_OF_MONTH, value); break;
        case 'm': set(UCAL_MINUTE, value); break;
        case 's': set(UCAL_SECOND, value); break;
        // Taken as a count of milliseconds, so "5" is 5 ms and not half a second.
        case 'S': set(UCAL_MILLISECOND, value); break;
        case 'A': set(UCAL_MILLISECONDS_IN_DAY, value); break;
        case 'g': set(UCAL_JULIAN_DAY, value); break;
        default: return fail(position);
        }
        return position;
    }

    // Two-digit years fall in the hundred years that start 80 years ago.
    // (The calendar is cleared before the date is established.)
    void centuryStartYear() {
        if (centuryStartYear_ != 0) return;
        UErrorCode status = U_ZERO_ERROR;
        if (prepared_.calendarInOtherZone) {
            calendar_->setTimeZone(*prepared_.zone);
            prepared_.calendarInOtherZone = false;
        }
        calendar_->setTime(icu::Calendar::getNow(), status);
        calendar_->add(UCAL_YEAR, -80, status);
        centuryStart_ = calendar_->getTime(status);
        centuryStartYear_ = calendar_->get(UCAL_YEAR, status);
        intl::check(status, "Calendar");
    }

    PreparedReader& prepared_;
    const std::vector<Element>& elements_;
    icu::UnicodeString text_;
    icu::Calendar* calendar_;
    const icu::DateFormatSymbols* symbols_;
    // Set when the text names a zone without saying which season; absent, the default zone
    // applies.
    std::unique_ptr<icu::TimeZone> zone_;
    std::vector<Write> writes_;
    // An index and not a pointer, because the list of writes may move in memory as it grows.
    std::optional<std::size_t> year_;  // the year write, for the century shift
    bool ambiguousYear_ = false;
    UDate centuryStart_ = 0;
    std::int32_t centuryStartYear_ = 0;
    std::int32_t error_ = 0;
};

// ---- writing ----

// A pattern made ready to write: runs of fields that ICU writes as the
// classic formatter does, each with its own formatter, and between them the
// fields written here.
struct PreparedFormat {
    struct Piece {
        enum class Kind { Text, Icu, Millisecond, DayNumber } kind = Kind::Text;
        int count = 0;
        icu::UnicodeString text;
        std::unique_ptr<icu::SimpleDateFormat> format;
    };

    PreparedFormat(std::string_view pattern, const icu::Locale& locale, const icu::TimeZone& zone) {
        const auto elements = compile(pattern);
        // Where a letter means something else to ICU, the field is written
        // here; where a longer run asks ICU for a form the classic formatter
        // does not have (narrow names, other zone styles), the run is
        // shortened.
        std::string icuPattern, literal;
        bool fields = false;
        auto endRun = [&] {
            if (fields) {
                if (!literal.empty()) icuPattern += quote(literal);
                UErrorCode status = U_ZERO_ERROR;
                Piece piece{Piece::Kind::Icu, 0, {}, nullptr};
                piece.format = std::make_unique<icu::SimpleDateFormat>(intl::fromUtf8(icuPattern), locale, status);
                intl::checkPattern(status, "SimpleDateFormat", pattern);
                piece.format->adoptCalendar(localCalendar(locale, zone).release());
                pieces.push_back(std::move(piece));
            } else if (!literal.empty()) {
                pieces.push_back(Piece{Piece::Kind::Text, 0, intl::fromUtf8(literal), nullptr});
            }
            icuPattern.clear();
            literal.clear();
            fields = false;
        };
        for (const Element& e : elements) {
            if (e.letter == 0) {
                literal += e.literal;
                continue;
            }
            int count = e.count;
            switch (e.letter) {
            case 'S':  // milliseconds as a number, not a fraction of a second
                if (count == 3) break;  // the same to ICU
                endRun();
                pieces.push_back(Piece{Piece::Kind::Millisecond, count, {}, nullptr});
                continue;
            case 'u':  // day of the week, Monday 1 to Sunday 7
                endRun();
                pieces.push_back(Piece{Piece::Kind::DayNumber, count, {}, nullptr});
                if (!calendar) calendar = localCalendar(locale, zone);
                continue;
            case 'X':
                if (count > 3) throw std::invalid_argument("invalid ISO 8601 format: length=" + std::to_string(count));
                break;
            case 'a':
            case 'G':  // the short era name whatever the count
            case 'Z':
                count = 1;
                break;
            case 'E':
            case 'M':
            case 'L':
            case 'z':
                count = std::min(count, 4);
                break;
            default:
                break;
            }
            if (!literal.empty()) icuPattern += quote(literal);
            literal.clear();
            icuPattern.append(static_cast<std::size_t>(count), e.letter);
            fields = true;
        }
        endRun();
    }

    std::string write(std::int64_t millis) const {
        icu::UnicodeString out;
        for (const Piece& piece : pieces) {
            switch (piece.kind) {
            case Piece::Kind::Text:
                out += piece.text;
                break;
            case Piece::Kind::Icu:
                piece.format->format(static_cast<UDate>(millis), out);
                break;
            case Piece::Kind::Millisecond: {
                const std::int64_t milliOfSecond = millis % 1000;
                appendPadded(out, milliOfSecond < 0 ? milliOfSecond + 1000 : milliOfSecond, piece.count);
                break;
            }
            case Piece::Kind::DayNumber: {
                UErrorCode status = U_ZERO_ERROR;
                calendar->setTime(static_cast<UDate>(millis), status);
                const std::int32_t day = calendar->get(UCAL_DAY_OF_WEEK, status);
                intl::check(status, "Calendar");
                appendPadded(out, (day + 5) % 7 + 1, piece.count);
                break;
            }
            }
        }
        return intl::toUtf8(out);
    }

    static void appendPadded(icu::UnicodeString& out, std::int64_t value, int count) {
        const std::string digits = std::to_string(value);
        for (int i = static_cast<int>(digits.size()); i < count; ++i) out += u'0';
        for (char c : digits) out += static_cast<char16_t>(c);
    }

    std::vector<Piece> pieces;
    std::unique_ptr<icu::Calendar> calendar;  // for the day number
};

// ---- the platform's default date text ----

// The JDK's short zone names, standard and daylight, by zone (Locale.US).
struct JavaZoneName {
    std::string_view id, standard, daylight;
};
constexpr JavaZoneName kJavaZoneNames[] = {
#include "platform/JavaZoneNames.inc"
};

const JavaZoneName* javaZoneName(std::string_view id) {
    const auto* end = std::end(kJavaZoneNames);
    const auto* found = std::lower_bound(std::begin(kJavaZoneNames), end, id,
                                         [](const JavaZoneName& row, std::string_view key) { return row.id < key; });
    return found != end && found->id == id ? found : nullptr;
}

// Date.toString() in one zone: its calendar and its JDK names.
struct DefaultText {
    explicit DefaultText(const icu::TimeZone& zone) : calendar(localCalendar(icu::Locale::getUS(), zone)) {
        icu::UnicodeString id;
        zone.getID(id);
        const JavaZoneName* row = javaZoneName(intl::toUtf8(id));
        if (!row) {
            icu::UnicodeString canonical;
            UErrorCode status = U_ZERO_ERROR;
            UBool system = false;
            icu::TimeZone::getCanonicalID(id, canonical, system, status);
            if (U_SUCCESS(status)) row = javaZoneName(intl::toUtf8(canonical));
        }
        if (row) names = *row;
    }

    std::unique_ptr<icu::Calendar> calendar;
    std::optional<JavaZoneName> names;  // absent: the JDK does not know the zone
};

}  // namespace

std::string formatDate(std::string_view pattern, DateValue when, std::string_view localeTag) {
    thread_local ThreadCache<PreparedFormat> cache;
    const Context context(localeTag);
    const auto prepared = cache.get({pattern, context.locale, context.kind, context.zonePart()}, [&] {
        return PreparedFormat(pattern, localeFor(localeTag), *context.zone.zone);
    });
    return prepared->write(when.time_since_epoch().count());
}

std::string formatDate(std::string_view pattern, DateValue when) { return formatDate(pattern, when, {}); }

std::string defaultDateText(DateValue when) {
    static constexpr const char* kDays[] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
    static constexpr const char* kMonths[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                              "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    thread_local ThreadCache<DefaultText> cache;
    const auto zone = intl::localZone();
    const auto text = cache.get({std::string_view(reinterpret_cast<const char*>(&zone.key), sizeof zone.key)},
                                [&] { return DefaultText(*zone.zone); });
    icu::Calendar& calendar = *text->calendar;
    UErrorCode status = U_ZERO_ERROR;
    calendar.setTime(static_cast<UDate>(when.time_since_epoch().count()), status);
    auto field = [&](UCalendarDateFields f) { return calendar.get(f, status); };
    const std::int32_t day = field(UCAL_DAY_OF_WEEK), month = field(UCAL_MONTH), date = field(UCAL_DATE),
                       hour = field(UCAL_HOUR_OF_DAY), minute = field(UCAL_MINUTE), second = field(UCAL_SECOND),
                       year = field(UCAL_YEAR), zoneOffset = field(UCAL_ZONE_OFFSET),
                       dstOffset = field(UCAL_DST_OFFSET);
    intl::check(status, "Calendar");

    char zoneText[16];
    std::string_view zoneName;
    if (text->names) {
        zoneName = dstOffset != 0 ? text->names->daylight : text->names->standard;
    } else {
        // A zone the JDK lacks: its offset, as the JDK names a zone without names.
        const std::int32_t minutes = (zoneOffset + dstOffset) / 60000;
        const std::int32_t magnitude = minutes < 0 ? -minutes : minutes;
        const int n = std::snprintf(zoneText, sizeof zoneText, "GMT%c%02d:%02d", minutes < 0 ? '-' : '+',
                                    static_cast<int>(magnitude / 60), static_cast<int>(magnitude % 60));
        zoneName = std::string_view(zoneText, static_cast<std::size_t>(n));
    }
    // The year as a number, unpadded; before the common era, the year of that era.
    char out[96];
    const int n = std::snprintf(out, sizeof out, "%s %s %02d %02d:%02d:%02d %.*s %d", kDays[(day - 1) % 7],
                                kMonths[month % 12], static_cast<int>(date), static_cast<int>(hour),
                                static_cast<int>(minute), static_cast<int>(second), static_cast<int>(zoneName.size()),
                                zoneName.data(), static_cast<int>(year));
    return std::string(out, static_cast<std::size_t>(n));
}

DateParse parseDate(std::string_view pattern, std::string_view text, std::string_view localeTag) {
    thread_local ThreadCache<PreparedReader> cache;
    const Context context(localeTag);
    const auto prepared = cache.get({pattern, context.locale, context.kind, context.zonePart()}, [&] {
        return PreparedReader(pattern, localeFor(localeTag), context.zone.zone);
    });
    Reader reader(*prepared, text);
    auto outcome = reader.read();
    if (auto* failedAt = std::get_if<std::int32_t>(&outcome)) return DateParse{std::nullopt, intl::utf8Offset(text, *failedAt)};
    return DateParse{DateValue(std::chrono::milliseconds(static_cast<std::int64_t>(std::get<UDate>(outcome)))), 0};
}

std::optional<DateValue> parseDayMonthYearLenient(std::string_view text) {
    constexpr std::string_view kPattern = "ddMMyyyy";
    if (text.size() != 8 || !std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; })) {
        return parseDateLenient(kPattern, text);
    }
    auto number = [&](std::size_t at, std::size_t digits) {
        int value = 0;
        for (std::size_t i = at; i < at + digits; ++i) value = value * 10 + (text[i] - '0');
        return value;
    };
    // A month beyond 1-12 carries into the year, a day beyond the month's
    // into the months after it (day 0 is the last of the month before).
    const int month0 = number(2, 2) - 1;
    const int year = number(4, 4) + (month0 < 0 ? -1 : month0 / 12);
    const int month = (month0 % 12 + 12) % 12 + 1;
    if (year < 1583) return parseDateLenient(kPattern, text);
    using namespace std::chrono;
    const sys_days day = sys_days(std::chrono::year(year) / std::chrono::month(static_cast<unsigned>(month)) / 1) +
                         days(number(0, 2) - 1);
    // Local midnight as the lenient calendar resolves it: a midnight that a
    // summer-time jump skips reads at the offset before it, a repeated one
    // at the later.
    const auto zone = intl::localZone();
    const auto* rules = dynamic_cast<const icu::BasicTimeZone*>(zone.zone.get());
    if (!rules) return parseDateLenient(kPattern, text);
    const auto wall = static_cast<UDate>(time_point_cast<milliseconds>(day).time_since_epoch().count());
    std::int32_t raw = 0, dst = 0;
    UErrorCode status = U_ZERO_ERROR;
    rules->getOffsetFromLocal(wall, UCAL_TZ_LOCAL_FORMER, UCAL_TZ_LOCAL_LATTER, raw, dst, status);
    if (U_FAILURE(status)) return parseDateLenient(kPattern, text);
    return DateValue(milliseconds(static_cast<std::int64_t>(wall) - raw - dst));
}

std::optional<DateValue> parseDateLenient(std::string_view pattern, std::string_view text) {
    try {
        // Uses the default locale and drops the error index. Just invalid arguments become an
        // absent value; other exceptions pass through.
        return parseDate(pattern, text).value;
    } catch (const std::invalid_argument&) {
        return std::nullopt;
    }
}

}  // namespace platform
