/*
 * Gives key-store failures their own catchable type, built with the constructors of
 * SecurityException.
 */
#pragma once
#include "digitalsignatures/SecurityException.hpp"

namespace digitalsignatures::store {

class StoreException : public SecurityException {
public:
    using SecurityException::SecurityException;
};

}  // namespace digitalsignatures::store
