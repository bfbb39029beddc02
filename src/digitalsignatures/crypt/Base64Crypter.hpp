#pragma once
#include "digitalsignatures/crypt/DelegateCrypter.hpp"

namespace digitalsignatures::crypt {

// Cipher bytes as Base64 text: encrypt gives the library's Base64 (lines of
// 76 characters joined by CR LF), decrypt reads any Base64 leniently. The
// forms without a seed are the seeded ones with an absent seed.
class Base64Crypter final : public DelegateCrypter {
public:
    using DelegateCrypter::DelegateCrypter;

    std::vector<std::uint8_t> decrypt(std::span<const std::uint8_t> data) const override;
    std::vector<std::uint8_t> decrypt(std::span<const std::uint8_t> data, Seed seed) const override;
    std::vector<std::uint8_t> encrypt(std::span<const std::uint8_t> data) const override;
    std::vector<std::uint8_t> encrypt(std::span<const std::uint8_t> data, Seed seed) const override;
};

}  // namespace digitalsignatures::crypt
