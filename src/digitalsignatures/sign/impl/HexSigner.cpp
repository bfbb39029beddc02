#include "digitalsignatures/sign/impl/HexSigner.hpp"

#include "digitalsignatures/util/HexUtils.hpp"
#include "platform/Ascii.hpp"

namespace digitalsignatures::sign::impl {

std::vector<std::uint8_t> HexSigner::sign(std::span<const std::uint8_t> data) const {
    return util::HexUtils::toHex(DelegateSigner::sign(data));
}

// Hex signatures travel in text files and forms: the blanks and line ends
// around them are no part of the value. Blank text decodes to no bytes,
// which no algorithm reads as a signature.
bool HexSigner::verify(std::span<const std::uint8_t> data, std::span<const std::uint8_t> signature) const {
    const auto text = platform::ascii::trim(
        std::string_view(reinterpret_cast<const char*>(signature.data()), signature.size()));
    const auto decoded = util::HexUtils::fromHexString(text);
    return DelegateSigner::verify(data, decoded ? std::span<const std::uint8_t>(*decoded)
                                                : std::span<const std::uint8_t>());
}

}  // namespace digitalsignatures::sign::impl
