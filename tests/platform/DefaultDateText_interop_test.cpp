// The platform's default date text against the JDK's Date.toString().
#include <gtest/gtest.h>

#include <span>
#include <sstream>

#include "platform/DateText.hpp"
#include "support/IntlGuard.hpp"
#include "support/TestEnv.hpp"

namespace {

// The Brazilian zones (Sao Paulo with its old summer time), zones whose
// names the JDK and ICU's English names spell otherwise (CEST, IST), zones
// with no name (the GMT offset form), a custom offset and an unknown zone
// (GMT to the JDK).
const char* const kZones[] = {"UTC", "GMT", "America/Sao_Paulo", "America/Manaus", "America/Noronha",
                              "America/Recife", "Brazil/East", "Europe/Berlin", "Asia/Kolkata", "America/New_York",
                              "Pacific/Honolulu", "America/Punta_Arenas", "Etc/GMT+3", "Etc/GMT-14", "GMT-03:30",
                              "No/Such_Zone"};
// Summer and winter (Sao Paulo's summer time of 2018 and 2008), a leap day,
// an instant before 1970 and one with milliseconds.
const long long kInstants[] = {1526256000000LL, 1543665600000LL, 1200000000000LL, 951782400123LL,
                               -86400000LL * 365 * 20 + 1};
// The years 1 and 999 (unpadded), where zones with history keep the local
// mean time of their own data, in zones without it.
const char* const kFixedZones[] = {"UTC", "GMT-03:30"};
const long long kEarlyInstants[] = {-62135769600000LL, -30610224000000LL};

struct Batch {
    std::span<const char* const> zones;
    std::span<const long long> instants;
};
const Batch kBatches[] = {{kZones, kInstants}, {kFixedZones, kEarlyInstants}};

}  // namespace

TEST(DefaultDateText, WritesWhatJavaDateToStringWrites) {
    testenv::TempDir dir;
    std::string runs;
    for (const Batch& run : kBatches) {
        std::string zones, instants;
        for (const char* z : run.zones) zones += std::string("\"") + z + "\",";
        for (long long t : run.instants) instants += std::to_string(t) + "L,";
        runs += "  for (String z : new String[]{" + zones + "}) { TimeZone.setDefault(TimeZone.getTimeZone(z));\n"
                "    for (long t : new long[]{" + instants + "}) System.out.println(new Date(t)); }\n";
    }
    testenv::writeFile(dir / "D.java", "import java.util.*;\npublic class D { public static void main(String[] a) {\n" +
                                           runs + "} }\n");
    const auto java = testenv::run("java '" + (dir / "D.java").string() + "' 2>&1");
    ASSERT_EQ(java.status, 0) << java.output;

    std::string ours;
    for (const Batch& run : kBatches) {
        for (const char* z : run.zones) {
            testenv::ZoneGuard zone(z);
            for (long long t : run.instants)
                ours += platform::defaultDateText(platform::DateValue(std::chrono::milliseconds(t))) + "\n";
        }
    }
    EXPECT_EQ(ours, java.output);
}

// The checked-in table of zone names is what its script makes of this JDK
// (the first line names the JDK that made it).
TEST(DefaultDateText, ZoneNameTableIsTheJdksOwn) {
    const auto made = testenv::run("java '" + (testenv::sourceDir() / "scripts" / "JavaZoneNames.java").string() + "'");
    ASSERT_EQ(made.status, 0) << made.output;
    const std::string table = testenv::readFile(testenv::sourceDir() / "src" / "platform" / "JavaZoneNames.inc");
    const auto body = [](const std::string& text) { return text.substr(text.find('\n') + 1); };
    EXPECT_EQ(body(made.output), body(table)) << "run: java scripts/JavaZoneNames.java > src/platform/JavaZoneNames.inc";
}
