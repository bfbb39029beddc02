/*
 * A plain holder that moves its by-value arguments into place and hands out read-only references,
 * which last as long as the pair and see later setter calls.
 */
#pragma once
#include <utility>

namespace utils {

// Two values, left and right.
template <typename Left, typename Right>
class Pair {
public:
    Pair(Left leftHand, Right rightHand) : leftHand_(std::move(leftHand)), rightHand_(std::move(rightHand)) {}

    const Left& getLeftHand() const { return leftHand_; }
    const Right& getRightHand() const { return rightHand_; }
    void setLeftHand(Left value) { leftHand_ = std::move(value); }
    void setRightHand(Right value) { rightHand_ = std::move(value); }

private:
    Left leftHand_;
    Right rightHand_;
};

}  // namespace utils
