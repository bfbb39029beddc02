#pragma once
#include "digitalsignatures/sign/Signer.hpp"

namespace digitalsignatures::sign::impl {

// A signer that hands both operations to the one it wraps; decorators change
// how signatures travel. Decorators nest freely.
class DelegateSigner : public Signer {
public:
    // A null signer fails the argument check ("error.notNull").
    explicit DelegateSigner(SignerPtr signer);

    std::vector<std::uint8_t> sign(std::span<const std::uint8_t> data) const override;
    bool verify(std::span<const std::uint8_t> data, std::span<const std::uint8_t> signature) const override;

    const SignerPtr& signer() const noexcept { return signer_; }

private:
    SignerPtr signer_;
};

}  // namespace digitalsignatures::sign::impl
