#pragma once
#include <string_view>

#include "digitalsignatures/util/PropertiesReader.hpp"

namespace digitalsignatures::util {

// The line-oriented properties format: ISO 8859-1 bytes, \uXXXX escapes,
// '#'/'!' comments, backslash continuation lines, "key=value", "key: value"
// or "key value".
class PlainPropertiesReader final : public PropertiesReader {
public:
    Properties getProperties(std::istream& in) const override;

    // The same rules over text already in memory. A malformed \uXXXX escape
    // raises platform::ParseError.
    static Properties parse(std::string_view latin1);

private:
    friend class PropertiesReader;
    PlainPropertiesReader() = default;
};

}  // namespace digitalsignatures::util
