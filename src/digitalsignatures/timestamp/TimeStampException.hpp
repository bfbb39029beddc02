/*
 * Gives time-stamp failures their own catchable type, built with the constructors of
 * SecurityException.
 */
#pragma once
#include "digitalsignatures/SecurityException.hpp"

namespace digitalsignatures::timestamp {

class TimeStampException : public SecurityException {
public:
    using SecurityException::SecurityException;
};

}  // namespace digitalsignatures::timestamp
