#pragma once
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

namespace digitalsignatures::crypt {

// Encryption of byte arrays, each operation optionally with a seed text. A
// seed that is present and not blank (some character above U+0020) is mixed
// into the random source the cipher draws from; it never makes a result
// follow from it. Failures are CrypterException.
class Crypter {
public:
    using Seed = std::optional<std::string_view>;

    virtual ~Crypter() = default;
    virtual std::vector<std::uint8_t> decrypt(std::span<const std::uint8_t> data) const = 0;
    virtual std::vector<std::uint8_t> decrypt(std::span<const std::uint8_t> data, Seed seed) const = 0;
    virtual std::vector<std::uint8_t> encrypt(std::span<const std::uint8_t> data) const = 0;
    virtual std::vector<std::uint8_t> encrypt(std::span<const std::uint8_t> data, Seed seed) const = 0;
};

using CrypterPtr = std::shared_ptr<const Crypter>;

}  // namespace digitalsignatures::crypt
