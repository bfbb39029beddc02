// Combinations against Python's itertools.combinations and math.comb.
#include "utils/CombinationGen.hpp"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "support/TestEnv.hpp"

using utils::CombinationGen;

namespace {

// Writes one combination per line with spaces between the indices, exactly as the Python snippet
// prints them, so the comparison covers the order of the combinations as well as their content.
std::string allCombinations(int n, int r) {
    CombinationGen gen(n, r);
    std::string out;
    while (gen.hasMore()) {
        std::string line;
        for (int i : gen.getNext()) line += (line.empty() ? "" : " ") + std::to_string(i);
        out += line + "\n";
    }
    return out;
}

std::string python(const std::string& program) {
    // The program sits inside double quotes on a shell line, so it may hold single quotes and
    // newlines but no double quotes or dollar signs.
    const auto result = testenv::run("/usr/bin/python3 -c \"" + program + "\"");
    EXPECT_EQ(result.status, 0) << result.output;
    return result.output;
}

TEST(CombinationGenInterop, AgreesWithItertools) {
    // Covers the extremes too: 5 choose 5 gives a single line, 7 choose 1 gives seven lines of one
    // index.
    for (const auto& [n, r] : std::vector<std::pair<int, int>>{{4, 2}, {6, 3}, {5, 5}, {7, 1}}) {
        SCOPED_TRACE(std::to_string(n) + " choose " + std::to_string(r));
        // The newline after the import is required, as Python accepts no for statement after a
        // semicolon.
        const std::string expected = python("import itertools\nfor c in itertools.combinations(range(" +
                                            std::to_string(n) + "), " + std::to_string(r) +
                                            "): print(' '.join(map(str, c)))");
        EXPECT_EQ(allCombinations(n, r), expected);
    }
}

TEST(CombinationGenInterop, CountsInFullPrecision) {
    const CombinationGen gen(100, 50);
    // The literal checks the value independently of Python; the added newline below matches the
    // one print writes.
    EXPECT_EQ(gen.getTotal().toDecimal(), "100891344545564193334812497256");
    EXPECT_EQ(gen.getTotal().toDecimal() + "\n", python("import math; print(math.comb(100, 50))"));
    EXPECT_EQ(CombinationGen::getFactorial(25).toDecimal() + "\n", python("import math; print(math.factorial(25))"));
}

}  // namespace
