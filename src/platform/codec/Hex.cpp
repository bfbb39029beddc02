#include "platform/codec/Hex.hpp"

#include <stdexcept>

namespace platform::hex {

namespace {

constexpr char kDigits[] = "0123456789abcdef";

int digitValue(char c) noexcept {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

}  // namespace

std::string encode(std::span<const std::uint8_t> bytes) {
    std::string out(bytes.size() * 2, '\0');
    char* w = out.data();
    for (std::uint8_t b : bytes) {
        *w++ = kDigits[b >> 4];
        *w++ = kDigits[b & 15];
    }
    return out;
}

std::vector<std::uint8_t> decode(std::string_view text) {
    std::vector<std::uint8_t> out;
    out.reserve(text.size() / 2);
    for (std::size_t i = 0; i < text.size(); i += 2) {
        if (i + 1 == text.size()) {
            throw std::out_of_range("Hex text of odd length " + std::to_string(text.size()));
        }
        const int hi = digitValue(text[i]);
        const int lo = digitValue(text[i + 1]);
        if (hi < 0 || lo < 0) {
            throw std::invalid_argument("Not a hex byte at offset " + std::to_string(i));
        }
        out.push_back(static_cast<std::uint8_t>(hi << 4 | lo));
    }
    return out;
}

}  // namespace platform::hex
