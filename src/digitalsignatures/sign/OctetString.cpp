/*
 * Keeps an OCTET STRING in two forms that the setters change separately. The UTF-8 text is derived
 * from the stored element, so setValue does not affect it.
 */
#include "digitalsignatures/sign/OctetString.hpp"

#include "platform/Intl.hpp"
#include "platform/codec/Hex.hpp"

namespace digitalsignatures::sign {

using platform::der::DerError;
using platform::der::Element;

void OctetString::parse(const Element& element) {
    if (!element.isOctetString()) throw DerError("expected an OCTET STRING, found " + element.typeName());
    derOctetString.emplace(element.raw().begin(), element.raw().end());
    // For the bytes 04 02 AB CD, value becomes "abcd" while derOctetString keeps all four bytes.
    value = platform::hex::encode(element.content());
}

std::optional<std::string> OctetString::getValueUTF8() const {
    if (!derOctetString) return std::nullopt;
    return platform::intl::sanitizedUtf8(platform::der::readSingle(*derOctetString).content());
}

}  // namespace digitalsignatures::sign
