/*
 * Each guard saves ICU's process-wide default in its initializer, replaces it in the constructor
 * body and restores it in the destructor, so nested guards of one kind must end in reverse order,
 * as scoped locals do.
 */
#pragma once
// Pins ICU's default time zone or locale for one test and puts the previous
// one back.
#include <memory>

#include <unicode/locid.h>
#include <unicode/timezone.h>

namespace testenv {

class ZoneGuard {
public:
    explicit ZoneGuard(const char* id) : saved_(icu::TimeZone::createDefault()) {
        icu::TimeZone::adoptDefault(icu::TimeZone::createTimeZone(id));
    }
    // adoptDefault takes ownership of the zone, hence release; otherwise it would be deleted
    // twice.
    ~ZoneGuard() { icu::TimeZone::adoptDefault(saved_.release()); }
    ZoneGuard(const ZoneGuard&) = delete;
    ZoneGuard& operator=(const ZoneGuard&) = delete;

private:
    std::unique_ptr<icu::TimeZone> saved_;
};

class LocaleGuard {
public:
    explicit LocaleGuard(const char* name) : saved_(icu::Locale::getDefault()) { set(icu::Locale(name)); }
    ~LocaleGuard() { set(saved_); }
    LocaleGuard(const LocaleGuard&) = delete;
    LocaleGuard& operator=(const LocaleGuard&) = delete;

private:
    static void set(const icu::Locale& locale) {
        UErrorCode status = U_ZERO_ERROR;
        icu::Locale::setDefault(locale, status);
    }
    icu::Locale saved_;
};

}  // namespace testenv
