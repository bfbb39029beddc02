/*
 * Checks that narrow returns a value unchanged when the target type can hold it and otherwise
 * throws an error naming the quantity, the value and the limit.
 */
#include "platform/Narrow.hpp"

#include <gtest/gtest.h>

#include <climits>
#include <cstdint>

using platform::narrow;
using platform::SizeOverflowError;

TEST(Narrow, PassesWhatFitsAndRefusesWhatDoesNot) {
    EXPECT_EQ(narrow<int>(std::size_t{INT_MAX}, "length"), INT_MAX);
    EXPECT_EQ(narrow<unsigned>(std::size_t{0}, "length"), 0u);
    EXPECT_EQ(narrow<long>(-5, "offset"), -5L);
    try {
        (void)narrow<int>(std::size_t{INT_MAX} + 1, "PEM text");
        ADD_FAILURE() << "an oversize length was cut";
    } catch (const SizeOverflowError& e) {
        EXPECT_STREQ(e.what(), "PEM text of 2147483648 exceeds the limit of 2147483647");
    }
    // With a 32-bit unsigned, a plain cast would turn 2^32 into 0, a plausible but wrong size.
    EXPECT_THROW((void)narrow<unsigned>(std::uint64_t{1} << 32, "data"), SizeOverflowError);
    EXPECT_THROW((void)narrow<unsigned>(-1, "data"), SizeOverflowError);  // no wrap to a large size either
    EXPECT_THROW((void)narrow<std::int32_t>(SIZE_MAX, "text"), platform::Exception);
}
