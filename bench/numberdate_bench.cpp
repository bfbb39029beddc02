// Number, date and message text through the library's calls, which find
// their formatters prepared for the thread, pattern, locale and zone. The
// floor is ICU's formatter of the same pattern made once, doing only the
// work. Prints the ratios at the end, side by side.
#include <benchmark/benchmark.h>

#include <unicode/calendar.h>
#include <unicode/decimfmt.h>
#include <unicode/msgfmt.h>
#include <unicode/smpdtfmt.h>

#include <memory>
#include <string>

#include "RatioReporter.hpp"
#include "digitalsignatures/util/DateUtils.hpp"
#include "digitalsignatures/util/MessageBundle.hpp"
#include "digitalsignatures/util/NumberUtils.hpp"

namespace {

using digitalsignatures::util::DateUtils;
using digitalsignatures::util::MessageBundle;
using digitalsignatures::util::NumberUtils;

// Milliseconds since the epoch: 18336 whole UTC days, then 57909 seconds (16:05:09) and 7
// milliseconds. The date patterns below stop at seconds, so the 7 does not show.
constexpr std::int64_t kWhen = 1584288309007;  // 15/03/2020 16:05:09 UTC

icu::UnicodeString u(const char* text) { return icu::UnicodeString::fromUTF8(text); }

// ICU reports failure through status and throws nothing, so a bad pattern becomes an exception
// here, before the caller starts timing. U_FAILURE is false for warnings, which therefore pass.
// The grouping and decimal symbols come from the default locale.
std::unique_ptr<icu::DecimalFormat> icuNumbers(const char* pattern) {
    UErrorCode status = U_ZERO_ERROR;
    auto format = std::make_unique<icu::DecimalFormat>(u(pattern), status);
    if (U_FAILURE(status)) throw std::runtime_error("DecimalFormat");
    return format;
}

// With no zone or locale argument the formatter takes the process defaults, so the text for one
// instant depends on the machine's zone.
std::unique_ptr<icu::SimpleDateFormat> icuDates(const char* pattern) {
    UErrorCode status = U_ZERO_ERROR;
    auto format = std::make_unique<icu::SimpleDateFormat>(u(pattern), status);
    if (U_FAILURE(status)) throw std::runtime_error("SimpleDateFormat");
    return format;
}

std::string utf8(const icu::UnicodeString& text) {
    std::string out;
    return text.toUTF8String(out);
}

void formatShortDouble(benchmark::State& state) {
    for (auto _ : state) benchmark::DoNotOptimize(NumberUtils::format(1234.5));
}
BENCHMARK(formatShortDouble);

// Needs the exact binary expansion to round.
void formatRoundedDouble(benchmark::State& state) {
    // As written, 0.615 lies halfway between 0.61 and 0.62, but the stored double is not exactly
    // 0.615, and the side it falls on decides an exact rounding.
    for (auto _ : state) benchmark::DoNotOptimize(NumberUtils::format(0.615));
}
BENCHMARK(formatRoundedDouble);

// range(0): the value in thousandths (1234500 for 1234.5, 615 for 0.615).
void icuFormatDouble(benchmark::State& state) {
    const auto format = icuNumbers("###,##0.00");
    // 615 and 1000 are exact doubles and the division rounds correctly, so the quotient is the
    // same double as the literal 0.615 used above.
    const double value = static_cast<double>(state.range(0)) / 1000;
    for (auto _ : state) {
        // format appends to out, so each pass needs an empty string; a shared one would grow with
        // the iterations.
        icu::UnicodeString out;
        benchmark::DoNotOptimize(utf8(format->format(value, out)));
    }
}
// Each Arg becomes part of the benchmark's name, as in icuFormatDouble/615, and main asks for the
// results by those names.
BENCHMARK(icuFormatDouble)->Arg(1234500)->Arg(615);

void formatLong(benchmark::State& state) {
    for (auto _ : state) benchmark::DoNotOptimize(NumberUtils::format(std::int64_t{123456789}));
}
BENCHMARK(formatLong);

void icuFormatLong(benchmark::State& state) {
    const auto format = icuNumbers("###,##0");
    for (auto _ : state) {
        icu::UnicodeString out;
        // The cast selects ICU's 64-bit overload; the bare literal is an int and would take the
        // 32-bit one.
        benchmark::DoNotOptimize(utf8(format->format(static_cast<int64_t>(123456789), out)));
    }
}
BENCHMARK(icuFormatLong);

void parseNumber(benchmark::State& state) {
    for (auto _ : state) benchmark::DoNotOptimize(NumberUtils::parse("1,234.56", "###,##0.00"));
}
BENCHMARK(parseNumber);

void icuParseNumber(benchmark::State& state) {
    // The text read below means 1234.56 only if the default locale groups with a comma and has a
    // decimal point.
    const auto format = icuNumbers("###,##0.00");
    for (auto _ : state) {
        icu::Formattable out;
        // ICU calls do nothing once status holds a failure, so it is reset in each pass. getDouble
        // also converts a result that was stored as an integer.
        UErrorCode status = U_ZERO_ERROR;
        format->parse(u("1,234.56"), out, status);
        benchmark::DoNotOptimize(out.getDouble(status));
    }
}
BENCHMARK(icuParseNumber);

void formatDate(benchmark::State& state) {
    const platform::DateValue d{std::chrono::milliseconds(kWhen)};
    for (auto _ : state) benchmark::DoNotOptimize(DateUtils::format(d, "dd/MM/yyyy HH:mm:ss"));
}
BENCHMARK(formatDate);

void icuFormatDate(benchmark::State& state) {
    const auto format = icuDates("dd/MM/yyyy HH:mm:ss");
    for (auto _ : state) {
        icu::UnicodeString out;
        benchmark::DoNotOptimize(utf8(format->format(static_cast<UDate>(kWhen), out)));
    }
}
BENCHMARK(icuFormatDate);

void parseDate(benchmark::State& state) {
    for (auto _ : state) benchmark::DoNotOptimize(DateUtils::parse("15/03/2020 13:05:09", "dd/MM/yyyy HH:mm:ss"));
}
BENCHMARK(parseDate);

void icuParseDate(benchmark::State& state) {
    const auto format = icuDates("dd/MM/yyyy HH:mm:ss");
    for (auto _ : state) {
        UErrorCode status = U_ZERO_ERROR;
        benchmark::DoNotOptimize(format->parse(u("15/03/2020 13:05:09"), status));
    }
}
BENCHMARK(icuParseDate);

void diffDays(benchmark::State& state) {
    const platform::DateValue a{std::chrono::milliseconds(0)}, b{std::chrono::milliseconds(kWhen)};
    for (auto _ : state) benchmark::DoNotOptimize(DateUtils::diffDays(a, b));
}
BENCHMARK(diffDays);

// The local day numbers of both instants from one ICU calendar.
void icuDiffDays(benchmark::State& state) {
    UErrorCode status = U_ZERO_ERROR;
    // The calendar uses the default zone, so day numbers change at local midnight. In UTC the two
    // are 2440588 and 2458924, a difference of 18336; three hours behind UTC the epoch still falls
    // on the previous day, 2440587, and the result is 18337.
    std::unique_ptr<icu::Calendar> calendar(icu::Calendar::createInstance(status));
    for (auto _ : state) {
        calendar->setTime(0, status);
        const auto first = calendar->get(UCAL_JULIAN_DAY, status);
        calendar->setTime(static_cast<UDate>(kWhen), status);
        benchmark::DoNotOptimize(calendar->get(UCAL_JULIAN_DAY, status) - first);
    }
}
BENCHMARK(icuDiffDays);

// Arguments 0 and 1 are plain text, 2 must be a number and 3 a date; both benchmarks pass them in
// this order.
constexpr const char* kMessage = "Certificado {0} de {1} vence em {2,number,integer} dias, em {3,date,dd/MM/yyyy}";

void formatMessage(benchmark::State& state) {
    const digitalsignatures::util::MessageArgument::Date when{std::chrono::milliseconds(kWhen)};
    for (auto _ : state) benchmark::DoNotOptimize(MessageBundle::format(kMessage, {"a", "b", 30, when}));
}
BENCHMARK(formatMessage);

void icuFormatMessage(benchmark::State& state) {
    UErrorCode status = U_ZERO_ERROR;
    const icu::MessageFormat format(u(kMessage), status);
    if (U_FAILURE(status)) throw std::runtime_error("MessageFormat");
    for (auto _ : state) {
        // Built in each pass, as the argument list of the library's call is. kIsDate marks the
        // double as a date; without it the value would be a plain number. ICU gets only a pointer,
        // so the count passed to format must match this array.
        const icu::Formattable arguments[] = {icu::UnicodeString(u"a"), icu::UnicodeString(u"b"), int32_t{30},
                                              icu::Formattable(static_cast<UDate>(kWhen), icu::Formattable::kIsDate)};
        icu::UnicodeString out;
        icu::FieldPosition position;
        format.format(arguments, 4, out, position, status);
        benchmark::DoNotOptimize(utf8(out));
    }
}
BENCHMARK(icuFormatMessage);

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    const char* floor = " / ICU's formatter made once";
    reporter.printRatio("formatShortDouble", "icuFormatDouble/1234500", std::string("format of 1234.5") + floor);
    reporter.printRatio("formatRoundedDouble", "icuFormatDouble/615", std::string("format of 0.615") + floor);
    reporter.printRatio("formatLong", "icuFormatLong", std::string("format of 123456789") + floor);
    reporter.printRatio("parseNumber", "icuParseNumber", std::string("number parse") + floor);
    reporter.printRatio("formatDate", "icuFormatDate", std::string("date format") + floor);
    reporter.printRatio("parseDate", "icuParseDate", std::string("date parse") + floor);
    reporter.printRatio("diffDays", "icuDiffDays", "day difference / two day numbers from one ICU calendar");
    reporter.printRatio("formatMessage", "icuFormatMessage", std::string("message format") + floor);
    benchmark::Shutdown();
    return 0;
}
