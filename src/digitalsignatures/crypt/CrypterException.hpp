/*
 * Gives crypter failures a type of their own, with SecurityException's constructors inherited
 * unchanged.
 */
#pragma once
#include "digitalsignatures/SecurityException.hpp"

namespace digitalsignatures::crypt {

class CrypterException : public SecurityException {
public:
    using SecurityException::SecurityException;
};

}  // namespace digitalsignatures::crypt
