/*
 * Checks how CPF and CNPJ numbers are stripped to digits, padded, masked and validated. Padding
 * happens when a number is set and depends on the kind at that moment; changing the kind later
 * leaves the digits alone. The static helpers ignore the object's kind and go by digit count or an
 * explicit flag. An absent number passes through the getters as an empty optional but makes
 * validation throw.
 */
#include "utils/CpfCnpj.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <stdexcept>
#include <string>

using utils::CpfCnpj;

namespace {

// One number with the results expected from it; name only labels a failure.
struct Built {
    const char* name;
    CpfCnpj number;
    const char* digits;
    bool isPJ;
    const char* masked;
    bool valid;
};

// Missing digits are filled with zeros on the left, to 11 for a person and 14 for a company: "12"
// becomes "00000000012". Surplus digits are kept and follow the mask's last sign, as in
// "122.233.300-0181". Repeated digits such as all ones count as valid, and so do the eleven zeros
// that "abc" turns into.
TEST(CpfCnpj, NormalisesMasksAndChecks) {
    const Built cases[] = {
        {"cpf", CpfCnpj("123.456.789-09"), "12345678909", false, "123.456.789-09", true},
        {"cnpj", CpfCnpj("11.222.333/0001-81"), "11222333000181", true, "11.222.333/0001-81", true},
        // 13 digits are no company: the person mask covers the first 11.
        {"13 digits", CpfCnpj("1222333000181"), "1222333000181", false, "122.233.300-0181", false},
        {"13 digits as a company", CpfCnpj("1222333000181", true), "01222333000181", true, "01.222.333/0001-81", false},
        {"no digits", CpfCnpj("abc"), "00000000000", false, "000.000.000-00", true},
        {"wrong check digits", CpfCnpj("123.456.789-00"), "12345678900", false, "123.456.789-00", false},
        {"all ones", CpfCnpj("111.111.111-11"), "11111111111", false, "111.111.111-11", true},
        {"short", CpfCnpj("12"), "00000000012", false, "000.000.000-12", false},
        // Longer than a CNPJ: kept whole, never valid.
        {"15 digits", CpfCnpj("112223330001810", true), "112223330001810", true, "11.222.333/0001-810", false},
        {"a CPF padded as a company", CpfCnpj("123.456.789-09", true), "00012345678909", true, "00.012.345/6789-09",
         false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.number.getNumber(), c.digits);
        EXPECT_EQ(c.number.isPJ(), c.isPJ);
        EXPECT_EQ(c.number.getCpfCnpj(), c.masked);
        EXPECT_EQ(c.number.isValid(), c.valid);
    }
}

TEST(CpfCnpj, KindChangesDoNotRepad) {
    CpfCnpj n("123.456.789-09");
    n.setIsPJ(true);
    EXPECT_EQ(n.getNumber(), "12345678909");
    EXPECT_EQ(n.getCpfCnpj(), "12345678909");  // shorter than the company mask
    // The kind set above still holds, so these nine digits get five zeros in front to make 14.
    n.setCpfCnpj("12.345.678/9");
    EXPECT_EQ(n.getNumber(), "00000123456789");
    EXPECT_TRUE(n.isPJ());
}

TEST(CpfCnpj, NoNumber) {
    CpfCnpj none;
    EXPECT_FALSE(none.getNumber());
    EXPECT_FALSE(none.getCpfCnpj());
    EXPECT_THROW((void)none.isValid(), std::logic_error);
    CpfCnpj cleared("123.456.789-09");
    cleared.setCpfCnpj(std::nullopt);
    EXPECT_FALSE(cleared.getNumber());
    EXPECT_THROW((void)cleared.isValid(), std::logic_error);
    EXPECT_FALSE(CpfCnpj(std::nullopt).isPJ());
}

TEST(CpfCnpj, CheckDigits) {
    // Nine digits select the CPF rule and twelve the CNPJ rule, counted after the punctuation is
    // removed. The result is plain digits.
    EXPECT_EQ(CpfCnpj::completeDv("123456789"), "12345678909");
    EXPECT_EQ(CpfCnpj::completeDv("123.456.789"), "12345678909");
    EXPECT_EQ(CpfCnpj::completeDv("11.222.333/0001"), "11222333000181");
    EXPECT_EQ(CpfCnpj::completeDv(std::nullopt), std::nullopt);
    // The weighted sum is 210, which leaves 1 modulo 11; 11 - 1 = 10 is no single digit and
    // becomes 0.
    EXPECT_EQ(CpfCnpj::extractDv("123456789"), "0");
    // The rule follows the digit count only: a whole CPF is read by the CNPJ rule.
    EXPECT_EQ(CpfCnpj::extractDv("12345678909"), std::string(1, CpfCnpj::getModule11Dv("12345678909", false)));
    EXPECT_EQ(CpfCnpj::extractDv(std::nullopt), std::nullopt);
    // Without any digit the sum is 0 and the answer is '0', not an error.
    EXPECT_EQ(CpfCnpj::getModule11Dv("abc", true), '0');
    EXPECT_EQ(CpfCnpj::getModule11Dv("", false), '0');
    EXPECT_EQ(CpfCnpj::getModule11Dv("123.456.789", true), '0');
    EXPECT_EQ(CpfCnpj::getModule11Dv("1234567890", true), '9');
    // The sum is 102, remainder 3, so the digit is 11 - 3 = 8. The next line appends that 8 to
    // obtain the second check digit, 1.
    EXPECT_EQ(CpfCnpj::getModule11Dv("112223330001", false), '8');
    EXPECT_EQ(CpfCnpj::getModule11Dv("1122233300018", false), '1');
}

TEST(CpfCnpj, LongInputsDoNotOverflow) {
    // Weights past any int under the CPF rule: the sum is kept modulo 11.
    const std::string digits(5'000'000, '9');
    // The full sum would be about 1.1e14, past 32 bits. Its remainder is 4, and 11 - 4 = 7.
    EXPECT_EQ(CpfCnpj::getModule11Dv(digits, true), '7');
}

}  // namespace
