#pragma once
#include "digitalsignatures/digest/DigestType.hpp"
#include "digitalsignatures/digest/Digester.hpp"

namespace digitalsignatures::digest {

// The digest of the algorithm named by a DigestType. Keeps no state between
// calls, so one object serves several threads.
class BasicDigester final : public Digester {
public:
    explicit BasicDigester(DigestType type) : type_(type) {}

    // Empty data fails the argument check ("Objeto sem Conteudo"); a digest
    // the platform cannot compute is a DigesterException with its cause.
    std::vector<std::uint8_t> digest(std::span<const std::uint8_t> data) const override;

    DigestType type() const noexcept { return type_; }

private:
    DigestType type_;
};

}  // namespace digitalsignatures::digest
