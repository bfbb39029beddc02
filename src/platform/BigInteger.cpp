#include "platform/BigInteger.hpp"

#include <algorithm>
#include <cctype>

#include <stdexcept>

namespace platform {

namespace {

ossl::BignumPtr newBignum() { return ossl::BignumPtr(ossl::check(BN_new(), "BN_new")); }

struct OpenSslText {
    char* p;
    ~OpenSslText() { OPENSSL_free(p); }
};

}  // namespace

BigInteger::BigInteger() : bn_(newBignum()) {}

BigInteger::BigInteger(std::int64_t value) : bn_(newBignum()) {
    // The magnitude in unsigned arithmetic so the least value has one too.
    std::uint64_t magnitude = value < 0 ? 0 - static_cast<std::uint64_t>(value) : static_cast<std::uint64_t>(value);
    unsigned char bytes[8];
    for (int i = 7; i >= 0; --i) {
        bytes[i] = static_cast<unsigned char>(magnitude & 0xFF);
        magnitude >>= 8;
    }
    ossl::check(BN_bin2bn(bytes, sizeof bytes, bn_.get()), "BN_bin2bn");
    BN_set_negative(bn_.get(), value < 0 ? 1 : 0);
}

BigInteger::BigInteger(const BigInteger& other) : bn_(ossl::check(BN_dup(other.bn_.get()), "BN_dup")) {}

BigInteger& BigInteger::operator=(const BigInteger& other) {
    if (this != &other) bn_.reset(ossl::check(BN_dup(other.bn_.get()), "BN_dup"));
    return *this;
}

BigInteger BigInteger::fromDecimal(std::string_view text) {
    std::string_view digits = text;
    bool negative = false;
    if (!digits.empty() && digits.front() == '-') {
        negative = true;
        digits.remove_prefix(1);
    }
    if (digits.empty() || !std::all_of(digits.begin(), digits.end(),
                                       [](char c) { return c >= '0' && c <= '9'; })) {
        throw std::invalid_argument("Not a decimal integer: \"" + std::string(text) + "\"");
    }
    std::string owned(digits);
    BIGNUM* raw = nullptr;
    if (BN_dec2bn(&raw, owned.c_str()) != static_cast<int>(owned.size())) {
        BN_free(raw);
        throw std::invalid_argument("Not a decimal integer: \"" + std::string(text) + "\"");
    }
    ossl::BignumPtr bn(raw);
    if (negative && !BN_is_zero(bn.get())) BN_set_negative(bn.get(), 1);
    return BigInteger(std::move(bn));
}

std::string BigInteger::toDecimal() const {
    OpenSslText text{ossl::check(BN_bn2dec(bn_.get()), "BN_bn2dec")};
    return text.p;
}

int BigInteger::signum() const {
    if (BN_is_zero(bn_.get())) return 0;
    return BN_is_negative(bn_.get()) ? -1 : 1;
}

bool operator==(const BigInteger& a, const BigInteger& b) { return BN_cmp(a.bn_.get(), b.bn_.get()) == 0; }

std::strong_ordering operator<=>(const BigInteger& a, const BigInteger& b) {
    return BN_cmp(a.bn_.get(), b.bn_.get()) <=> 0;
}

}  // namespace platform
