#pragma once
#include "platform/Exception.hpp"

namespace digitalsignatures {

// Root of the library's general (non-security) failures; never raised itself.
class DelegateException : public platform::Exception {
protected:
    using platform::Exception::Exception;
};

}  // namespace digitalsignatures
