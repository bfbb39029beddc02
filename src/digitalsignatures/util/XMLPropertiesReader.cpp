/*
 * Reads an XML properties document into a table; the stream form loads the whole input and hands
 * it to parse.
 */
#include "digitalsignatures/util/XMLPropertiesReader.hpp"

#include <exception>
#include <string>

#include "digitalsignatures/ExecutionException.hpp"
#include "digitalsignatures/util/detail/ReadAll.hpp"
#include "platform/IoError.hpp"
#include "platform/PropertiesFormat.hpp"

namespace digitalsignatures::util {

Properties XMLPropertiesReader::parse(std::string_view document) {
    Properties table;
    try {
        platform::properties::readXml(document, [&table](std::string key, std::string value) {
            // When a key occurs more than once, the last entry wins.
            table.insert_or_assign(std::move(key), std::move(value));
        });
    } catch (const platform::IoError&) {
        // Keeps the original error as the cause; exceptions of other types pass through unchanged.
        throw ExecutionException(std::current_exception());
    }
    return table;
}

Properties XMLPropertiesReader::getProperties(std::istream& in) const {
    return parse(detail::readAll(in));
}

}  // namespace digitalsignatures::util
