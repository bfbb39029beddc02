/*
 * Follows one process-wide sink through its states: none installed, one that collects lines, one
 * that logs again, and none once more. Captured standard output shows where each line went.
 */
#include "platform/Log.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

TEST(Log, LinesGoToStandardOutputUnlessASinkIsInstalled) {
    testing::internal::CaptureStdout();
    platform::log::line("first");
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "first\n");

    std::vector<std::string> seen;
    platform::log::setSink([&](std::string_view line) { seen.emplace_back(line); });
    testing::internal::CaptureStdout();
    platform::log::line("second");
    platform::log::line("");
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
    EXPECT_EQ(seen, (std::vector<std::string>{"second", ""}));

    // A sink may itself log: no lock is held while it runs.
    platform::log::setSink([&](std::string_view line) {
        seen.emplace_back(line);
        // Only "outer" triggers the nested call, so the recursion ends after "inner".
        if (line == "outer") platform::log::line("inner");
    });
    platform::log::line("outer");
    EXPECT_EQ(seen.back(), "inner");

    // An empty function brings standard output back. It also drops the lambda, which refers to the
    // local seen.
    platform::log::setSink({});
    testing::internal::CaptureStdout();
    platform::log::line("third");
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "third\n");
}
