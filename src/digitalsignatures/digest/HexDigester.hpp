#pragma once
#include "digitalsignatures/digest/DelegateDigester.hpp"

namespace digitalsignatures::digest {

// The wrapped digest as lower-case hexadecimal text, two digits per byte.
// Stored hashes are compared with this text, so its form never changes.
class HexDigester final : public DelegateDigester {
public:
    using DelegateDigester::DelegateDigester;

    std::vector<std::uint8_t> digest(std::span<const std::uint8_t> data) const override;
};

}  // namespace digitalsignatures::digest
