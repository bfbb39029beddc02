#pragma once
// An arbitrary-precision signed integer over OpenSSL's BIGNUM, the same
// numbers that serial numbers use. Decimal text: a leading "-" for a negative
// value, no leading zeros, "0" for zero.
#include <compare>
#include <cstdint>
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

    // An optional leading "-" and decimal digits; any other text (the empty
    // one included) throws std::invalid_argument.
    static BigInteger fromDecimal(std::string_view text);

    std::string toDecimal() const;
    int signum() const;

    const BIGNUM* native() const { return bn_.get(); }

    friend bool operator==(const BigInteger& a, const BigInteger& b);
    friend std::strong_ordering operator<=>(const BigInteger& a, const BigInteger& b);

private:
    explicit BigInteger(ossl::BignumPtr bn) : bn_(std::move(bn)) {}
    ossl::BignumPtr bn_;
};

}  // namespace platform
