/*
 * Checks that a Secret keeps its bytes, its length and its terminating NUL while it grows, shrinks
 * and is wiped, and that a move empties the source.
 */
#include "platform/Secret.hpp"

#include <gtest/gtest.h>

#include <cstring>

namespace {

using platform::Secret;

TEST(Secret, GrowsKeepingItsBytesAndStaysTerminated) {
    Secret s;
    EXPECT_TRUE(s.empty());
    EXPECT_STREQ(s.c_str(), "");
    std::string expected;
    for (int i = 0; i < 1000; ++i) {  // many reallocations
        const auto byte = static_cast<std::uint8_t>('a' + i % 26);
        s.push_back(byte);
        expected += static_cast<char>(byte);
    }
    EXPECT_EQ(s.view(), expected);
    // The two lengths agree only because no byte pushed is zero and a NUL follows the last one.
    EXPECT_EQ(std::strlen(s.c_str()), expected.size());

    s.resize(3);
    EXPECT_STREQ(s.c_str(), "abc");
    // Growing again must show zeros at positions 3 and 4, not the d and e that stood there before
    // the cut.
    s.resize(5);
    EXPECT_EQ(s.view(), std::string_view("abc\0\0", 5));
    s.append(std::vector<std::uint8_t>{'x', 'y'});
    EXPECT_EQ(s.size(), 7u);
    s.wipe();
    EXPECT_TRUE(s.empty());
    EXPECT_STREQ(s.c_str(), "");
}

TEST(Secret, TakesBuffersOverAndMovesLeaveNothingBehind) {
    std::vector<std::uint8_t> der{1, 2, 3};
    Secret taken(std::move(der));
    // A plain copy would have left the three bytes in der as well.
    EXPECT_TRUE(der.empty());
    EXPECT_EQ(std::vector<std::uint8_t>(taken.bytes().begin(), taken.bytes().end()), (std::vector<std::uint8_t>{1, 2, 3}));

    Secret moved(std::move(taken));
    EXPECT_TRUE(taken.empty());
    EXPECT_EQ(moved.size(), 3u);
    Secret assigned("other");
    assigned = std::move(moved);
    EXPECT_EQ(assigned.size(), 3u);
    EXPECT_TRUE(moved.empty());

    Secret zeros = Secret::zeros(4);
    EXPECT_EQ(zeros.view(), std::string_view("\0\0\0\0", 4));
    EXPECT_EQ(Secret("pin").view(), "pin");
}

}  // namespace
