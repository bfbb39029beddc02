#pragma once
#include <string>
#include <string_view>

#include "platform/Utf8.hpp"

namespace digitalsignatures::util::detail {

// UTF-16 code units to UTF-8; a lone surrogate becomes U+FFFD since UTF-8
// cannot carry it.
inline std::string utf16ToUtf8(std::u16string_view units) {
    std::string out;
    out.reserve(units.size());
    for (std::size_t i = 0; i < units.size(); ++i) {
        char32_t u = units[i];
        if (u >= 0xD800 && u <= 0xDBFF && i + 1 < units.size() && units[i + 1] >= 0xDC00 &&
            units[i + 1] <= 0xDFFF) {
            u = 0x10000 + ((u - 0xD800) << 10) + (units[i + 1] - 0xDC00);
            ++i;
        } else if (u >= 0xD800 && u <= 0xDFFF) {
            u = 0xFFFD;
        }
        platform::utf8::append(out, u);
    }
    return out;
}

}  // namespace digitalsignatures::util::detail
