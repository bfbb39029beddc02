/*
 * Resolves a digest type by its algorithm text: "sha-256" finds SHA_256, while "SHA_256" with an
 * underscore finds nothing.
 */
#include "digitalsignatures/digest/DigestType.hpp"

#include "platform/Ascii.hpp"

namespace digitalsignatures::digest {

std::optional<DigestType> getDigestAlgorithmEnum(std::optional<std::string_view> name) {
    if (!name) return std::nullopt;
    return platform::enums::findIf<DigestType>(
        [&](const auto& row) { return platform::ascii::equalsIgnoreCase(row.algorithm, *name); });
}

}  // namespace digitalsignatures::digest
