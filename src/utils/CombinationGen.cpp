/*
 * Steps an index array through the combinations in place while a count of those left runs down
 * beside it. A count above zero means there are more, and a count equal to the total tells getNext
 * to return the starting indices unchanged. The constructor chooses the machine-word or big-number
 * count once, and the counting methods branch on that choice.
 */
#include "utils/CombinationGen.hpp"

#include <charconv>
#include <cstdint>
#include <limits>
#include <stdexcept>
#include <string>

namespace utils {

namespace {

const platform::BigInteger& one() {
    static const platform::BigInteger value(1);
    return value;
}

}  // namespace

CombinationGen::CombinationGen(std::int32_t n, std::int32_t r) : n_(n), r_(r) {
    if (n < r || n < 1 || r < 0) throw std::invalid_argument("");
    a_.resize(static_cast<std::size_t>(r));
    // For n = 5 and r = 3 this is 120 / (6 × 2) = 10; r = 0 gives 1, the empty combination.
    total_ = getFactorial(n) / (getFactorial(r) * getFactorial(n - r));
    if (total_ <= platform::BigInteger(std::numeric_limits<std::int64_t>::max())) {
        const std::string digits = total_.toDecimal();
        std::from_chars(digits.data(), digits.data() + digits.size(), smallTotal_);
        small_ = true;
    }
    reset();
}

platform::BigInteger CombinationGen::getFactorial(std::int32_t k) {
    platform::BigInteger product(1);
    for (std::int32_t i = k; i > 1; --i) product = product * platform::BigInteger(i);
    return product;
}

void CombinationGen::reset() {
    for (std::int32_t i = 0; i < r_; ++i) a_[static_cast<std::size_t>(i)] = i;
    if (small_)
        smallLeft_ = smallTotal_;
    else
        numLeft_ = total_;
}

bool CombinationGen::hasMore() const { return small_ ? smallLeft_ > 0 : numLeft_.signum() > 0; }

platform::BigInteger CombinationGen::getNumLeft() const { return small_ ? platform::BigInteger(smallLeft_) : numLeft_; }

bool CombinationGen::first() const { return small_ ? smallLeft_ == smallTotal_ : numLeft_ == total_; }

void CombinationGen::countOne() {
    if (small_)
        --smallLeft_;
    else
        numLeft_ -= one();
}

std::span<const std::int32_t> CombinationGen::getNext() {
    if (!hasMore()) throw std::out_of_range("CombinationGen: no combination left");
    // With n = 5 and r = 3, {0, 3, 4} has its last two indices at their limits, so the first moves
    // to 1 and the rest follow: {1, 2, 3}. r = 0 never enters here, as its one combination is the
    // first.
    if (!first()) {
        // The rightmost index still below its last value n − r + i moves on;
        // the ones after it follow it closely. One is left, so one exists.
        std::size_t i = static_cast<std::size_t>(r_ - 1);
        while (a_[i] == n_ - r_ + static_cast<std::int32_t>(i)) --i;
        ++a_[i];
        for (std::size_t j = i + 1; j < a_.size(); ++j) a_[j] = a_[i] + static_cast<std::int32_t>(j - i);
    }
    countOne();
    return a_;
}

}  // namespace utils
