#pragma once
#include <stdexcept>
#include <string>

namespace platform {

// Text that does not read as a number of the asked kind (bad characters or
// out of range). An invalid argument, so callers may catch either.
class NumberFormatException : public std::invalid_argument {
public:
    explicit NumberFormatException(const std::string& message) : std::invalid_argument(message) {}

    // "For input string: "<text>"" as number readers word it.
    static NumberFormatException forInput(std::string_view text) {
        return NumberFormatException("For input string: \"" + std::string(text) + "\"");
    }
};

}  // namespace platform
