#pragma once
#include "platform/Exception.hpp"

namespace platform {

// Outside data that ends before a position its own form promises (the lone
// last digit of a hex text of odd length).
class IndexOutOfBoundsError : public Exception {
public:
    using Exception::Exception;
};

}  // namespace platform
