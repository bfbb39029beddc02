/*
 * Creates the two shared readers, each as a function-local static that is built once at its first
 * use, even when threads call together.
 */
#include "digitalsignatures/util/PropertiesReader.hpp"

#include "digitalsignatures/util/PlainPropertiesReader.hpp"
#include "digitalsignatures/util/XMLPropertiesReader.hpp"

namespace digitalsignatures::util {

const PlainPropertiesReader& PropertiesReader::getPlainTextInstance() {
    static const PlainPropertiesReader instance;
    return instance;
}

const XMLPropertiesReader& PropertiesReader::getXMLInstance() {
    static const XMLPropertiesReader instance;
    return instance;
}

// Bound through the getters so that both routes name the same object. The order of static
// initialisation between source files is not fixed, so these may still be unbound there.
const PlainPropertiesReader& PropertiesReader::PLAIN_TEXT_INSTANCE = PropertiesReader::getPlainTextInstance();
const XMLPropertiesReader& PropertiesReader::XML_INSTANCE = PropertiesReader::getXMLInstance();

}  // namespace digitalsignatures::util
