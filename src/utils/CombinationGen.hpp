#pragma once
// Every r-element combination of the indices 0 … n−1, in lexicographic
// order, counted in arbitrary precision (C(100, 50) has 30 digits).
#include <cstdint>
#include <span>
#include <vector>

#include "platform/BigInteger.hpp"

namespace utils {

class CombinationGen {
public:
    // n ≥ 1 and 0 ≤ r ≤ n, else an invalid argument without a message.
    CombinationGen(std::int32_t n, std::int32_t r);

    // k! (1 for any k ≤ 1).
    static platform::BigInteger getFactorial(std::int32_t k);

    // Back to before the first combination.
    void reset();
    bool hasMore() const;
    // The next combination. The view is over the generator's own indices:
    // the next call changes them in place. Past the last combination it
    // throws std::out_of_range and changes nothing.
    std::span<const std::int32_t> getNext();

    platform::BigInteger getNumLeft() const;
    const platform::BigInteger& getTotal() const { return total_; }

private:
    bool first() const;
    void countOne();

    std::vector<std::int32_t> a_;
    std::int32_t n_;
    std::int32_t r_;
    platform::BigInteger total_;
    // Counts below 2^63 are kept in a machine word, so stepping costs no
    // big-number work; the big numbers serve larger totals.
    bool small_ = false;
    std::int64_t smallTotal_ = 0;
    std::int64_t smallLeft_ = 0;
    platform::BigInteger numLeft_;
};

}  // namespace utils
