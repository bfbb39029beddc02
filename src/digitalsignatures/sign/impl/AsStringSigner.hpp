#pragma once
#include <string>
#include <string_view>

#include "digitalsignatures/sign/impl/DelegateSigner.hpp"

namespace digitalsignatures::sign::impl {

// Signatures as text strings: the wrapped signer's bytes read as UTF-8 text,
// printable when it gives text (over a Base64Signer or HexSigner).
class AsStringSigner final : public DelegateSigner {
public:
    using DelegateSigner::DelegateSigner;

    std::string signAsString(std::span<const std::uint8_t> data) const;
    bool verifyAsString(std::span<const std::uint8_t> data, std::string_view signature) const;
};

}  // namespace digitalsignatures::sign::impl
