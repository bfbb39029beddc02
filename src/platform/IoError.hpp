#pragma once
#include "platform/Exception.hpp"

namespace platform {

// A read, write, open or transfer that failed: files, streams, archives, the
// network. Raised with the lower failure as cause where there is one.
class IoError : public Exception {
public:
    using Exception::Exception;
};

}  // namespace platform
