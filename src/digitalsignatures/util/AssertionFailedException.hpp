#pragma once
#include "platform/Exception.hpp"

namespace digitalsignatures::util {

// Raised by the Assert checks; the message is the failed check's key.
// Stands outside both library exception roots.
class AssertionFailedException : public platform::Exception {
public:
    AssertionFailedException() : platform::Exception(NoMessage{}) {}
    using platform::Exception::Exception;
};

}  // namespace digitalsignatures::util
