/*
 * Turns properties text into a table of keys and values. The stream entry reads all bytes and
 * passes them to parse; the byte and UTF-16 entries differ only in the text they give the shared
 * platform parser.
 */
#include "digitalsignatures/util/PlainPropertiesReader.hpp"

#include <string>

#include "digitalsignatures/util/detail/PropertiesText.hpp"
#include "digitalsignatures/util/detail/ReadAll.hpp"
#include "platform/PropertiesFormat.hpp"

namespace digitalsignatures::util {

namespace {

// A later definition of a key replaces an earlier one.
platform::properties::PairSink into(Properties& table) {
    // The sink refers to the caller's table and must not outlive it. After a=1 and a=2 the table
    // holds a=2, where emplace would keep 1.
    return [&table](std::string key, std::string value) { table.insert_or_assign(std::move(key), std::move(value)); };
}

}  // namespace

Properties PlainPropertiesReader::parse(std::string_view latin1) {
    Properties table;
    platform::properties::readText(latin1, into(table));
    return table;
}

Properties detail::parsePropertiesText(std::u16string_view text) {
    Properties table;
    platform::properties::readText(text, into(table));
    return table;
}

Properties PlainPropertiesReader::getProperties(std::istream& in) const {
    return parse(detail::readAll(in));
}

}  // namespace digitalsignatures::util
