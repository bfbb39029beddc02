#pragma once
// Arbitrary-precision integer over OpenSSL's BIGNUM, the same numbers that
// serial numbers use.
#include <compare>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "platform/OpenSsl.hpp"

namespace platform {

class BigInteger {
public:
    BigInteger();  // zero
    explicit BigInteger(std::int64_t value);
    BigInteger(const BigInteger& other);
    BigInteger& operator=(const BigInteger& other);
    BigInteger(BigInteger&&) noexcept = default;
    BigInteger& operator=(BigInteger&&) noexcept = default;
    ~BigInteger() = default;

    // An optional '+' or '-' and decimal digits, nothing else; any other text
    // throws NumberFormatException.
    static BigInteger parse(std::string_view text);

    std::string toString() const;  // decimal, '-' for negatives
    // The value when it fits in a signed 64-bit integer.
    std::optional<std::int64_t> toInt64() const;
    int signum() const;

    const BIGNUM* get() const noexcept { return bn_.get(); }

    friend bool operator==(const BigInteger& a, const BigInteger& b);
    friend std::strong_ordering operator<=>(const BigInteger& a, const BigInteger& b);

private:
    explicit BigInteger(ossl::BignumPtr bn) : bn_(std::move(bn)) {}
    ossl::BignumPtr bn_;
};

}  // namespace platform
