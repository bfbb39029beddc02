/*
 * Text is viewed as bytes without conversion, run through the inherited seeded decrypt or encrypt,
 * and the result copied into a string. The text forms add only the argument check and then call
 * the span forms, which accept empty data unchecked.
 */
#include "digitalsignatures/crypt/AsStringCrypter.hpp"

#include "digitalsignatures/util/Assert.hpp"

namespace digitalsignatures::crypt {

namespace {

// The span borrows the characters, so the text must outlive its use.
std::span<const std::uint8_t> bytesOf(std::string_view text) {
    return {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()};
}

std::string textOf(const std::vector<std::uint8_t>& bytes) { return {bytes.begin(), bytes.end()}; }

}  // namespace

std::string AsStringCrypter::decryptAsString(std::string_view text, Seed seed) const {
    util::Assert::notEmpty(text, "str");
    return decryptAsString(bytesOf(text), seed);
}

std::string AsStringCrypter::decryptAsString(std::span<const std::uint8_t> data, Seed seed) const {
    return textOf(decrypt(data, seed));
}

std::string AsStringCrypter::encryptAsString(std::string_view text, Seed seed) const {
    util::Assert::notEmpty(text, "str");
    return encryptAsString(bytesOf(text), seed);
}

std::string AsStringCrypter::encryptAsString(std::span<const std::uint8_t> data, Seed seed) const {
    return textOf(encrypt(data, seed));
}

}  // namespace digitalsignatures::crypt
