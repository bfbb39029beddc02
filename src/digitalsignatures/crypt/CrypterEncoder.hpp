#pragma once
#include "digitalsignatures/Encoder.hpp"
#include "digitalsignatures/crypt/DelegateCrypter.hpp"

namespace digitalsignatures::crypt {

// A crypter as an Encoder: decode decrypts, encode encrypts, both without a
// seed.
class CrypterEncoder final : public DelegateCrypter, public Encoder {
public:
    using DelegateCrypter::DelegateCrypter;

    std::vector<std::uint8_t> decode(std::span<const std::uint8_t> data) const override { return decrypt(data); }
    std::vector<std::uint8_t> encode(std::span<const std::uint8_t> data) const override { return encrypt(data); }
};

}  // namespace digitalsignatures::crypt
