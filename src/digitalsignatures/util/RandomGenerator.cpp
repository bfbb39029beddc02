#include "digitalsignatures/util/RandomGenerator.hpp"

#include <atomic>
#include <chrono>
#include <random>

namespace digitalsignatures::util {

namespace {

// The composite alphabets must stay the joins of the rows they name.
using namespace detail;
constexpr bool joins(std::string_view whole, std::string_view a, std::string_view b) {
    return whole.size() == a.size() + b.size() && whole.substr(0, a.size()) == a && whole.substr(a.size()) == b;
}
static_assert(joins(kLetter, kUpper, kLower));
static_assert(joins(kLetterOrDigit, kLetter, kDigits));
static_assert(joins(kLowerOrDigit, kLower, kDigits));
static_assert(joins(kUpperOrDigit, kUpper, kDigits));

std::uint64_t freshSeed() {
    static std::atomic<std::uint64_t> counter{0x9E3779B97F4A7C15ull};
    auto tick = static_cast<std::uint64_t>(std::chrono::high_resolution_clock::now().time_since_epoch().count());
    // splitmix64 of clock and counter, so calls in the same tick still differ.
    std::uint64_t z = tick + counter.fetch_add(0x9E3779B97F4A7C15ull, std::memory_order_relaxed);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return z ^ (z >> 31);
}

}  // namespace

std::string_view RandomGenerator::getPattern(RandomPattern pattern) { return platform::enums::row(pattern).pattern; }

std::string RandomGenerator::generate() const {
    std::string out;
    if (length_ <= 0) return out;
    const std::string_view alphabet = getPattern(pattern_);
    std::mt19937_64 engine(freshSeed());
    std::uniform_int_distribution<std::size_t> pick(0, alphabet.size() - 1);
    out.reserve(static_cast<std::size_t>(length_));
    for (std::int32_t i = 0; i < length_; ++i) out.push_back(alphabet[pick(engine)]);
    return out;
}

}  // namespace digitalsignatures::util
