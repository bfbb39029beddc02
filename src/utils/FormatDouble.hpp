#pragma once
// Numbers as text under decimal patterns, in the default locale's symbols,
// rounding half to even.
#include <optional>
#include <string>
#include <string_view>

namespace utils {

class FormatDouble {
public:
    FormatDouble() = delete;

    // Zero of either sign is "0.00" whatever the pattern; any other value
    // is formatted with the pattern ("0" a digit, "#" an optional one, "."
    // the decimal and "," the grouping separator). A malformed pattern is an
    // invalid argument.
    static std::string formatDecimal(double value, std::string_view pattern);
    // The amount field of 11 integer and 2 fraction digits: the value under
    // "00000000000.00" with every "." taken out. An absent value is an
    // invalid argument.
    static std::string formatDoubleToString(std::optional<double> value);
};

}  // namespace utils
