// Check digits against python-stdnum's CPF and CNPJ validators.
#include "utils/CpfCnpj.hpp"

#include <gtest/gtest.h>

#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "support/TestEnv.hpp"

using utils::CpfCnpj;

namespace {

// Builds text rather than a number so that leading zeros survive and the length is exactly n.
std::string randomDigits(std::mt19937& rng, std::size_t n) {
    std::uniform_int_distribution<int> digit(0, 9);
    std::string out;
    for (std::size_t i = 0; i < n; ++i) out += static_cast<char>('0' + digit(rng));
    return out;
}

// front() needs a non-empty string; callers pass 9 or 12 digits.
bool allEqual(const std::string& s) { return s.find_first_not_of(s.front()) == std::string::npos; }

// One "cpf|cnpj number" per line in, "True" or "False" per line out.
std::vector<bool> stdnumValid(const std::vector<std::pair<std::string, std::string>>& numbers) {
    // Must outlive the run below, since the script and its input are inside it.
    testenv::TempDir dir;
    std::string input;
    for (const auto& [kind, number] : numbers) input += kind + " " + number + "\n";
    testenv::writeFile(dir / "numbers.txt", input);
    testenv::writeFile(dir / "check.py",
                       "import sys\n"
                       "from stdnum.br import cpf, cnpj\n"
                       "for line in open(sys.argv[1]):\n"
                       "    kind, number = line.split()\n"
                       "    print((cpf if kind == 'cpf' else cnpj).is_valid(number))\n");
    // The system interpreter has stdnum; the one on PATH may not.
    const auto result = testenv::run("/usr/bin/python3 " + (dir / "check.py").string() + " " +
                                     (dir / "numbers.txt").string());
    EXPECT_EQ(result.status, 0) << result.output;
    std::vector<bool> out;
    std::istringstream lines(result.output);
    // Any line other than "True" counts as false, an error message included, so the caller also
    // compares the number of answers.
    for (std::string line; std::getline(lines, line);) out.push_back(line == "True");
    return out;
}

TEST(CpfCnpjInterop, AgreesWithStdnumOnRandomNumbers) {
    // The fixed seed repeats the same numbers on each run, so a failure can be reproduced.
    std::mt19937 rng(20240527);
    std::vector<std::pair<std::string, std::string>> numbers;
    for (int i = 0; i < 300; ++i) {
        // Even rounds build a person's number from 9 digits, odd rounds a company's from 12.
        const bool company = i % 2 == 1;
        const std::string base = randomDigits(rng, company ? 12 : 9);
        if (allEqual(base)) continue;  // stdnum refuses those, we accept them
        // completeDv picks its rule from the digit count alone, which is why the base must have
        // exactly 9 or 12 digits.
        const std::string complete = *CpfCnpj::completeDv(base);
        numbers.emplace_back(company ? "cnpj" : "cpf", complete);
        // The same number with a wrong last check digit.
        std::string wrong = complete;
        // The shift 1 + i % 9 lies between 1 and 9, so the digit always changes: in round 8 a
        // final 7 becomes (7 + 9) % 10 = 6.
        wrong.back() = static_cast<char>('0' + (wrong.back() - '0' + 1 + i % 9) % 10);
        numbers.emplace_back(company ? "cnpj" : "cpf", wrong);
        // And random check digits, mostly wrong.
        numbers.emplace_back(company ? "cnpj" : "cpf", base + randomDigits(rng, 2));
    }
    // One batch for up to 900 numbers starts the interpreter once instead of once per number.
    const auto expected = stdnumValid(numbers);
    // Has to stop the test, because the loop indexes both lists with the same i.
    ASSERT_EQ(expected.size(), numbers.size());
    for (std::size_t i = 0; i < numbers.size(); ++i) {
        const auto& [kind, number] = numbers[i];
        SCOPED_TRACE(kind + " " + number);
        const CpfCnpj parsed(number, kind == "cnpj");
        EXPECT_EQ(parsed.isValid(), expected[i]);
    }
}

}  // namespace
