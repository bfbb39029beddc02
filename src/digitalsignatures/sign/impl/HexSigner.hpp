#pragma once
#include "digitalsignatures/sign/impl/DelegateSigner.hpp"

namespace digitalsignatures::sign::impl {

// Signatures as lower-case hexadecimal text; verify trims blanks and line
// ends around the text and reads either letter case. A bad digit or an odd
// count fails as the hex reader does.
class HexSigner final : public DelegateSigner {
public:
    using DelegateSigner::DelegateSigner;

    std::vector<std::uint8_t> sign(std::span<const std::uint8_t> data) const override;
    bool verify(std::span<const std::uint8_t> data, std::span<const std::uint8_t> signature) const override;
};

}  // namespace digitalsignatures::sign::impl
