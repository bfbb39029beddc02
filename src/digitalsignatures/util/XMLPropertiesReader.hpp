#pragma once
#include <string_view>

#include "digitalsignatures/util/PropertiesReader.hpp"

namespace digitalsignatures::util {

// The XML properties format: a <properties> root with an optional <comment>
// and <entry key="...">value</entry> elements, in the encoding the document
// declares. Document type declarations are checked by name only: nothing is
// fetched and no entity is declared or expanded.
class XMLPropertiesReader final : public PropertiesReader {
public:
    Properties getProperties(std::istream& in) const override;

    static Properties parse(std::string_view document);

private:
    friend class PropertiesReader;
    XMLPropertiesReader() = default;
};

}  // namespace digitalsignatures::util
