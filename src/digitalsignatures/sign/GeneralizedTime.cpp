/*
 * Reads a date out of a GeneralizedTime element and turns an optional date into text.
 */
#include "digitalsignatures/sign/GeneralizedTime.hpp"

#include <exception>

namespace digitalsignatures::sign {

void GeneralizedTime::parse(const platform::der::Element& element) {
    // Leaves the date as it was, so it is absent afterwards only if it was absent before.
    if (!element.isGeneralizedTime()) return;
    try {
        date = element.time();
    } catch (const platform::der::DerError&) {
        // The original error is passed along as the cause.
        throw platform::der::DerError("GeneralizedTime text does not read", std::current_exception());
    }
}

std::string dateText(const std::optional<platform::DateValue>& date) {
    return date ? platform::defaultDateText(*date) : "null";
}

}  // namespace digitalsignatures::sign
