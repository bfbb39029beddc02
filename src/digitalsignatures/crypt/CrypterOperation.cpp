#include "digitalsignatures/crypt/CrypterOperation.hpp"

#include <exception>

#include "digitalsignatures/crypt/CrypterException.hpp"
#include "platform/Ascii.hpp"
#include "platform/OpenSsl.hpp"
#include "platform/Random.hpp"
#include "platform/keys/Cipher.hpp"
#include "platform/keys/InvalidKeyError.hpp"
#include "platform/keys/NoSuchAlgorithmError.hpp"

namespace digitalsignatures::crypt {

bool isUsableSeed(std::optional<std::string_view> seed) noexcept { return seed && !platform::ascii::isBlank(*seed); }

bool addUsableSeed(std::optional<std::string_view> seed) {
    if (!isUsableSeed(seed)) return false;
    platform::random::addSeed(std::span(reinterpret_cast<const std::uint8_t*>(seed->data()), seed->size()));
    return true;
}

std::vector<std::uint8_t> runOperation(CrypterOperation::Key key, CrypterOperation::Mode mode,
                                       std::span<const std::uint8_t> data, std::optional<std::string_view> seed) {
    try {
        return CrypterOperation(key, mode, data, seed).execute();
    } catch (...) {
        throw CrypterException(std::current_exception());
    }
}

std::vector<std::uint8_t> CrypterOperation::execute() const {
    addUsableSeed(seed_);
    const auto direction =
        mode_ == Mode::ENCRYPT ? platform::cipher::Direction::Encrypt : platform::cipher::Direction::Decrypt;
    try {
        return std::visit([&](const auto& key) { return platform::cipher::run(key.get(), direction, data_); }, key_);
    } catch (const platform::ossl::OpenSslError&) {
        throw CrypterException(std::current_exception());
    } catch (const platform::InvalidKeyError&) {
        throw CrypterException(std::current_exception());
    } catch (const platform::NoSuchAlgorithmError&) {
        throw CrypterException(std::current_exception());
    }
}

}  // namespace digitalsignatures::crypt
