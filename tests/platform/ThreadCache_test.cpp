#include "platform/ThreadCache.hpp"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>

TEST(ThreadCache, KeysByTheirPartsAndKeepsNothingAFailedMakeLeaves) {
    platform::ThreadCache<std::string> cache(2);
    int made = 0;
    auto make = [&](std::string value) {
        return [&made, value] {
            ++made;
            return value;
        };
    };
    EXPECT_EQ(*cache.get({"ab", "c"}, make("ab|c")), "ab|c");
    EXPECT_EQ(*cache.get({"a", "bc"}, make("a|bc")), "a|bc");  // the same bytes, other parts
    EXPECT_EQ(*cache.get({"ab", "c"}, make("again")), "ab|c");
    EXPECT_EQ(made, 2);

    EXPECT_THROW(cache.get({"bad"}, [&]() -> std::string { throw std::invalid_argument("malformed"); }),
                 std::invalid_argument);
    EXPECT_EQ(*cache.get({"bad"}, make("made now")), "made now");

    // A value held stays whole when the full cache drops it, and make may
    // look in the same cache.
    const auto held = cache.get({"held"}, make("held"));
    for (int i = 0; i < 4; ++i) {
        const std::string key = "k" + std::to_string(i);
        EXPECT_EQ(*cache.get({key}, [&] { return *cache.get({key, "inner"}, make("inner")) + "+"; }), "inner+");
    }
    EXPECT_EQ(*held, "held");
}
