/*
 * Turns date patterns into text and back on top of ICU. Both directions first split the pattern
 * with compile(). Formatting then builds an ICU pattern from the elements and writes some fields
 * itself as quoted text, while reading walks the elements over the text itself, without ICU's date
 * parser. The reader records calendar writes as it goes and applies them at the end, which lets it
 * repeat that last step with another century. Text enters and leaves as UTF-8 but is matched in
 * UTF-16, so a failure position is converted on the way out.
 */
#include "platform/DateText.hpp"

#include <algorithm>
#include <cstdio>
#include <cstdint>
#include <memory>
#include <stdexcept>
#include <variant>
#include <vector>

#include <unicode/calendar.h>
#include <unicode/dtfmtsym.h>
#include <unicode/gregocal.h>
#include <unicode/locid.h>
#include <unicode/smpdtfmt.h>
#include <unicode/timezone.h>
#include <unicode/tzfmt.h>
#include <unicode/tznames.h>
#include <unicode/uchar.h>
#include <unicode/unistr.h>

#include "platform/Intl.hpp"

namespace platform {

namespace {

// Letters with a meaning in UTS #35 date patterns (ICU's set).
constexpr std::string_view kPatternLetters = "GyYuUrQqMLwWdDFgEecabBhHkKmsSAzZOvVXx";

// One piece of a compiled pattern, either a run of one letter or literal text: "yyyy-MM" becomes y
// with count 4, the literal "-" and M with count 2. Neighbouring literal characters are merged, so
// two literals never stand side by side.
struct Element {
    char letter = 0;     // 0 for literal text
    int count = 0;       // how often the letter repeats
    std::string literal;  // UTF-8, quotes resolved
};

// Splits a pattern into fields and literal text; '' is a quote, text inside
// quotes is literal.
std::vector<Element> compile(std::string_view pattern) {
    std::vector<Element> elements;
    auto literal = [&](std::string_view text) {
        // Opens a new literal at the start or after a field and otherwise extends the last one.
        // The bytes of a multi-byte UTF-8 character arrive one at a time and come together again
        // here.
        if (elements.empty() || elements.back().letter != 0) elements.emplace_back();
        elements.back().literal.append(text);
    };
    bool quoted = false;
    for (std::size_t i = 0; i < pattern.size();) {
        char c = pattern[i];
        if (c == '\'') {
            // The doubled quote is tested before the toggle, so it gives one quote both inside and
            // outside a quoted section: "h 'o''clock'" yields the field h and the literal "
            // o'clock".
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
            // Unquoted ASCII letters must be known fields, while digits, punctuation and non-ASCII
            // bytes stand for themselves without quotes.
            if (kPatternLetters.find(c) == std::string_view::npos) {
                throw std::invalid_argument("Illegal pattern character '" + std::string(1, c) + "'");
            }
            std::size_t end = pattern.find_first_not_of(c, i);
            if (end == std::string_view::npos) end = pattern.size();
            elements.push_back(Element{c, static_cast<int>(end - i), {}});
            i = end;
        }
    }
    if (quoted) throw std::invalid_argument("Unterminated quote in pattern \"" + std::string(pattern) + "\"");
    return elements;
}

// The default is looked up on each call, so a changed ICU default takes effect from the next call
// on.
icu::Locale localeFor(std::string_view tag) { return tag.empty() ? icu::Locale::getDefault() : intl::localeOf(tag); }

// Always the Gregorian calendar, whatever the locale's own one is; lenient,
// in the default zone as it is now.
std::unique_ptr<icu::Calendar> localCalendar(const icu::Locale& locale) {
    UErrorCode status = U_ZERO_ERROR;
    // The calendar adopts the zone object and deletes it; it must not be owned anywhere else.
    auto calendar = std::make_unique<icu::GregorianCalendar>(icu::TimeZone::createDefault(), locale, status);
    intl::check(status, "GregorianCalendar");
    calendar->setLenient(true);
    return calendar;
}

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

class Reader {
public:
    // Keeps a reference to the elements, so they must outlive the reader. One reader serves one
    // text, since the recorded writes and the century state are not reset between reads.
    Reader(const std::vector<Element>& elements, std::string_view utf8, const icu::Locale& locale)
        : elements_(elements), text_(intl::fromUtf8(utf8)), locale_(locale), calendar_(localCalendar(locale)) {
        UErrorCode status = U_ZERO_ERROR;
        // Asks for Gregorian names by type, so that months and eras fit the calendar even in a
        // locale whose usual calendar is another, such as Thai.
        symbols_ = std::make_unique<icu::DateFormatSymbols>(locale, "gregorian", status);
        intl::check(status, "DateFormatSymbols");
    }

    // The value, or the UTF-16 index where reading failed.
    std::variant<UDate, std::int32_t> read() {
        std::int32_t position = 0;
        for (std::size_t i = 0; i < elements_.size(); ++i) {
            const Element& element = elements_[i];
            if (element.letter == 0) {
                icu::UnicodeString literal = intl::fromUtf8(element.literal);
                for (std::int32_t k = 0; k < literal.length(); ++k, ++position) {
                    // Literals must agree unit by unit, case included. The failure index is that
                    // of the first differing unit, or the end of a text that is too short.
                    if (position >= text_.length() || text_[position] != literal[k]) return position;
                }
                continue;
            }
            // Digits abutting the next numeric field are shared by letter count.
            bool obeyCount = i + 1 < elements_.size() && elements_[i + 1].letter != 0;
            // With "ddMMyyyy" on "31022000", dd stops after "31" and MM after "02" because a field
            // follows each, while yyyy is last and takes all the digits left. Without the limit,
            // dd would swallow the whole number.
            std::int32_t next = field(element, position, obeyCount);
            if (next < 0) return error_;
            position = next;
        }
        // Nothing was consumed, as with an empty pattern. This counts as a failure at index 0;
        // otherwise the untouched calendar would pass for 1 January 1970.
        if (position == 0) return std::int32_t{0};
        UErrorCode status = U_ZERO_ERROR;
        UDate date = establish(status);
        if (U_FAILURE(status)) return position;
        // The window begins at an instant, not on 1 January, so its first year is split between
        // two centuries. If it starts in mid-June 1945, "45" is first tried as 1945; a date in
        // March falls before the start and is moved to 2045, one in August stays.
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
        // Clearing first drops what an earlier pass computed and leaves unnamed fields at their
        // 1970 defaults. The writes are then replayed in pattern order, which matters because ICU
        // lets the most recently set fields win when they conflict, such as day of year against
        // month and day.
        calendar_->clear();
        if (zone_) calendar_->setTimeZone(*zone_);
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

    // Tries the forms from the most definite to the most general: a signed offset, the letter Z,
    // GMT or UTC with or without an offset, and last any zone name ICU knows. field() has already
    // made sure that a character exists at this position.
    std::int32_t zone(const Element& element, std::int32_t position) {
        UChar c = text_[position];
        std::int32_t minutes = 0;
        std::int32_t p = position;
        // Records a fixed offset and returns p, captured by reference, so p must already stand
        // behind the zone text. Setting the two offset fields makes ICU compute the instant from
        // them and not from the calendar's zone.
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
        // "GMT+2" gives 120 minutes and plain "UTC" gives 0. A sign after the prefix commits to an
        // offset: if no valid one follows, reading fails behind the sign.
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
        UErrorCode status = U_ZERO_ERROR;
        std::unique_ptr<icu::TimeZoneFormat> format(icu::TimeZoneFormat::createInstance(locale_, status));
        intl::check(status, "TimeZoneFormat");
        icu::ParsePosition where(position);
        UTimeZoneFormatTimeType type = UTZFMT_TIME_TYPE_UNKNOWN;
        // The option lets ICU try its other styles too, so short names and zone IDs are read as
        // well, whatever zone letter the pattern has. The type reports whether the name itself
        // said standard or daylight time, as "PST" and "PDT" do; in that case the offset is fixed
        // by the name and not by the date.
        std::unique_ptr<icu::TimeZone> parsed(
            format->parse(UTZFMT_STYLE_SPECIFIC_LONG, text_, where, UTZFMT_PARSE_OPTION_ALL_STYLES, &type));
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
    void centuryStartYear() {
        // Computed once, when the first two-digit year turns up, so that both the year and the
        // exact instant come from a single reading of the clock. Zero marks them as not yet
        // computed.
        if (centuryStartYear_ != 0) return;
        auto calendar = localCalendar(locale_);
        UErrorCode status = U_ZERO_ERROR;
        calendar->setTime(icu::Calendar::getNow(), status);
        calendar->add(UCAL_YEAR, -80, status);
        centuryStart_ = calendar->getTime(status);
        centuryStartYear_ = calendar->get(UCAL_YEAR, status);
        // One check at the end is enough, since ICU calls do nothing once the status holds a
        // failure.
        intl::check(status, "Calendar");
    }

    const std::vector<Element>& elements_;
    icu::UnicodeString text_;
    icu::Locale locale_;
    std::unique_ptr<icu::Calendar> calendar_;
    std::unique_ptr<icu::DateFormatSymbols> symbols_;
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

}  // namespace

std::string formatDate(std::string_view pattern, DateValue when, std::string_view localeTag) {
    const auto elements = compile(pattern);
    const auto millis = when.time_since_epoch().count();
    const icu::Locale locale = localeFor(localeTag);
    auto padded = [](std::int64_t value, int count) {
        std::string digits = std::to_string(value);
        // Pads but never cuts: 7 under "SSS" gives "007", and 123 under "S" stays "123".
        if (digits.size() < static_cast<std::size_t>(count)) digits.insert(0, count - digits.size(), '0');
        return digits;
    };
    // Where a letter means something else to ICU, the field is written here;
    // where a longer run asks ICU for a form the classic formatter does not
    // have (narrow names, other zone styles), the run is shortened.
    std::string icuPattern, literal;
    for (const Element& e : elements) {
        if (e.letter == 0) {
            literal += e.literal;
            continue;
        }
        int count = e.count;
        switch (e.letter) {
        case 'S': {  // milliseconds as a number, not a fraction of a second
            std::int64_t milliOfSecond = millis % 1000;
            // The remainder is negative before 1970: one millisecond before the epoch, -1 becomes
            // 999.
            literal += padded(milliOfSecond < 0 ? milliOfSecond + 1000 : milliOfSecond, count);
            continue;
        }
        case 'u': {  // day of the week, Monday 1 to Sunday 7
            auto calendar = localCalendar(locale);
            UErrorCode status = U_ZERO_ERROR;
            calendar->setTime(static_cast<UDate>(millis), status);
            const std::int32_t day = calendar->get(UCAL_DAY_OF_WEEK, status);
            intl::check(status, "Calendar");
            // ICU numbers Sunday 1 and Monday 2, so Sunday gives (1 + 5) % 7 + 1 = 7 and Monday
            // gives 1.
            literal += padded((day + 5) % 7 + 1, count);
            continue;
        }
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
        // Pending literal text, including fields written above, goes out as one quoted run:
        // "s.SSS" at 123 ms becomes s'.123'. Quoting the parts separately would put two quoted
        // sections side by side, and ICU would read the quotes between them as a quote character.
        if (!literal.empty()) icuPattern += quote(literal);
        literal.clear();
        icuPattern.append(static_cast<std::size_t>(count), e.letter);
    }
    if (!literal.empty()) icuPattern += quote(literal);
    UErrorCode status = U_ZERO_ERROR;
    icu::SimpleDateFormat format(intl::fromUtf8(icuPattern), locale, status);
    intl::checkPattern(status, "SimpleDateFormat", pattern);
    // Replaces the calendar the format picked for the locale, which may not be Gregorian, and
    // hands over ownership, hence release().
    format.adoptCalendar(localCalendar(locale).release());
    icu::UnicodeString out;
    format.format(static_cast<UDate>(millis), out);
    return intl::toUtf8(out);
}

std::string formatDate(std::string_view pattern, DateValue when) { return formatDate(pattern, when, {}); }

std::string defaultDateText(DateValue when) {
    const auto millis = static_cast<UDate>(when.time_since_epoch().count());
    const std::unique_ptr<icu::TimeZone> zone(icu::TimeZone::createDefault());
    std::int32_t raw = 0, dst = 0;
    UErrorCode status = U_ZERO_ERROR;
    // The flag says that the time is UTC, not local. A non-zero dst means that daylight time
    // applied at that date, which picks the name below and counts in the offset.
    zone->getOffset(millis, false, raw, dst, status);
    intl::check(status, "TimeZone::getOffset");

    icu::UnicodeString id, canonical, name;
    zone->getID(id);
    UBool system = false;
    icu::TimeZone::getCanonicalID(id, canonical, system, status);
    if (U_FAILURE(status)) {
        // ICU files zone names under canonical IDs; an ID without one is looked up as it is. The
        // status must be reset, or the ICU calls that follow would do nothing.
        status = U_ZERO_ERROR;
        canonical = id;
    }
    const std::unique_ptr<icu::TimeZoneNames> names(icu::TimeZoneNames::createInstance(icu::Locale::getUS(), status));
    intl::check(status, "TimeZoneNames");
    // The zone's name as it is now, whatever the date: names do not follow a
    // zone's history back before the names were made.
    const auto now = static_cast<UDate>(
        std::chrono::time_point_cast<std::chrono::milliseconds>(std::chrono::system_clock::now()).time_since_epoch().count());
    names->getDisplayName(canonical, dst != 0 ? UTZNM_SHORT_DAYLIGHT : UTZNM_SHORT_STANDARD, now, name);
    std::string zoneText = intl::toUtf8(name);
    if (name.isBogus() || zoneText.empty()) {
        // The sign is split off before dividing into hours and minutes: an offset of -210 minutes
        // gives magnitude 210 and "GMT-03:30".
        const std::int32_t minutes = (raw + dst) / 60000;
        const std::int32_t magnitude = minutes < 0 ? -minutes : minutes;
        char buffer[16];
        std::snprintf(buffer, sizeof buffer, "GMT%c%02d:%02d", minutes < 0 ? '-' : '+', static_cast<int>(magnitude / 60),
                      static_cast<int>(magnitude % 60));
        zoneText = buffer;
    }
    // The zone stands before the year, so the date is formatted in two parts around it.
    return formatDate("EEE MMM dd HH:mm:ss", when, "en-US") + " " + zoneText + " " + formatDate("yyyy", when, "en-US");
}

DateParse parseDate(std::string_view pattern, std::string_view text, std::string_view localeTag) {
    const auto elements = compile(pattern);
    Reader reader(elements, text, localeFor(localeTag));
    auto outcome = reader.read();
    // The reader counts UTF-16 units while callers index UTF-8 bytes; the two differ as soon as
    // non-ASCII text comes before the failure.
    if (auto* failedAt = std::get_if<std::int32_t>(&outcome)) return DateParse{std::nullopt, intl::utf8Offset(text, *failedAt)};
    return DateParse{DateValue(std::chrono::milliseconds(static_cast<std::int64_t>(std::get<UDate>(outcome)))), 0};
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
