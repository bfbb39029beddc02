// The platform's default date text against the JDK's Date.toString().
#include <gtest/gtest.h>

#include <sstream>

#include "platform/DateText.hpp"
#include "support/IntlGuard.hpp"
#include "support/TestEnv.hpp"

namespace {

// Zones whose text Java and we write alike: abbreviations the English zone
// names carry, and zones with no abbreviation (the GMT offset form).
const char* const kZones[] = {"UTC", "GMT", "America/New_York", "America/Los_Angeles", "Pacific/Honolulu",
                              "Etc/GMT+3", "Etc/GMT-14"};
// Summer and winter, a leap day, an instant before 1970 and one with milliseconds.
const long long kInstants[] = {1526256000000LL, 1200000000000LL, 951782400123LL, -86400000LL * 365 * 20 + 1};

}  // namespace

TEST(DefaultDateText, WritesWhatJavaDateToStringWrites) {
    testenv::TempDir dir;
    std::string zones, instants;
    for (const char* z : kZones) zones += std::string("\"") + z + "\",";
    for (long long t : kInstants) instants += std::to_string(t) + "L,";
    testenv::writeFile(dir / "D.java",
                       "import java.util.*;\npublic class D { public static void main(String[] a) {\n"
                       "  for (String z : new String[]{" + zones + "}) { TimeZone.setDefault(TimeZone.getTimeZone(z));\n"
                       "    for (long t : new long[]{" + instants + "}) System.out.println(new Date(t)); } } }\n");
    const auto java = testenv::run("java '" + (dir / "D.java").string() + "' 2>&1");
    ASSERT_EQ(java.status, 0) << java.output;

    std::string ours;
    for (const char* z : kZones) {
        testenv::ZoneGuard zone(z);
        for (long long t : kInstants)
            ours += platform::defaultDateText(platform::DateValue(std::chrono::milliseconds(t))) + "\n";
    }
    EXPECT_EQ(ours, java.output);
}
