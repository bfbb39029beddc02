#pragma once
// Arbitrary-precision decimal: an unscaled integer and a scale, the value
// being unscaled × 10^-scale. Equality compares both parts (1.0 != 1.00).
#include <cstdint>
#include <string>
#include <string_view>

#include "platform/BigInteger.hpp"

namespace platform {

class BigDecimal {
public:
    BigDecimal() = default;  // zero, scale 0
    BigDecimal(BigInteger unscaled, std::int32_t scale) : unscaled_(std::move(unscaled)), scale_(scale) {}

    // An optional sign, digits with an optional fraction ("1.", ".5") and an
    // optional exponent ("1.5E-3"); no blanks. Other text throws
    // NumberFormatError.
    static BigDecimal parse(std::string_view text);

    const BigInteger& unscaledValue() const noexcept { return unscaled_; }
    std::int32_t scale() const noexcept { return scale_; }

    // All digits, no exponent ("0.0015", "1500").
    std::string toPlainString() const;
    // Digits with a decimal exponent ("15E-4"), exact and compact; the form
    // decimal-number readers such as ICU's take.
    std::string toScientificString() const;

    friend bool operator==(const BigDecimal& a, const BigDecimal& b) = default;

private:
    BigInteger unscaled_;
    std::int32_t scale_ = 0;
};

}  // namespace platform
