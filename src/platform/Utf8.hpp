#pragma once
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

namespace platform::utf8 {

// Appends one code point as UTF-8. Surrogates and values past U+10FFFF
// cannot be carried and become U+FFFD.
inline void append(std::string& out, char32_t cp) {
    if (cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) cp = 0xFFFD;
    if (cp < 0x80) {
        out += static_cast<char>(cp);
    } else if (cp < 0x800) {
        out += static_cast<char>(0xC0 | (cp >> 6));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
        out += static_cast<char>(0xE0 | (cp >> 12));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (cp >> 18));
        out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    }
}

// UTF-16 code units to UTF-8; a lone surrogate becomes U+FFFD since UTF-8
// cannot carry it.
inline std::string fromUtf16(std::u16string_view units) {
    std::string out;
    out.reserve(units.size());
    for (std::size_t i = 0; i < units.size(); ++i) {
        char32_t u = units[i];
        if (u >= 0xD800 && u <= 0xDBFF && i + 1 < units.size() && units[i + 1] >= 0xDC00 &&
            units[i + 1] <= 0xDFFF) {
            u = 0x10000 + ((u - 0xD800) << 10) + (units[i + 1] - 0xDC00);
            ++i;
        }
        append(out, u);  // a lone surrogate becomes U+FFFD there
    }
    return out;
}

// The length of the well-formed UTF-8 sequence at p[i] (0 < result), or the
// negated length of the maximal invalid subpart there (Unicode's unit of one
// replacement character).
inline std::ptrdiff_t sequenceAt(const unsigned char* p, std::size_t n, std::size_t i) noexcept {
    const unsigned char b = p[i];
    if (b < 0x80) return 1;
    std::size_t len = 0;
    unsigned char lo = 0x80, hi = 0xBF;  // bounds of the second byte
    if (b >= 0xC2 && b <= 0xDF) {
        len = 2;
    } else if (b >= 0xE0 && b <= 0xEF) {
        len = 3;
        if (b == 0xE0) lo = 0xA0;
        if (b == 0xED) hi = 0x9F;  // no surrogates
    } else if (b >= 0xF0 && b <= 0xF4) {
        len = 4;
        if (b == 0xF0) lo = 0x90;
        if (b == 0xF4) hi = 0x8F;
    }
    if (len == 0) return -1;
    // The longest valid prefix; an incomplete one is one replacement.
    std::size_t k = 1;
    while (k < len && i + k < n) {
        const unsigned char c = p[i + k];
        if (!(k == 1 ? (c >= lo && c <= hi) : (c >= 0x80 && c <= 0xBF))) break;
        ++k;
    }
    return k == len ? static_cast<std::ptrdiff_t>(len) : -static_cast<std::ptrdiff_t>(k);
}

// The index of the first byte at or after i that is not ASCII (n if none).
// Text from outside is mostly ASCII (Base64, JSON): it is skipped 32 bytes,
// then 8 bytes, at a time.
inline std::size_t skipAscii(const unsigned char* p, std::size_t n, std::size_t i) noexcept {
    constexpr std::uint64_t kHigh = 0x8080808080808080ULL;
    auto word = [p](std::size_t at) {
        std::uint64_t w;
        std::memcpy(&w, p + at, sizeof w);
        return w;
    };
    while (i + 32 <= n && ((word(i) | word(i + 8) | word(i + 16) | word(i + 24)) & kHigh) == 0) i += 32;
    while (i + 8 <= n && (word(i) & kHigh) == 0) i += 8;
    while (i < n && p[i] < 0x80) ++i;
    return i;
}

// The length of the longest prefix of bytes that is well-formed UTF-8.
inline std::size_t validPrefix(std::string_view bytes) noexcept {
    const auto* p = reinterpret_cast<const unsigned char*>(bytes.data());
    const std::size_t n = bytes.size();
    std::size_t i = 0;
    while ((i = skipAscii(p, n, i)) < n) {
        const std::ptrdiff_t len = sequenceAt(p, n, i);
        if (len < 0) break;
        i += static_cast<std::size_t>(len);
    }
    return i;
}

// Well-formed UTF-8: no stray or missing continuation byte, no overlong
// form, no surrogate, nothing past U+10FFFF.
inline bool isValid(std::string_view text) noexcept { return validPrefix(text) == text.size(); }

}  // namespace platform::utf8
