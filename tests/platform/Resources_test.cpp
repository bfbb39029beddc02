/*
 * Looks resources up by name and by name prefix, and expects a name that is not there to come back
 * as an empty optional.
 */
#include "platform/Resources.hpp"

#include <gtest/gtest.h>

using platform::Resources;

TEST(Resources, FindsBuildGeneratedFileWithOrWithoutLeadingSlash) {
    auto text = Resources::text("version.properties");
    ASSERT_TRUE(text.has_value());
    EXPECT_NE(text->find("version=1.3.5"), std::string::npos);
    // Both optionals are compared whole, so the slash may change nothing.
    EXPECT_EQ(Resources::text("/version.properties"), text);
}

TEST(Resources, MissingNameIsAbsent) {
    EXPECT_FALSE(Resources::find("no/such/file").has_value());
    EXPECT_FALSE(Resources::bytes("").has_value());
}

TEST(Resources, ListsByPrefix) {
    auto names = Resources::list("version.");
    ASSERT_EQ(names.size(), 1u);
    EXPECT_EQ(names[0], "version.properties");
}
