#pragma once
#include <cstddef>
#include <string>
#include <string_view>

#include "platform/Exception.hpp"

namespace platform {

// Text that does not match a date or number pattern; carries the text and the
// index (in UTF-8 bytes of the text) at which reading stopped.
class ParseException : public Exception {
public:
    ParseException(std::string message, std::string text, std::size_t errorOffset)
        : Exception(std::move(message)), text_(std::move(text)), errorOffset_(errorOffset) {}

    const std::string& text() const noexcept { return text_; }
    std::size_t errorOffset() const noexcept { return errorOffset_; }

private:
    std::string text_;
    std::size_t errorOffset_;
};

}  // namespace platform
