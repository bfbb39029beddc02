#pragma once
#include "platform/Exception.hpp"

namespace platform {

// An algorithm name that no cipher or key generator of the platform serves.
class NoSuchAlgorithmError : public Exception {
public:
    using Exception::Exception;
};

}  // namespace platform
