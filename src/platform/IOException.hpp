#pragma once
#include "platform/Exception.hpp"

namespace platform {

// An input/output failure reported by our own code (a stream that has no
// data to give, an operation a stream kind does not offer).
class IOException : public Exception {
public:
    using Exception::Exception;
};

}  // namespace platform
