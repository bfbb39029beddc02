/*
 * Gives signature failures their own type, which handlers for SecurityException also catch.
 */
#pragma once
#include "digitalsignatures/SecurityException.hpp"

namespace digitalsignatures::sign {

class SignerException : public SecurityException {
public:
    using SecurityException::SecurityException;
};

}  // namespace digitalsignatures::sign
