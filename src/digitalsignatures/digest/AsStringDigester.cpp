/*
 * Copies the digest output into a string byte for byte, with no conversion of its own.
 */
#include "digitalsignatures/digest/AsStringDigester.hpp"

#include "digitalsignatures/util/Assert.hpp"

namespace digitalsignatures::digest {

std::string AsStringDigester::digestAsString(std::string_view str) const {
    util::Assert::notEmpty(str, "str");
    // Views the text's bytes in place; the blank check above applies to this overload only.
    return digestAsString(std::span(reinterpret_cast<const std::uint8_t*>(str.data()), str.size()));
}

std::string AsStringDigester::digestAsString(std::span<const std::uint8_t> data) const {
    const auto out = digest(data);
    return {out.begin(), out.end()};
}

}  // namespace digitalsignatures::digest
