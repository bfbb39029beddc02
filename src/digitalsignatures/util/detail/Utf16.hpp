#pragma once
#include <string>
#include <string_view>

#include "platform/Utf8.hpp"

namespace digitalsignatures::util::detail {

// UTF-16 code units to UTF-8; a lone surrogate becomes U+FFFD since UTF-8
// cannot carry it.
inline std::string utf16ToUtf8(std::u16string_view units) { return platform::utf8::fromUtf16(units); }

}  // namespace digitalsignatures::util::detail
