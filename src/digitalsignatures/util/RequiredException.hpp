#pragma once
#include "platform/Exception.hpp"

namespace digitalsignatures::util {

// Raised by the Require checks; the message is the failed check's key.
// Stands outside both library exception roots.
class RequiredException : public platform::Exception {
public:
    RequiredException() : platform::Exception(NoMessage{}) {}
    using platform::Exception::Exception;
};

}  // namespace digitalsignatures::util
