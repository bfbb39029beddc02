#pragma once
// A Brazilian taxpayer number: a person's CPF (9 digits and 2 check digits)
// or a company's CNPJ (12 digits and 2 check digits), kept as its ASCII
// digits, zero-padded on the left to 11 or 14 digits.
#include <optional>
#include <string>
#include <string_view>

namespace utils {

class CpfCnpj {
public:
    CpfCnpj() = default;
    // Padded as a CPF; a company number when that leaves 14 digits.
    explicit CpfCnpj(std::optional<std::string_view> text);
    // Padded by the kind given.
    CpfCnpj(std::optional<std::string_view> text, bool isPJ);

    // The number under its kind's mask (ddd.ddd.ddd-dd or dd.ddd.ddd/dddd-dd,
    // at every whole run of digits the mask fits); absent without a number.
    std::optional<std::string> getCpfCnpj() const;
    const std::optional<std::string>& getNumber() const { return cpfCnpj_; }
    bool isPJ() const { return isPJ_; }
    // The last two digits are the number's check digits. Only 11 digits (a
    // CPF) or 14 (a CNPJ) can be valid; all-equal digits pass. Without a
    // number it throws std::logic_error.
    bool isValid() const;

    // Keeps the ASCII digits and pads them by the current kind; an absent
    // text leaves no number. The kind is not changed.
    void setCpfCnpj(std::optional<std::string_view> text);
    // Does not re-pad a number already stored.
    void setIsPJ(bool isPJ) { isPJ_ = isPJ; }

    // One modulus-11 check digit over the digits of `number`: the CPF rule's
    // weights keep growing, the CNPJ rule's go back to 2 after 9. '0' for a
    // text without digits.
    static char getModule11Dv(std::string_view number, bool cpfRule);
    // The base's digits with both check digits; the CPF rule for exactly 9
    // digits, the CNPJ rule otherwise.
    static std::optional<std::string> completeDv(std::optional<std::string_view> base);
    // The one check digit over all of the number's digits, by the same
    // choice of rule.
    static std::optional<std::string> extractDv(std::optional<std::string_view> number);

    // Console entry: prints a sample CPF and its masked form.
    static int main(int argc, char** argv);

private:
    std::optional<std::string> cpfCnpj_;
    bool isPJ_ = false;
};

}  // namespace utils
