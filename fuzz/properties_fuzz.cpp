// Both properties readers over the same outside text. A malformed document
// may be refused with an exception; nothing else may happen.
#include <cstddef>
#include <cstdint>
#include <exception>
#include <string_view>

#include "digitalsignatures/util/PlainPropertiesReader.hpp"
#include "digitalsignatures/util/XMLPropertiesReader.hpp"

using digitalsignatures::util::PlainPropertiesReader;
using digitalsignatures::util::XMLPropertiesReader;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    try {
        (void)PlainPropertiesReader::parse(text);
    } catch (const std::exception&) {
    }
    try {
        (void)XMLPropertiesReader::parse(text);
    } catch (const std::exception&) {
    }
    return 0;
}
