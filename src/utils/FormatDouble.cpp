/*
 * Both conversions leave digits and rounding to NumberUtils and add only the special case before
 * it or the stripping after it.
 */
#include "utils/FormatDouble.hpp"

#include <algorithm>
#include <stdexcept>

#include "digitalsignatures/util/NumberUtils.hpp"

namespace utils {

using digitalsignatures::util::NumberUtils;

std::string FormatDouble::formatDecimal(double value, std::string_view pattern) {
    if (value == 0.0) return "0.00";
    return NumberUtils::format(value, pattern);
}

std::string FormatDouble::formatDoubleToString(std::optional<double> value) {
    if (!value) throw std::invalid_argument("formatDoubleToString: no value");
    std::string text = NumberUtils::format(*value, "00000000000.00");
    // With "." as the decimal symbol, 1234.5 is first "00000001234.50" and ends as
    // "0000000123450".
    text.erase(std::remove(text.begin(), text.end(), '.'), text.end());
    return text;
}

}  // namespace utils
