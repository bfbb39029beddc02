/*
 * Looks up a key pair type by its algorithm text, not its enumerator name: "diffiehellman" finds
 * DIFFIE_HELLMAN, while "DIFFIE_HELLMAN" finds nothing.
 */
#include "digitalsignatures/crypt/KeyPairType.hpp"

#include "platform/Ascii.hpp"

namespace digitalsignatures::crypt {

std::optional<KeyPairType> getKeyPairType(std::optional<std::string_view> name) {
    if (!name) return std::nullopt;
    return platform::enums::findIf<KeyPairType>(
        [&](const auto& row) { return platform::ascii::equalsIgnoreCase(row.algorithm, *name); });
}

}  // namespace digitalsignatures::crypt
