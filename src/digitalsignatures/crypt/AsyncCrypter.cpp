/*
 * Holds a key pair, generated here or handed in, and gives one half of it to runOperation for each
 * call. The key type is settled once in the constructor and is only reported afterwards; encrypt
 * and decrypt do not consult it.
 */
#include "digitalsignatures/crypt/AsyncCrypter.hpp"

#include <exception>
#include <stdexcept>

#include "digitalsignatures/crypt/CrypterException.hpp"
#include "digitalsignatures/crypt/CrypterOperation.hpp"

namespace digitalsignatures::crypt {

namespace {

int defaultBits(platform::KeyAlgorithm algorithm) { return algorithm == platform::KeyAlgorithm::EC ? 256 : 2048; }

platform::KeyPair generate(KeyPairType type, std::optional<std::string_view> seed) {
    // The seed goes in before the pair is generated, and its usability also decides the size: an
    // EC pair is asked for with 256 bits without a usable seed and with 1024 bits with one.
    const bool seeded = addUsableSeed(seed);
    const platform::KeyAlgorithm algorithm = getKeyAlgorithm(type);
    try {
        return platform::generateKeyPair(algorithm, seeded ? AsyncCrypter::DEFAULT_KEY_SIZE : defaultBits(algorithm));
    } catch (const platform::Exception&) {
        throw CrypterException(std::current_exception());
    } catch (const std::invalid_argument&) {
        throw CrypterException(std::current_exception());  // no key of that size
    }
}

// The private key's name decides when both halves are there. A name that matches no row gives an
// empty type and no error, so such a pair can still be held.
std::optional<KeyPairType> typeOf(const platform::KeyPair& pair) {
    std::string name;
    if (pair.privateKey) {
        name = pair.privateKey->algorithm();
    } else if (pair.publicKey) {
        name = pair.publicKey->algorithm();
    } else {
        return std::nullopt;
    }
    for (KeyPairType type : platform::enums::values<KeyPairType>()) {
        if (getAlgorithm(type) == name) return type;
    }
    return std::nullopt;
}

}  // namespace

AsyncCrypter::AsyncCrypter(KeyPairType type, std::optional<std::string_view> seed)
    : keyPair_(generate(type, seed)), keyPairType_(type) {}

// typeOf reads the member, because the parameter has been moved from by then. This relies on
// keyPair_ being declared before keyPairType_ in the class.
AsyncCrypter::AsyncCrypter(platform::KeyPair keyPair) : keyPair_(std::move(keyPair)), keyPairType_(typeOf(keyPair_)) {}

std::vector<std::uint8_t> AsyncCrypter::decrypt(std::span<const std::uint8_t> data, Seed seed) const {
    if (!keyPair_.publicKey) throw CrypterException(std::make_exception_ptr(std::logic_error("Public key is null")));
    return runOperation(std::cref(*keyPair_.publicKey), CrypterOperation::Mode::DECRYPT, data, seed);
}

std::vector<std::uint8_t> AsyncCrypter::encrypt(std::span<const std::uint8_t> data, Seed seed) const {
    if (!keyPair_.privateKey) throw CrypterException(std::make_exception_ptr(std::logic_error("Private key is null")));
    return runOperation(std::cref(*keyPair_.privateKey), CrypterOperation::Mode::ENCRYPT, data, seed);
}

std::optional<std::string_view> AsyncCrypter::getAlgorithm() const {
    if (!keyPairType_) return std::nullopt;
    // The namespace is needed because the member function of the same name hides the free one.
    return crypt::getAlgorithm(*keyPairType_);
}

}  // namespace digitalsignatures::crypt
