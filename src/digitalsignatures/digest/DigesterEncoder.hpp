#pragma once
#include "digitalsignatures/Encoder.hpp"
#include "digitalsignatures/digest/DelegateDigester.hpp"

namespace digitalsignatures::digest {

// A digester as an Encoder: encode is the wrapped digest; decode is not
// offered, a digest cannot be reversed.
class DigesterEncoder final : public DelegateDigester, public Encoder {
public:
    using DelegateDigester::DelegateDigester;

    // Always platform::UnsupportedOperationError.
    std::vector<std::uint8_t> decode(std::span<const std::uint8_t> data) const override;
    std::vector<std::uint8_t> encode(std::span<const std::uint8_t> data) const override { return digest(data); }
};

}  // namespace digitalsignatures::digest
