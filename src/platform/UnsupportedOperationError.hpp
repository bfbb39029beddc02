#pragma once
#include "platform/Exception.hpp"

namespace platform {

// An operation that a class does not offer at all (a store kept only in
// memory asked to read a stream). Carries no message.
class UnsupportedOperationError : public Exception {
public:
    UnsupportedOperationError() : Exception(NoMessage{}) {}
};

}  // namespace platform
