/*
 * Writes bytes as pairs of hex digits and reads such text back, throwing at the first pair that is
 * bad or incomplete.
 */
#include "platform/codec/Hex.hpp"

#include "platform/IndexOutOfBoundsError.hpp"
#include "platform/NumberFormatError.hpp"

namespace platform::hex {

std::string encode(std::span<const std::uint8_t> bytes) {
    std::string out(bytes.size() * 2, '\0');
    char* w = out.data();
    for (std::uint8_t b : bytes) {
        *w++ = kLowerDigits[b >> 4];
        *w++ = kLowerDigits[b & 15];
    }
    return out;
}

std::vector<std::uint8_t> decode(std::string_view text) {
    std::vector<std::uint8_t> out;
    out.reserve(text.size() / 2);
    for (std::size_t i = 0; i < text.size(); i += 2) {
        // Tested inside the loop, so an earlier bad pair is reported first: "zz1" throws
        // NumberFormatError, "001" IndexOutOfBoundsError.
        if (i + 1 == text.size()) {
            throw IndexOutOfBoundsError("Hex text of odd length " + std::to_string(text.size()));
        }
        const int hi = digitValue(static_cast<unsigned char>(text[i]));
        const int lo = digitValue(static_cast<unsigned char>(text[i + 1]));
        if (hi < 0 || lo < 0) {
            throw NumberFormatError("Not a hex byte at offset " + std::to_string(i));
        }
        // The shift binds tighter than the bitwise or: "4f" gives 64 + 15 = 79.
        out.push_back(static_cast<std::uint8_t>(hi << 4 | lo));
    }
    return out;
}

}  // namespace platform::hex
