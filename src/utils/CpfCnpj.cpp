/*
 * Reduces text to its ASCII digits, pads them to the length of the current kind, and masks or
 * checks the result. One modulus-11 routine serves both validation and the static helpers that
 * produce check digits. The stored kind decides padding and mask, whereas isValid goes by the
 * number's length alone. Padding never shortens, so surplus digits stay and make the number
 * invalid.
 */
#include "utils/CpfCnpj.hpp"

#include <cstdint>
#include <iostream>
#include <stdexcept>

#include "digitalsignatures/util/NumberUtils.hpp"
#include "platform/CommandLine.hpp"
#include "platform/Regex.hpp"

namespace utils {

namespace {

constexpr std::size_t CPF_LENGTH = 11;
constexpr std::size_t CNPJ_LENGTH = 14;
constexpr std::size_t CPF_BASE_LENGTH = 9;
constexpr std::int64_t SAMPLE_CPF = 1234567890;

std::string digitsOf(std::string_view text) {
    std::string digits;
    for (char c : text)
        if (c >= '0' && c <= '9') digits += c;
    return digits;
}

// Sums digit × weight from the right, modulo 11 all along so that no length
// of input overflows.
char module11(std::string_view digits, bool cpfRule) {
    std::size_t sum = 0;
    std::size_t weight = 2;
    for (auto it = digits.rbegin(); it != digits.rend(); ++it) {
        sum = (sum + static_cast<std::size_t>(*it - '0') * (weight % 11)) % 11;
        if (++weight > 9 && !cpfRule) weight = 2;
    }
    // The sum is 0 to 10, so dv is 1 to 11, and both 10 and 11 become '0'. For 123456789 under the
    // CPF rule the weighted sum is 210, which leaves 1, so dv is 10 and the digit '0'.
    const std::size_t dv = 11 - sum;
    return dv >= 10 ? '0' : static_cast<char>('0' + dv);
}

std::string padLeft(std::string digits, std::size_t width) {
    if (digits.size() < width) digits.insert(0, width - digits.size(), '0');
    return digits;
}

}  // namespace

CpfCnpj::CpfCnpj(std::optional<std::string_view> text) {
    // isPJ_ is still false here, so the padding goes to 11 digits; the kind can be read from the
    // length only afterwards. Text with 12 or 13 digits keeps its length and counts as a person's.
    setCpfCnpj(text);
    isPJ_ = cpfCnpj_ && cpfCnpj_->size() == CNPJ_LENGTH;
}

// The kind must be set before setCpfCnpj runs, because the padding width depends on it.
CpfCnpj::CpfCnpj(std::optional<std::string_view> text, bool isPJ) : isPJ_(isPJ) { setCpfCnpj(text); }

void CpfCnpj::setCpfCnpj(std::optional<std::string_view> text) {
    if (!text) {
        cpfCnpj_.reset();
        return;
    }
    cpfCnpj_ = padLeft(digitsOf(*text), isPJ_ ? CNPJ_LENGTH : CPF_LENGTH);
}

std::optional<std::string> CpfCnpj::getCpfCnpj() const {
    if (!cpfCnpj_) return std::nullopt;
    static const platform::Regex person("([0-9]{3})([0-9]{3})([0-9]{3})([0-9]{2})");
    static const platform::Regex company("([0-9]{2})([0-9]{3})([0-9]{3})([0-9]{4})([0-9]{2})");
    return isPJ_ ? company.replaceAll(*cpfCnpj_, "$1\\.$2\\.$3/$4-$5")
                 : person.replaceAll(*cpfCnpj_, "$1\\.$2\\.$3-$4");
}

bool CpfCnpj::isValid() const {
    if (!cpfCnpj_) throw std::logic_error("CpfCnpj: no number");
    const std::string_view number = *cpfCnpj_;
    const std::size_t length = number.size();
    // Besides rejecting other lengths, this keeps the length - 2 below from wrapping around.
    if (length != CPF_LENGTH && length != CNPJ_LENGTH) return false;
    const bool cpfRule = length != CNPJ_LENGTH;
    // The second digit is checked over the given first one.
    return module11(number.substr(0, length - 2), cpfRule) == number[length - 2] &&
           module11(number.substr(0, length - 1), cpfRule) == number[length - 1];
}

char CpfCnpj::getModule11Dv(std::string_view number, bool cpfRule) { return module11(digitsOf(number), cpfRule); }

std::optional<std::string> CpfCnpj::completeDv(std::optional<std::string_view> base) {
    if (!base) return std::nullopt;
    std::string digits = digitsOf(*base);
    // Fixed before any digit is appended, since the length no longer matches the base afterwards.
    // The second call also covers the first check digit: 123456789 gains '0', then '9', giving
    // 12345678909.
    const bool cpfRule = digits.size() == CPF_BASE_LENGTH;
    digits += module11(digits, cpfRule);
    digits += module11(digits, cpfRule);
    return digits;
}

// Absent text gives no value, but text without digits gives "0".
std::optional<std::string> CpfCnpj::extractDv(std::optional<std::string_view> number) {
    if (!number) return std::nullopt;
    const std::string digits = digitsOf(*number);
    return std::string(1, module11(digits, digits.size() == CPF_BASE_LENGTH));
}

int CpfCnpj::main(int argc, char** argv) {
    return platform::runConsoleProgram("CpfCnpj", "CpfCnpj", [&] {
        const platform::CommandLine settings(argc, argv, {});
        const std::string text = digitalsignatures::util::NumberUtils::format(SAMPLE_CPF, "00000000000");
        const CpfCnpj cpf(text);
        // The optionals are dereferenced unchecked because the number was built from text that is
        // present.
        std::cout << "cpf numero = " << *cpf.getNumber() << '\n';
        std::cout << "cpf formatado = " << *cpf.getCpfCnpj() << std::endl;
        return platform::EXIT_DONE;
    });
}

}  // namespace utils
