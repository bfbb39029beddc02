/*
 * Loads a hand-made argument array into the static property store, then reads, defaults and
 * removes entries in it.
 */
#include "platform/SystemProperties.hpp"

#include <gtest/gtest.h>

using platform::SystemProperties;

TEST(SystemProperties, TakesOnlyDashDArguments) {
    // The first equals sign after the name splits the argument: -Da=b=c stores b=c under a.
    const char* argv[] = {"prog", "-Dtalvor-dir=/x/y", "chrome-extension://abc/", "-Dflag", "-D=v", "-Da=b=c"};
    SystemProperties::loadArguments(6, argv);
    EXPECT_EQ(SystemProperties::get("talvor-dir"), "/x/y");
    EXPECT_EQ(SystemProperties::get("flag"), "");
    EXPECT_EQ(SystemProperties::get("a"), "b=c");
    EXPECT_FALSE(SystemProperties::get("chrome-extension://abc/").has_value());
    EXPECT_FALSE(SystemProperties::get("").has_value());
    SystemProperties::remove("a");
    EXPECT_EQ(SystemProperties::get("a", "none"), "none");
}
