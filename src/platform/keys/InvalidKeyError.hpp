#pragma once
#include "platform/Exception.hpp"

namespace platform {

// Key data that does not decode as the expected structure, or a key of
// another algorithm than the one asked for.
class InvalidKeyError : public Exception {
public:
    using Exception::Exception;
};

}  // namespace platform
