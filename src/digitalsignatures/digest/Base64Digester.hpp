#pragma once
#include "digitalsignatures/digest/DelegateDigester.hpp"

namespace digitalsignatures::digest {

// The wrapped digest as the library's Base64 text (one line for digests of
// up to 57 bytes).
class Base64Digester final : public DelegateDigester {
public:
    using DelegateDigester::DelegateDigester;

    std::vector<std::uint8_t> digest(std::span<const std::uint8_t> data) const override;
};

}  // namespace digitalsignatures::digest
