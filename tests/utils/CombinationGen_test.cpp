/*
 * Steps through combinations of indices and checks both the sequence and the count of those left.
 * getNext hands out a view of the generator's own indices, so an earlier result changes with the
 * next call and must be copied to be kept. The count starts at the total, drops by one per step
 * and returns to the total on reset.
 */
#include "utils/CombinationGen.hpp"

#include <gtest/gtest.h>

#include <stdexcept>
#include <utility>
#include <vector>

using utils::CombinationGen;

namespace {

TEST(CombinationGen, SteppingAndItsEnd) {
    CombinationGen gen(4, 2);
    EXPECT_EQ(gen.getNumLeft().toDecimal(), "6");
    const auto first = gen.getNext();
    EXPECT_EQ(std::vector<int>(first.begin(), first.end()), (std::vector<int>{0, 1}));
    const auto second = gen.getNext();
    EXPECT_EQ(second.data(), first.data());  // the same indices, changed in place
    // first was taken before the second call but now shows {0, 2}.
    EXPECT_EQ(first[1], 2);
    // Two of the six combinations are used, so four more steps end on {2, 3}.
    for (int i = 0; i < 4; ++i) gen.getNext();
    EXPECT_FALSE(gen.hasMore());
    EXPECT_EQ(gen.getNumLeft().signum(), 0);
    EXPECT_THROW(gen.getNext(), std::out_of_range);
    EXPECT_EQ(std::vector<int>(first.begin(), first.end()), (std::vector<int>{2, 3}));  // left as it was

    gen.reset();
    EXPECT_EQ(gen.getNumLeft().toDecimal(), "6");
    const auto again = gen.getNext();
    EXPECT_EQ(std::vector<int>(again.begin(), again.end()), (std::vector<int>{0, 1}));
}

TEST(CombinationGen, CountsPast64Bits) {
    CombinationGen gen(100, 50);
    const auto total = gen.getTotal();
    EXPECT_EQ(gen.getNumLeft(), total);
    gen.getNext();
    const auto second = gen.getNext();
    // The second combination is 0 to 48 followed by 50: only the last index has moved.
    EXPECT_EQ(second[48], 48);
    EXPECT_EQ(second[49], 50);
    EXPECT_EQ(gen.getNumLeft(), total - platform::BigInteger(2));
    EXPECT_TRUE(gen.hasMore());
    gen.reset();
    EXPECT_EQ(gen.getNumLeft(), total);
    EXPECT_EQ(gen.getNext()[49], 49);
}

TEST(CombinationGen, EdgeSizes) {
    CombinationGen all(3, 3);
    EXPECT_EQ(all.getTotal().toDecimal(), "1");
    const auto only = all.getNext();
    EXPECT_EQ(std::vector<int>(only.begin(), only.end()), (std::vector<int>{0, 1, 2}));
    EXPECT_FALSE(all.hasMore());
    EXPECT_THROW(all.getNext(), std::out_of_range);

    // Choosing nothing has exactly one result, the empty one, so the first call succeeds and the
    // second throws.
    CombinationGen none(5, 0);
    EXPECT_EQ(none.getTotal().toDecimal(), "1");
    EXPECT_TRUE(none.getNext().empty());
    EXPECT_THROW(none.getNext(), std::out_of_range);

    // {0, 0} is refused although r equals n, unlike {3, 3}. {-1, -2} has r below n, so comparing
    // the two would not catch it.
    for (const auto& [n, r] : std::vector<std::pair<int, int>>{{0, 0}, {2, 3}, {-1, -2}, {3, -1}})
        EXPECT_THROW(CombinationGen(n, r), std::invalid_argument) << n << " " << r;
    EXPECT_EQ(CombinationGen::getFactorial(0).toDecimal(), "1");
    EXPECT_EQ(CombinationGen::getFactorial(-3).toDecimal(), "1");
}

}  // namespace
