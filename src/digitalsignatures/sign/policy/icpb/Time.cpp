/*
 * Reads a DER time into the optional member; a text that does not read is rethrown as a DerError
 * that names the element type and keeps the original error as cause.
 */
#include "digitalsignatures/sign/policy/icpb/Time.hpp"

#include <exception>

namespace digitalsignatures::sign::policy::icpb {

void Time::parse(const platform::der::Element& element) {
    // Returns without touching time, so an earlier value stays.
    if (!element.isGeneralizedTime() && !element.isUtcTime()) return;
    try {
        time = element.time();
    } catch (const platform::der::DerError&) {
        throw platform::der::DerError(element.typeName() + " text does not read", std::current_exception());
    }
}

}  // namespace digitalsignatures::sign::policy::icpb
