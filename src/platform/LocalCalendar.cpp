/*
 * Wraps ICU's Gregorian calendar, checking field numbers and turning ICU failures into exceptions.
 * Each thread keeps prototypes by zone and locale; a LocalCalendar clones one and then sets its
 * own time, after which a change of the defaults no longer affects it. localDates skips the clone
 * and works on the prototype itself. A prototype therefore holds whatever time was last set, and
 * its users must set theirs before reading.
 */
#include "platform/LocalCalendar.hpp"

#include <unicode/gregocal.h>
#include <unicode/locid.h>
#include <unicode/timezone.h>

#include "platform/Intl.hpp"
#include "platform/ThreadCache.hpp"

namespace platform {

namespace {

// The thread's calendar of the default zone and locale, as made fresh.
// Always Gregorian, whatever calendar the locale would pick.
icu::Calendar& prototype() {
    thread_local ThreadCache<std::unique_ptr<icu::Calendar>> cache(16);
    // The last one answers again while zone and locale stay (ICU keeps one
    // default locale object per locale).
    thread_local struct {
        const icu::Locale* locale = nullptr;
        std::uint32_t zone = 0;
        // Shared ownership keeps the calendar behind the returned reference alive until a later
        // call replaces it, whatever the cache drops.
        std::shared_ptr<std::unique_ptr<icu::Calendar>> calendar;
    } last;
    const intl::LocalZone zone = intl::localZone();
    const icu::Locale& locale = icu::Locale::getDefault();
    if (last.calendar && last.locale == &locale && last.zone == zone.key) return **last.calendar;
    // The key's raw bytes serve as text; the view carries its length, so zero bytes among them do
    // no harm.
    const std::string_view zoneKey(reinterpret_cast<const char*>(&zone.key), sizeof zone.key);
    last.calendar = cache.get({locale.getName(), zoneKey},
                              [&] {
                                  UErrorCode status = U_ZERO_ERROR;
                                  auto made = std::make_unique<icu::GregorianCalendar>(*zone.zone, locale, status);
                                  intl::check(status, "GregorianCalendar");
                                  made->setLenient(true);
                                  return std::unique_ptr<icu::Calendar>(std::move(made));
                              });
    // Set only once the calendar exists: if making it throws, `last` still describes the earlier
    // calendar.
    last.locale = &locale;
    last.zone = zone.key;
    return **last.calendar;
}

std::unique_ptr<icu::Calendar> newCalendar() {
    std::unique_ptr<icu::Calendar> calendar(prototype().clone());
    if (!calendar) throw std::bad_alloc();
    return calendar;
}

UCalendarDateFields asField(std::int32_t field) {
    // ICU uses the field as an array index, so a number outside its range must not get through.
    if (field < 0 || field >= UCAL_FIELD_COUNT) {
        throw std::invalid_argument("Unknown calendar field " + std::to_string(field));
    }
    return static_cast<UCalendarDateFields>(field);
}

}  // namespace

LocalCalendar::LocalCalendar(DateValue when) : calendar_(newCalendar()) { setTime(when); }

LocalCalendar::LocalCalendar(const LocalCalendar& other) : calendar_(other.calendar_->clone()) {
    if (!calendar_) throw std::bad_alloc();
}

LocalCalendar& LocalCalendar::operator=(const LocalCalendar& other) {
    if (this != &other) {
        // Cloned before the old calendar is let go, so a failed copy leaves this object unchanged.
        std::unique_ptr<icu::Calendar> copy(other.calendar_->clone());
        if (!copy) throw std::bad_alloc();
        calendar_ = std::move(copy);
    }
    return *this;
}

// Defaulted here because the header only declares icu::Calendar, and deleting it needs the full
// type. A moved-from object holds no calendar and may only be assigned to or destroyed.
LocalCalendar::LocalCalendar(LocalCalendar&&) noexcept = default;
LocalCalendar& LocalCalendar::operator=(LocalCalendar&&) noexcept = default;
LocalCalendar::~LocalCalendar() = default;

LocalCalendar LocalCalendar::now() {
    return LocalCalendar(std::chrono::time_point_cast<std::chrono::milliseconds>(std::chrono::system_clock::now()));
}

DateValue LocalCalendar::time() const {
    UErrorCode status = U_ZERO_ERROR;
    // ICU works out the time from pending field writes here, so this const read can change the
    // calendar and can fail on values set earlier.
    UDate millis = calendar_->getTime(status);
    intl::check(status, "Calendar::getTime");
    return DateValue(std::chrono::milliseconds(static_cast<std::int64_t>(millis)));
}

void LocalCalendar::setTime(DateValue when) {
    UErrorCode status = U_ZERO_ERROR;
    calendar_->setTime(static_cast<UDate>(when.time_since_epoch().count()), status);
    intl::check(status, "Calendar::setTime");
}

std::int32_t LocalCalendar::get(std::int32_t field) const {
    UErrorCode status = U_ZERO_ERROR;
    std::int32_t value = calendar_->get(asField(field), status);
    intl::check(status, "Calendar::get");
    return value;
}

// ICU's set reports no status. Day of month 32 set in January is accepted and later reads as 1
// February.
void LocalCalendar::set(std::int32_t field, std::int32_t value) { calendar_->set(asField(field), value); }

void LocalCalendar::add(std::int32_t field, std::int32_t amount) {
    UErrorCode status = U_ZERO_ERROR;
    // One month added to 31 January 2024 gives 29 February; a negative amount moves back.
    calendar_->add(asField(field), amount, status);
    intl::check(status, "Calendar::add");
}

// Counts local midnights, not elapsed time: 23:59 and 00:01 the next day differ by 1.
std::int64_t LocalCalendar::localDay() const { return get(UCAL_JULIAN_DAY); }

std::array<LocalDate, 2> localDates(DateValue first, DateValue second) {
    // The prototype serves: every read sets its time first.
    icu::Calendar& calendar = prototype();
    // ICU calls do nothing once the status holds a failure, so the first error survives both reads
    // and one check at the end is enough.
    UErrorCode status = U_ZERO_ERROR;
    auto read = [&](DateValue when) {
        calendar.setTime(static_cast<UDate>(when.time_since_epoch().count()), status);
        // The extended year runs on through the eras (1 BC is 0, 2 BC is -1), so years can be
        // subtracted directly.
        return LocalDate{calendar.get(UCAL_JULIAN_DAY, status), calendar.get(UCAL_EXTENDED_YEAR, status),
                         calendar.get(UCAL_MONTH, status), calendar.get(UCAL_HOUR_OF_DAY, status)};
    };
    // Both reads share one calendar, so each copies its fields out before the next sets another
    // time.
    const std::array<LocalDate, 2> dates{read(first), read(second)};
    intl::check(status, "Calendar");
    return dates;
}

}  // namespace platform
