#pragma once
#include "digitalsignatures/digest/Digester.hpp"

namespace digitalsignatures::digest {

// A digester that hands its work to the one it wraps; decorators change what
// comes back.
class DelegateDigester : public Digester {
public:
    // A null digester fails the argument check ("error.notNull").
    explicit DelegateDigester(DigesterPtr digester);

    std::vector<std::uint8_t> digest(std::span<const std::uint8_t> data) const override;

    const DigesterPtr& digester() const noexcept { return digester_; }

private:
    DigesterPtr digester_;
};

}  // namespace digitalsignatures::digest
