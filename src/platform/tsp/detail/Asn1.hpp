#pragma once
// Readers of OpenSSL's ASN.1 objects shared by the request, reply and token code.
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>

#include <openssl/asn1.h>
#include <openssl/objects.h>

#include "platform/tsp/TimeStampToken.hpp"

namespace platform::tsp::detail {

// The dotted text of an object identifier.
inline std::string oidText(const ASN1_OBJECT* object) {
    char text[128];
    const int n = OBJ_obj2txt(text, sizeof text, object, 1);
    if (n <= 0 || static_cast<std::size_t>(n) >= sizeof text) throw TspError("an object identifier is unreadable");
    return text;
}

// The content octets of a string, as a view into it.
inline std::span<const std::uint8_t> spanOf(const ASN1_STRING* s) {
    return {ASN1_STRING_get0_data(s), static_cast<std::size_t>(ASN1_STRING_length(s))};
}

}  // namespace platform::tsp::detail
