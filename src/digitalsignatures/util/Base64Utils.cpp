/*
 * Wraps the platform Base64 codec for byte arrays and text. Each encoder first runs checkSize on
 * the raw length, so oversized input is refused before output is built, and then encodes in the
 * line-broken Mime layout. Byte input ends without a line end, while the text form adds one.
 * Decoding has no size check.
 */
#include "digitalsignatures/util/Base64Utils.hpp"

#include <limits>
#include <stdexcept>

#include "platform/codec/Base64.hpp"

namespace digitalsignatures::util {

namespace b64 = platform::base64;

namespace {

// The encoded size, counting a CR LF after every line, is capped at the
// largest signed 32-bit count, as peers reading it expect.
void checkSize(std::size_t inputSize) {
    constexpr std::size_t kMax = std::numeric_limits<std::int32_t>::max();
    const std::size_t chars = b64::encodedLength(inputSize, b64::Layout::Standard);
    // The division rounds up to whole lines, each counted with its CR LF. For example, 57 input
    // bytes give 76 characters, one line and a total of 78, while 58 bytes give 80 characters, two
    // lines and 84.
    const std::size_t total = chars + 2 * ((chars + 75) / 76);
    if (total > kMax) {
        throw std::invalid_argument("Input array too big, the output array would be bigger (" + std::to_string(total) +
                                    ") than the specified maximum size of " + std::to_string(kMax));
    }
}

}  // namespace

std::vector<std::uint8_t> Base64Utils::encodeBytes(std::span<const std::uint8_t> bytes) {
    checkSize(bytes.size());
    const std::string text = b64::encode(bytes, b64::Layout::Mime);
    return std::vector<std::uint8_t>(text.begin(), text.end());
}

std::optional<std::vector<std::uint8_t>> Base64Utils::toBase64(const std::optional<std::vector<std::uint8_t>>& bytes) {
    if (!bytes) return std::nullopt;
    return encodeBytes(*bytes);
}

std::string Base64Utils::toBase64(std::string_view text) {
    checkSize(text.size());
    std::string out = b64::encode(text, b64::Layout::Mime);
    // Empty text must stay empty instead of turning into a lone CR LF.
    if (!out.empty()) out += "\r\n";
    return out;
}

std::vector<std::uint8_t> Base64Utils::decodeBytes(std::span<const std::uint8_t> base64) { return b64::decode(base64); }

std::optional<std::vector<std::uint8_t>> Base64Utils::fromBase64(
    const std::optional<std::vector<std::uint8_t>>& base64) {
    if (!base64) return std::nullopt;
    return decodeBytes(*base64);
}

std::string Base64Utils::fromBase64(std::string_view base64) {
    const auto bytes = b64::decode(base64);
    return std::string(bytes.begin(), bytes.end());
}

}  // namespace digitalsignatures::util
