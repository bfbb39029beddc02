#pragma once
#include <istream>
#include <string>
#include <unordered_map>

namespace digitalsignatures::util {

// Text keys to text values (UTF-8); a later definition of a key replaces an
// earlier one.
using Properties = std::unordered_map<std::string, std::string>;

class PlainPropertiesReader;
class XMLPropertiesReader;

// Reads a properties table from a stream. The shared instances hold no state
// and may be used from any thread. The stream is never closed here.
class PropertiesReader {
public:
    virtual ~PropertiesReader() = default;

    // Raises ExecutionException (cause: the underlying failure) when the
    // stream cannot be read or holds no well-formed document.
    virtual Properties getProperties(std::istream& in) const = 0;

    static const PlainPropertiesReader& getPlainTextInstance();
    static const XMLPropertiesReader& getXMLInstance();

    // The same instances; during static initialisation use the getters.
    static const PlainPropertiesReader& PLAIN_TEXT_INSTANCE;
    static const XMLPropertiesReader& XML_INSTANCE;

protected:
    PropertiesReader() = default;
    PropertiesReader(const PropertiesReader&) = delete;
    PropertiesReader& operator=(const PropertiesReader&) = delete;
};

}  // namespace digitalsignatures::util
