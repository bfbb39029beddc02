#pragma once
#include <string>
#include <string_view>

#include "platform/Exception.hpp"

namespace platform {

// Text that does not read as a number of the asked kind (bad characters or
// out of range).
class NumberFormatError : public Exception {
public:
    using Exception::Exception;

    // "For input string: "<text>"" as number readers word it.
    static NumberFormatError forInput(std::string_view text) {
        return NumberFormatError("For input string: \"" + std::string(text) + "\"");
    }
};

}  // namespace platform
