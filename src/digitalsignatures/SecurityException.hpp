#pragma once
#include "platform/Exception.hpp"

namespace digitalsignatures {

// Root of every failure from cryptography, certificates, keys, stores,
// signing and time stamps. Each package has its own kind below it.
class SecurityException : public platform::Exception {
public:
    using platform::Exception::Exception;
};

}  // namespace digitalsignatures
