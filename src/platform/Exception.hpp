#pragma once
#include <exception>
#include <stdexcept>
#include <string>

namespace platform {

// A run-time failure that keeps an optional cause. Built from a cause alone it
// takes the cause's text as its message. A failure may also have no message
// at all (hasMessage() false); log lines then print "null".
class Exception : public std::runtime_error {
public:
    explicit Exception(std::string message);
    Exception(std::string message, std::exception_ptr cause);
    explicit Exception(std::exception_ptr cause);

    const std::exception_ptr& cause() const noexcept { return cause_; }
    bool hasMessage() const noexcept { return hasMessage_; }

protected:
    struct NoMessage {};
    explicit Exception(NoMessage);
    Exception(NoMessage, std::exception_ptr cause);

private:
    std::exception_ptr cause_;
    bool hasMessage_ = true;
};

// The text of any exception pointer ("null" when absent or without message).
std::string messageOf(const std::exception_ptr& e);
// The message of a failure, or "null" when it has none.
std::string messageOf(const std::exception& e);

// The failure and its causes, one per line ("Caused by: " before each cause),
// written to standard error: the report of a failure that is caught and
// answered with a default.
void printStackTrace(const std::exception_ptr& e) noexcept;

}  // namespace platform
