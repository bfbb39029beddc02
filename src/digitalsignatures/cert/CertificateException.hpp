/*
 * Gives certificate failures their own type, which handlers for SecurityException catch too.
 */
#pragma once
#include "digitalsignatures/SecurityException.hpp"

namespace digitalsignatures::cert {

class CertificateException : public SecurityException {
public:
    using SecurityException::SecurityException;
};

}  // namespace digitalsignatures::cert
