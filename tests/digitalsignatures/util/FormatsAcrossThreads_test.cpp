// Formatters are prepared per thread: threads writing and reading dates in
// locales and patterns of their own, numbers and messages under patterns of
// their own, all at once, each get the answers a lone thread gets.
#include <gtest/gtest.h>

#include <array>
#include <atomic>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "digitalsignatures/util/DateUtils.hpp"
#include "digitalsignatures/util/MessageBundle.hpp"
#include "digitalsignatures/util/NumberUtils.hpp"
#include "support/IntlGuard.hpp"

namespace {

using digitalsignatures::util::DateUtils;
using digitalsignatures::util::MessageArgument;
using digitalsignatures::util::MessageBundle;
using digitalsignatures::util::NumberUtils;

// One thread's share of the work. Each pair of patterns is used in turn, by even and odd rounds,
// so a thread keeps switching between formatters.
struct Work {
    const char* locale;
    std::array<const char*, 2> datePatterns;
    std::array<const char*, 2> numberPatterns;
    const char* message;
};

// Each row has its own locale and patterns, so a formatter leaking from one thread to another
// would change the text. The bytes \xC2\xA4 are the currency sign in UTF-8.
const Work kWork[] = {
    {"pt-BR", {"dd 'de' MMMM 'de' yyyy HH:mm", "EEEE, d MMM yy"}, {"#,##0.00", "0.###E0"}, "{0} de {1,number,#.##}"},
    {"en-US", {"EEE, MMM d, yyyy h:mm a", "yyyy-MM-dd'T'HH:mm:ss.SSSXXX"}, {"#,##0.###", "0.00%"}, "{1,number,integer} at {2,time}"},
    {"de-DE", {"EEEE, d. MMMM yyyy", "dd.MM.yy HH:mm:ss"}, {"00000.0", "#,##0;(#,##0)"}, "{2,date,long} / {1}"},
    {"fr-FR", {"d MMMM yyyy 'à' HH'h'mm", "u dd/MM/yyyy"}, {"0.0000", "\xC2\xA4#,##0.00"}, "{0}: {1,number,currency}"},
    {"ja-JP", {"yyyy/MM/dd HH:mm", "MMMM d, y G"}, {"#,##,##0.##", "##0.##E0"}, "{1,choice,0#zero|1#one|1<{1,number}}"},
    {"es-ES", {"d 'de' MMMM 'de' yyyy", "hh:mm:ss a z"}, {"#,##0.00 \xC2\xA4", "0.0"}, "{2,date,dd/MM/yyyy HH:mm}"},
    {"it-IT", {"EEE d MMM yyyy", "HH:mm:ss.SSS"}, {"#", "0.000E00"}, "{1,number,percent} {0}"},
    {"en-GB", {"dd/MM/yyyy", "d MMM yyyy, HH:mm"}, {"#,##0.0#", "0.00;-0.00"}, "{0} {1} {2}"},
};

// With two patterns per kind, each is used in 100 of the 200 rounds.
constexpr int kRounds = 200;

// Packs all results of a round into one string, so that a single comparison covers formatting,
// parsing and messages. The result depends only on the arguments and on the process-wide zone and
// locale.
std::string answer(const Work& work, int round) {
    // Each round moves on by a day and 123 ms. The LL suffix is needed: at round 199 the offset is
    // 17193624477, beyond 32 bits.
    const auto when = platform::DateValue(std::chrono::milliseconds(1583265905123LL + round * 86400123LL));
    const double number = 1234.5678 * (round + 1) / 7;
    const auto& datePattern = work.datePatterns[round % 2];
    const auto& numberPattern = work.numberPatterns[round % 2];
    const std::string date = *DateUtils::format(when, datePattern, work.locale);
    // Need not equal the original instant, since a pattern such as dd/MM/yyyy drops the time. It
    // is only compared with the same round's answer from a lone thread.
    const auto back = DateUtils::parse(date, datePattern, work.locale);
    const std::string numberText = NumberUtils::format(number, numberPattern);
    const auto read = NumberUtils::parse(numberText, numberPattern);
    // The parsed number may be a double or a 64-bit integer. Both are printed as double so that
    // std::get is never asked for the alternative that is not held.
    return date + "|" + std::to_string(back->time_since_epoch().count()) + "|" + numberText + "|" +
           std::to_string(std::holds_alternative<double>(*read) ? std::get<double>(*read)
                                                                : static_cast<double>(std::get<std::int64_t>(*read))) +
           "|" + MessageBundle::format(work.message, {"x", number, MessageArgument::Date(when)});
}

}  // namespace

TEST(FormatsAcrossThreads, EachThreadGetsItsOwnAnswers) {
    // Both guards stand before the first answer and outlive the joins, so the expected and the
    // threaded answers are made under one zone and one locale.
    const testenv::ZoneGuard zone("America/Sao_Paulo");
    const testenv::LocaleGuard locale("pt_BR");
    constexpr std::size_t kThreads = std::size(kWork);
    std::vector<std::vector<std::string>> expected(kThreads);
    // Finished before a thread starts. From then on the table is only read, so the threads share
    // it without a lock.
    for (std::size_t t = 0; t < kThreads; ++t) {
        for (int round = 0; round < kRounds; ++round) expected[t].push_back(answer(kWork[t], round));
    }
    std::atomic<int> mismatches{0};
    // Holds the threads back until all of them exist, otherwise the first could be done before the
    // last begins and little would overlap.
    std::atomic<bool> go{false};
    std::vector<std::thread> threads;
    for (std::size_t t = 0; t < kThreads; ++t) {
        // The index is captured by value because the loop goes on changing its own; the rest is
        // captured by reference and outlives the threads, which are joined below.
        threads.emplace_back([&, t] {
            while (!go) std::this_thread::yield();
            for (int round = 0; round < kRounds; ++round) {
                if (answer(kWork[t], round) != expected[t][static_cast<std::size_t>(round)]) ++mismatches;
            }
        });
    }
    go = true;
    // The count is final only after the last join.
    for (auto& thread : threads) thread.join();
    EXPECT_EQ(mismatches, 0);
}
