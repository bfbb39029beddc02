/*
 * Finds a secret-key type by its algorithm text in any letter case: "desede" gives DESEDE, while
 * "TripleDES" gives an absent result.
 */
#include "digitalsignatures/crypt/KeyType.hpp"

#include "platform/Ascii.hpp"

namespace digitalsignatures::crypt {

std::optional<KeyType> getKeyType(std::optional<std::string_view> algorithm) {
    if (!algorithm) return std::nullopt;
    return platform::enums::findIf<KeyType>(
        [&](const auto& row) { return platform::ascii::equalsIgnoreCase(row.algorithm, *algorithm); });
}

}  // namespace digitalsignatures::crypt
