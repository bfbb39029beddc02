#pragma once
// An arbitrary-precision signed integer over OpenSSL's BIGNUM, the same
// numbers that serial numbers use. Decimal text: a leading "-" for a negative
// value, no leading zeros, "0" for zero; hexadecimal text the same way, in
// lower case.
#include <compare>
#include <cstdint>
#include <span>
#include <string>
#include <vector>
#include <string_view>

#include "platform/OpenSsl.hpp"

namespace platform {

class BigInteger {
public:
    BigInteger();  // zero
    explicit BigInteger(std::int64_t value);
    BigInteger(const BigInteger& other);
    BigInteger& operator=(const BigInteger& other);
    // A moved-from number reads as zero and may be assigned again.
    BigInteger(BigInteger&&) noexcept = default;
    BigInteger& operator=(BigInteger&&) noexcept = default;
    ~BigInteger() = default;

    // An optional leading "-" and decimal digits; any other text (the empty
    // one included) throws NumberFormatError.
    static BigInteger fromDecimal(std::string_view text);

    // The same for hexadecimal digits (either case).
    static BigInteger fromHex(std::string_view text);
    // Two's-complement big-endian bytes, as DER INTEGER contents hold them.
    static BigInteger fromTwosComplement(std::span<const std::uint8_t> bytes);
    // A copy of an OpenSSL ASN.1 INTEGER.
    static BigInteger fromAsn1(const ASN1_INTEGER* value);

    std::string toDecimal() const;
    std::string toHex() const;
    // Minimal two's-complement big-endian bytes (at least one byte).
    std::vector<std::uint8_t> toTwosComplement() const;
    int signum() const;

    // The number, or a shared zero once this one was moved from.
    const BIGNUM* native() const;

    friend bool operator==(const BigInteger& a, const BigInteger& b);
    friend std::strong_ordering operator<=>(const BigInteger& a, const BigInteger& b);

    // Exact arithmetic. Division truncates toward zero; dividing by zero is a
    // std::domain_error.
    friend BigInteger operator-(const BigInteger& a, const BigInteger& b);
    friend BigInteger operator*(const BigInteger& a, const BigInteger& b);
    friend BigInteger operator/(const BigInteger& a, const BigInteger& b);
    // In place, without a new number.
    BigInteger& operator-=(const BigInteger& other);

private:
    explicit BigInteger(ossl::BignumPtr bn) : bn_(std::move(bn)) {}
    ossl::BignumPtr bn_;
};

}  // namespace platform
