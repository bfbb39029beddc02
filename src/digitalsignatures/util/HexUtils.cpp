/*
 * Turns bytes into hexadecimal text and back through the platform codec, with absent input giving
 * absent output. The overloads for optionals only unwrap their value; the header's templates do
 * their work through hexText and fromHexString here.
 */
#include "digitalsignatures/util/HexUtils.hpp"

#include "digitalsignatures/util/ValueTraits.hpp"
#include "platform/codec/Hex.hpp"

namespace digitalsignatures::util {

std::string HexUtils::hexText(std::span<const std::uint8_t> bytes) { return platform::hex::encode(bytes); }

std::optional<std::string> HexUtils::toHexString(const std::optional<std::vector<std::uint8_t>>& bytes) {
    if (!bytes) return std::nullopt;
    return hexText(*bytes);
}

std::optional<std::vector<std::uint8_t>> HexUtils::toHex(const std::optional<std::vector<std::uint8_t>>& bytes) {
    if (!bytes) return std::nullopt;
    // With a plain vector the header's template is the exact match and wins over this overload, so
    // the call does not recurse.
    return toHex(*bytes);
}

std::optional<std::vector<std::uint8_t>> HexUtils::fromHexString(std::optional<std::string_view> text) {
    if (!text || traits::isBlank(*text)) return std::nullopt;
    return platform::hex::decode(*text);
}

std::optional<std::vector<std::uint8_t>> HexUtils::fromHex(const std::optional<std::vector<std::uint8_t>>& bytes) {
    if (!bytes) return std::nullopt;
    return fromHex(*bytes);
}

}  // namespace digitalsignatures::util
