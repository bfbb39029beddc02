/*
 * Turns an element into text: a primitive UTF8String through stringValue, a constructed or
 * differently typed one through toString.
 */
#include "digitalsignatures/sign/FieldOfApplication.hpp"

namespace digitalsignatures::sign {

void FieldOfApplication::parse(const platform::der::Element& element) {
    value = element.isUniversal(platform::der::tag::Utf8String) && !element.constructed() ? element.stringValue()
                                                                                           : element.toString();
}

}  // namespace digitalsignatures::sign
