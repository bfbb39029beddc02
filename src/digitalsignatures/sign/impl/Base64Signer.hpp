#pragma once
#include "digitalsignatures/sign/impl/DelegateSigner.hpp"

namespace digitalsignatures::sign::impl {

// Signatures as the library's Base64 text (lines of 76 characters joined by
// CR LF); verify reads any Base64 leniently.
class Base64Signer final : public DelegateSigner {
public:
    using DelegateSigner::DelegateSigner;

    std::vector<std::uint8_t> sign(std::span<const std::uint8_t> data) const override;
    bool verify(std::span<const std::uint8_t> data, std::span<const std::uint8_t> signature) const override;
};

}  // namespace digitalsignatures::sign::impl
