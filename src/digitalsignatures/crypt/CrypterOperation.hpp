#pragma once
#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string_view>
#include <variant>
#include <vector>

#include "platform/EnumTable.hpp"
#include "platform/keys/PublicKey.hpp"
#include "platform/keys/SecretKey.hpp"
#include "platform/keys/SoftwarePrivateKey.hpp"

namespace digitalsignatures::crypt {

// One run of the platform cipher over the whole data, the transformation
// named by the key's algorithm alone (see platform::cipher). It refers to
// its key, data and seed, which must outlive it.
class CrypterOperation {
public:
    enum class Mode { ENCRYPT, DECRYPT };

    using Key = std::variant<std::reference_wrapper<const platform::SecretKey>,
                             std::reference_wrapper<const platform::PublicKey>,
                             std::reference_wrapper<const platform::SoftwarePrivateKey>>;

    CrypterOperation(Key key, Mode mode, std::span<const std::uint8_t> data,
                     std::optional<std::string_view> seed = std::nullopt)
        : key_(key), mode_(mode), data_(data), seed_(seed) {}

    // A seed that is present and not blank is mixed into the random source
    // first. What the platform refuses (unknown algorithm, bad key, bad
    // padding, a length the cipher cannot take) is a CrypterException with
    // the platform's failure as cause; anything else passes unchanged.
    std::vector<std::uint8_t> execute() const;

private:
    Key key_;
    Mode mode_;
    std::span<const std::uint8_t> data_;
    std::optional<std::string_view> seed_;
};

struct CrypterModeRow {
    CrypterOperation::Mode value;
    std::string_view name;
    int mode;  // the cipher's own number for the mode
};

}  // namespace digitalsignatures::crypt

template <>
struct platform::EnumRows<digitalsignatures::crypt::CrypterOperation::Mode> {
    using M = digitalsignatures::crypt::CrypterOperation::Mode;
    static constexpr std::array<digitalsignatures::crypt::CrypterModeRow, 2> rows{{
        {M::ENCRYPT, "ENCRYPT", 1},
        {M::DECRYPT, "DECRYPT", 2},
    }};
};

namespace digitalsignatures::crypt {

constexpr int getMode(CrypterOperation::Mode mode) { return platform::enums::row(mode).mode; }

// Present and not blank, the test every seed of the crypters passes.
bool isUsableSeed(std::optional<std::string_view> seed) noexcept;
// Mixes a usable seed, untrimmed, into the random source; true when it did.
bool addUsableSeed(std::optional<std::string_view> seed);

// One operation as a crypter runs it: every failure, a CrypterException of
// the operation's own included, is a CrypterException with it as cause.
std::vector<std::uint8_t> runOperation(CrypterOperation::Key key, CrypterOperation::Mode mode,
                                       std::span<const std::uint8_t> data, std::optional<std::string_view> seed);

}  // namespace digitalsignatures::crypt
