/*
 * Turns integers, text, two's-complement bytes and ASN.1 integers into OpenSSL BIGNUMs and back,
 * and does exact arithmetic on them. A value owns one BIGNUM, or holds a null pointer after a
 * move. Operands are read through native(), which supplies a shared zero for that null, so a
 * moved-from value still prints, compares and calculates. The binary operators build their result
 * in a fresh BIGNUM and hand it to the private constructor, while -= writes into the one it has.
 */
#include "platform/BigInteger.hpp"

#include <algorithm>
#include <cctype>
#include <stdexcept>

#include "platform/Ascii.hpp"

#include "platform/NumberFormatError.hpp"
#include "platform/Narrow.hpp"

namespace platform {

namespace {

ossl::BignumPtr newBignum() { return ossl::BignumPtr(ossl::check(BN_new(), "BN_new")); }

// Frees text that OpenSSL allocated once it has been copied into a std::string, also when that
// copy throws.
struct OpenSslText {
    char* p;
    ~OpenSslText() { OPENSSL_free(p); }
};

}  // namespace

BigInteger::BigInteger() : bn_(newBignum()) {}

BigInteger::BigInteger(std::int64_t value) : bn_(newBignum()) {
    // The magnitude in unsigned arithmetic so the least value has one too.
    std::uint64_t magnitude = value < 0 ? 0 - static_cast<std::uint64_t>(value) : static_cast<std::uint64_t>(value);
    // BN_bin2bn reads big-endian bytes, so the lowest byte goes last: 258 fills the array with six
    // zeros, then 1 and 2. The least int64 gives 0x80 and seven zeros, its magnitude 2^63.
    unsigned char bytes[8];
    for (int i = 7; i >= 0; --i) {
        bytes[i] = static_cast<unsigned char>(magnitude & 0xFF);
        magnitude >>= 8;
    }
    ossl::check(BN_bin2bn(bytes, sizeof bytes, bn_.get()), "BN_bin2bn");
    BN_set_negative(bn_.get(), value < 0 ? 1 : 0);
}

BigInteger::BigInteger(const BigInteger& other) : bn_(ossl::check(BN_dup(other.native()), "BN_dup")) {}

BigInteger& BigInteger::operator=(const BigInteger& other) {
    if (this != &other) bn_.reset(ossl::check(BN_dup(other.native()), "BN_dup"));
    return *this;
}

const BIGNUM* BigInteger::native() const {
    if (bn_) return bn_.get();
    // Built on first use and shared by all moved-from values. It is handed out as const because a
    // write would change what each of them reads as.
    static const ossl::BignumPtr zero = newBignum();
    return zero.get();
}

namespace {

// An optional "-" and digits of the radix (10 or 16), nothing else.
ossl::BignumPtr parseDigits(std::string_view text, bool hex) {
    std::string_view digits = text;
    const bool negative = !digits.empty() && digits.front() == '-';
    if (negative) digits.remove_prefix(1);
    const auto isDigit = [hex](char c) {
        return hex ? std::isxdigit(static_cast<unsigned char>(c)) != 0 : (c >= '0' && c <= '9');
    };
    const auto reject = [&] {
        return NumberFormatError(std::string(hex ? "Not a hexadecimal integer: \"" : "Not a decimal integer: \"") +
                                     std::string(text) + "\"");
    };
    if (digits.empty() || !std::all_of(digits.begin(), digits.end(), isDigit)) throw reject();
    const std::string owned(digits);
    // Given a null pointer, the parser allocates the BIGNUM itself. bn takes ownership before the
    // count is checked, so a rejection frees it too.
    BIGNUM* raw = nullptr;
    const int used = hex ? BN_hex2bn(&raw, owned.c_str()) : BN_dec2bn(&raw, owned.c_str());
    ossl::BignumPtr bn(raw);
    // The parsers return the number of characters they took, or 0 on failure. There is at least
    // one digit here, so 0 cannot match and a null bn is not used below.
    if (used != narrow<int>(owned.size(), "integer text")) throw reject();
    // "-0" becomes plain zero, which keeps a sign out of its text.
    if (negative && !BN_is_zero(bn.get())) BN_set_negative(bn.get(), 1);
    return bn;
}

}  // namespace

BigInteger BigInteger::fromDecimal(std::string_view text) { return BigInteger(parseDigits(text, false)); }

BigInteger BigInteger::fromHex(std::string_view text) { return BigInteger(parseDigits(text, true)); }

BigInteger BigInteger::fromTwosComplement(std::span<const std::uint8_t> bytes) {
    auto bn = newBignum();
    if (bytes.empty()) return BigInteger(std::move(bn));
    const bool negative = (bytes.front() & 0x80) != 0;
    std::vector<std::uint8_t> magnitude(bytes.begin(), bytes.end());
    if (negative) {
        // Negate: invert and add one.
        for (auto& b : magnitude) b = static_cast<std::uint8_t>(~b);
        // The carry runs from the last byte towards the first and stops at a byte that does not
        // wrap to zero. FF 00 inverts to 00 FF, then becomes 01 00, so the value is -256.
        for (auto it = magnitude.rbegin(); it != magnitude.rend(); ++it)
            if (++*it != 0) break;
    }
    ossl::check(BN_bin2bn(magnitude.data(), narrow<int>(magnitude.size(), "integer bytes"), bn.get()), "BN_bin2bn");
    BN_set_negative(bn.get(), negative ? 1 : 0);
    return BigInteger(std::move(bn));
}

BigInteger BigInteger::fromAsn1(const ASN1_INTEGER* value) {
    // The null second argument makes OpenSSL allocate a new BIGNUM, which the result then owns;
    // the ASN.1 value is only read.
    return BigInteger(ossl::BignumPtr(ossl::check(ASN1_INTEGER_to_BN(value, nullptr), "ASN1_INTEGER_to_BN")));
}

std::string BigInteger::toHex() const {
    OpenSslText text{ossl::check(BN_bn2hex(native()), "BN_bn2hex")};
    std::string out = text.p;
    // OpenSSL writes whole bytes in upper case ("0F"); drop the padding zero.
    const std::size_t start = out.front() == '-' ? 1 : 0;
    const std::size_t first = out.find_first_not_of('0', start);
    if (first == std::string::npos) return "0";
    out.erase(start, first - start);
    return ascii::toLower(out);
}

// Writes the magnitude behind a zero byte, inverts and increments it if negative, then trims. -128
// goes from 00 80 to FF 7F to FF 80 and ends as 80. 128 stays 00 80, since 80 alone would read
// back as -128. Zero has no magnitude bytes, so the spare byte supplies its single 00.
std::vector<std::uint8_t> BigInteger::toTwosComplement() const {
    // One spare byte keeps room for the sign bit.
    std::vector<std::uint8_t> out(static_cast<std::size_t>(BN_num_bytes(native())) + 1);
    ossl::check(BN_bn2binpad(native(), out.data(), narrow<int>(out.size(), "integer bytes")), "BN_bn2binpad");
    if (BN_is_negative(native())) {
        for (auto& b : out) b = static_cast<std::uint8_t>(~b);
        for (auto it = out.rbegin(); it != out.rend(); ++it)
            if (++*it != 0) break;
    }
    // Drop sign-extension bytes that the next byte's top bit repeats.
    std::size_t skip = 0;
    while (skip + 1 < out.size() &&
           ((out[skip] == 0x00 && (out[skip + 1] & 0x80) == 0) || (out[skip] == 0xff && (out[skip + 1] & 0x80) != 0)))
        ++skip;
    out.erase(out.begin(), out.begin() + static_cast<std::ptrdiff_t>(skip));
    return out;
}

std::string BigInteger::toDecimal() const {
    OpenSslText text{ossl::check(BN_bn2dec(native()), "BN_bn2dec")};
    return text.p;
}

int BigInteger::signum() const {
    if (BN_is_zero(native())) return 0;
    return BN_is_negative(native()) ? -1 : 1;
}

bool operator==(const BigInteger& a, const BigInteger& b) { return BN_cmp(a.native(), b.native()) == 0; }

std::strong_ordering operator<=>(const BigInteger& a, const BigInteger& b) {
    return BN_cmp(a.native(), b.native()) <=> 0;
}

namespace {

// Scratch space that BN_mul and BN_div need, freed when the operator leaves. Copying is deleted
// because two owners would free the same context twice.
struct BnCtx {
    BN_CTX* p = ossl::check(BN_CTX_new(), "BN_CTX_new");
    ~BnCtx() { BN_CTX_free(p); }
    BnCtx() = default;
    BnCtx(const BnCtx&) = delete;
    BnCtx& operator=(const BnCtx&) = delete;
};

}  // namespace

BigInteger operator-(const BigInteger& a, const BigInteger& b) {
    auto out = newBignum();
    ossl::check(BN_sub(out.get(), a.native(), b.native()), "BN_sub");
    return BigInteger(std::move(out));
}

BigInteger& BigInteger::operator-=(const BigInteger& other) {
    if (!bn_) bn_ = newBignum();  // a moved-from value is zero
    // BN_sub allows its result to be one of its operands, so even x -= x works and gives zero.
    ossl::check(BN_sub(bn_.get(), bn_.get(), other.native()), "BN_sub");
    return *this;
}

BigInteger operator*(const BigInteger& a, const BigInteger& b) {
    BnCtx ctx;
    auto out = newBignum();
    ossl::check(BN_mul(out.get(), a.native(), b.native(), ctx.p), "BN_mul");
    return BigInteger(std::move(out));
}

// Gives the quotient only: -7 / 2 is -3, and the null passed to BN_div drops the remainder of -1.
BigInteger operator/(const BigInteger& a, const BigInteger& b) {
    if (BN_is_zero(b.native())) throw std::domain_error("BigInteger divide by zero");
    BnCtx ctx;
    auto out = newBignum();
    // BN_div truncates toward zero, as integer division does.
    ossl::check(BN_div(out.get(), nullptr, a.native(), b.native(), ctx.p), "BN_div");
    return BigInteger(std::move(out));
}

}  // namespace platform
