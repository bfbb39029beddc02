/*
 * Checks that picking the greatest or least of optional values passes over absent ones, gives an
 * absent result when no value is present, and keeps the first of equal values.
 */
#include "digitalsignatures/util/ComparatorUtils.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using digitalsignatures::util::ComparatorUtils;

TEST(ComparatorUtils, SkipsAbsentValues) {
    EXPECT_EQ(ComparatorUtils::max<int>({3, std::nullopt, 7, 5}), 7);
    // The ordering of std::optional itself puts an absent value below any present one, so a plain
    // comparison would answer nullopt here instead of 3.
    EXPECT_EQ(ComparatorUtils::min<int>({3, std::nullopt, 7, 5}), 3);
    EXPECT_EQ(ComparatorUtils::max<int>({std::nullopt, std::nullopt}), std::nullopt);
    EXPECT_EQ(ComparatorUtils::min<int>({}), std::nullopt);
    std::vector<std::optional<int>> values{std::nullopt, -1};
    EXPECT_EQ(ComparatorUtils::max(std::span<const std::optional<int>>(values)), -1);
}

TEST(ComparatorUtils, TextsAndTies) {
    // Texts order by more than one step apart; the greatest still wins.
    EXPECT_EQ(ComparatorUtils::max<std::string>({"b", "z", "a"}), "z");
    EXPECT_EQ(ComparatorUtils::min<std::string>({"b", "z", "a"}), "a");

    // Among equal values the first one stays the winner.
    struct Tagged {
        int key;
        int tag;
        bool operator<(const Tagged& other) const { return key < other.key; }
    };
    // operator< ignores the tag, so the tag shows which of the two entries with key 2 was kept.
    EXPECT_EQ(ComparatorUtils::max<Tagged>({Tagged{1, 0}, Tagged{2, 1}, Tagged{2, 2}})->tag, 1);
    EXPECT_EQ(ComparatorUtils::min<Tagged>({Tagged{1, 0}, Tagged{1, 1}})->tag, 0);
}

}  // namespace
