/*
 * Error type for digest failures, constructed in the same ways as SecurityException.
 */
#pragma once
#include "digitalsignatures/SecurityException.hpp"

namespace digitalsignatures::digest {

class DigesterException : public SecurityException {
public:
    using SecurityException::SecurityException;
};

}  // namespace digitalsignatures::digest
