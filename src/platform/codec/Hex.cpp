#include "platform/codec/Hex.hpp"

#include "platform/IndexOutOfBoundsError.hpp"
#include "platform/NumberFormatError.hpp"

namespace platform::hex {

namespace {

std::string encodeWith(std::span<const std::uint8_t> bytes, const char (&digits)[17]) {
    std::string out(bytes.size() * 2, '\0');
    char* w = out.data();
    for (std::uint8_t b : bytes) {
        *w++ = digits[b >> 4];
        *w++ = digits[b & 15];
    }
    return out;
}

}  // namespace

std::string encode(std::span<const std::uint8_t> bytes) { return encodeWith(bytes, kLowerDigits); }

std::string encodeUpper(std::span<const std::uint8_t> bytes) { return encodeWith(bytes, kUpperDigits); }

std::vector<std::uint8_t> decode(std::string_view text) {
    std::vector<std::uint8_t> out;
    out.reserve(text.size() / 2);
    for (std::size_t i = 0; i < text.size(); i += 2) {
        if (i + 1 == text.size()) {
            throw IndexOutOfBoundsError("Hex text of odd length " + std::to_string(text.size()));
        }
        const int hi = digitValue(static_cast<unsigned char>(text[i]));
        const int lo = digitValue(static_cast<unsigned char>(text[i + 1]));
        if (hi < 0 || lo < 0) {
            throw NumberFormatError("Not a hex byte at offset " + std::to_string(i));
        }
        out.push_back(static_cast<std::uint8_t>(hi << 4 | lo));
    }
    return out;
}

}  // namespace platform::hex
