#pragma once
#include <string_view>

#include "digitalsignatures/util/PropertiesReader.hpp"

namespace digitalsignatures::util::detail {

// The plain properties rules over text already decoded to UTF-16.
Properties parsePropertiesText(std::u16string_view text);

}  // namespace digitalsignatures::util::detail
