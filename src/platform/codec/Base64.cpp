/*
 * Turns bytes into Base64 text in one of three layouts and reads text in any of them back.
 * Encoding computes the exact output length first, allocates the string once and writes through a
 * raw pointer, so encodedLength and the writing loop must agree to the character. Decoding looks
 * each byte up in a table built at compile time and gathers four six-bit values into three bytes.
 * The other public overloads only adapt their argument to these two routines.
 */
#include "platform/codec/Base64.hpp"

#include <array>

namespace platform::base64 {

namespace {

constexpr std::size_t kLineLength = 76;
constexpr std::string_view kStandard = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
constexpr std::string_view kUrlSafe = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-_";

constexpr std::int8_t kSkip = -1;
constexpr std::int8_t kEnd = -2;

constexpr std::array<std::int8_t, 256> makeDecodeTable() {
    std::array<std::int8_t, 256> table{};
    // The array's default of 0 is the value of 'A', so unlisted bytes must be marked explicitly.
    for (auto& v : table) v = kSkip;
    for (std::size_t i = 0; i < 64; ++i) {
        // The alphabets differ only at the end: '+' and '-' both become 62, '/' and '_' both 63.
        table[static_cast<unsigned char>(kStandard[i])] = static_cast<std::int8_t>(i);
        table[static_cast<unsigned char>(kUrlSafe[i])] = static_cast<std::int8_t>(i);
    }
    table['='] = kEnd;
    return table;
}

constexpr auto kDecode = makeDecodeTable();

std::vector<std::uint8_t> decodeBytes(const unsigned char* p, std::size_t n) {
    std::vector<std::uint8_t> out;
    // An upper bound: 7 characters reserve 1 * 3 + 2 = 5 bytes, just what they decode to when none
    // is skipped.
    out.reserve(n / 4 * 3 + 2);
    std::uint32_t acc = 0;
    int count = 0;
    for (std::size_t i = 0; i < n; ++i) {
        const std::int8_t v = kDecode[p[i]];
        if (v == kSkip) continue;
        if (v == kEnd) break;
        // Four values fill 24 bits: "TWFu" gives 19, 22, 5 and 46, which make 0x4D616E, the bytes
        // of "Man".
        acc = (acc << 6) | static_cast<std::uint32_t>(v);
        if (++count == 4) {
            out.push_back(static_cast<std::uint8_t>(acc >> 16));
            out.push_back(static_cast<std::uint8_t>(acc >> 8));
            out.push_back(static_cast<std::uint8_t>(acc));
            acc = 0;
            count = 0;
        }
    }
    // A trailing group of 2 or 3 characters carries 1 or 2 bytes; the spare
    // low bits are dropped. A lone character carries no full byte.
    if (count == 2) {
        out.push_back(static_cast<std::uint8_t>(acc >> 4));
    } else if (count == 3) {
        out.push_back(static_cast<std::uint8_t>(acc >> 10));
        out.push_back(static_cast<std::uint8_t>(acc >> 2));
    }
    return out;
}

}  // namespace

std::size_t encodedLength(std::size_t inputSize, Layout layout) noexcept {
    // Without padding, a rest of 1 byte takes 2 characters and a rest of 2 takes 3, so 5 bytes
    // become 4 + 3 = 7.
    if (layout == Layout::UrlSafe) return inputSize / 3 * 4 + (inputSize % 3 == 0 ? 0 : inputSize % 3 + 1);
    const std::size_t chars = (inputSize + 2) / 3 * 4;
    if (layout == Layout::Standard || chars == 0) return chars;
    // Rounds up: 57 bytes fill one line of 76, while 58 bytes make 80 characters on 2 lines, 82
    // with the break.
    const std::size_t lines = (chars + kLineLength - 1) / kLineLength;
    return chars + 2 * (lines - 1);
}

std::string encode(std::span<const std::uint8_t> bytes, Layout layout) {
    const std::string_view alphabet = layout == Layout::UrlSafe ? kUrlSafe : kStandard;
    std::string out(encodedLength(bytes.size(), layout), '\0');
    char* w = out.data();
    std::size_t column = 0;
    auto put = [&](char c) {
        // The break is written before the 77th character, not after the 76th, so a full last line
        // gets none, as encodedLength counts it.
        if (layout == Layout::Mime && column == kLineLength) {
            *w++ = '\r';
            *w++ = '\n';
            column = 0;
        }
        *w++ = c;
        ++column;
    };
    const std::uint8_t* p = bytes.data();
    std::size_t n = bytes.size();
    for (; n >= 3; n -= 3, p += 3) {
        const std::uint32_t v = (std::uint32_t{p[0]} << 16) | (std::uint32_t{p[1]} << 8) | p[2];
        put(alphabet[v >> 18]);
        put(alphabet[(v >> 12) & 63]);
        put(alphabet[(v >> 6) & 63]);
        put(alphabet[v & 63]);
    }
    if (n > 0) {
        const std::uint32_t v = (std::uint32_t{p[0]} << 16) | (n == 2 ? std::uint32_t{p[1]} << 8 : 0);
        put(alphabet[v >> 18]);
        put(alphabet[(v >> 12) & 63]);
        if (n == 2) put(alphabet[(v >> 6) & 63]);
        if (layout != Layout::UrlSafe) {
            if (n == 1) put('=');
            put('=');
        }
    }
    return out;
}

std::string encode(std::string_view bytes, Layout layout) {
    return encode(std::span(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()), layout);
}

std::vector<std::uint8_t> decode(std::string_view text) {
    return decodeBytes(reinterpret_cast<const unsigned char*>(text.data()), text.size());
}

std::vector<std::uint8_t> decode(std::span<const std::uint8_t> text) {
    return decodeBytes(text.data(), text.size());
}

}  // namespace platform::base64
