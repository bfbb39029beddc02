#pragma once
#include "platform/Exception.hpp"

namespace platform {

// Signature bytes that cannot be read as a signature of their scheme (as
// opposed to a readable signature that does not match: that is false).
class MalformedSignatureError : public Exception {
public:
    using Exception::Exception;
};

}  // namespace platform
