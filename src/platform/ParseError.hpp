#pragma once
#include <cstddef>
#include <string>
#include <string_view>

#include "platform/Exception.hpp"

namespace platform {

// Text that does not read in its expected form (a date or number pattern, a
// properties escape); carries the text and the index at which reading stopped
// (UTF-8 bytes; UTF-16 units for a properties escape).
class ParseError : public Exception {
public:
    ParseError(std::string message, std::string text, std::size_t errorOffset)
        : Exception(std::move(message)), text_(std::move(text)), errorOffset_(errorOffset) {}

    const std::string& text() const noexcept { return text_; }
    std::size_t errorOffset() const noexcept { return errorOffset_; }

private:
    std::string text_;
    std::size_t errorOffset_;
};

}  // namespace platform
