/*
 * Draws random text by looking up the pattern's alphabet in the enum table and asking the
 * platform's random source for the wanted number of characters from it.
 */
#include "digitalsignatures/util/RandomGenerator.hpp"

#include "platform/Random.hpp"

namespace digitalsignatures::util {

namespace {

// The composite alphabets must stay the joins of the rows they name.
using namespace detail;
// Sizes are compared first, so a.size() cannot lie past the end of whole, where substr would
// throw.
constexpr bool joins(std::string_view whole, std::string_view a, std::string_view b) {
    return whole.size() == a.size() + b.size() && whole.substr(0, a.size()) == a && whole.substr(a.size()) == b;
}
static_assert(joins(kLetter, kUpper, kLower));
static_assert(joins(kLetterOrDigit, kLetter, kDigits));
static_assert(joins(kLowerOrDigit, kLower, kDigits));
static_assert(joins(kUpperOrDigit, kUpper, kDigits));

}  // namespace

std::string_view RandomGenerator::getPattern(RandomPattern pattern) { return platform::enums::row(pattern).pattern; }

std::string RandomGenerator::generate() const {
    // Must precede the cast: a length of -1 would turn into a huge std::size_t.
    if (length_ <= 0) return {};
    return platform::random::text(static_cast<std::size_t>(length_), getPattern(pattern_));
}

}  // namespace digitalsignatures::util
