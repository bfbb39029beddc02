/*
 * Checks the message and cause while the base class is being initialised, so a refused argument
 * throws from the helper and no ImprobableException comes into being.
 */
#include "digitalsignatures/ImprobableException.hpp"

#include "digitalsignatures/util/Assert.hpp"

namespace digitalsignatures {

namespace {

// The message is checked before the cause.
std::string checkedMessage(std::optional<std::string_view> message, const std::exception_ptr* cause = nullptr) {
    util::Assert::notEmpty(message, "message");
    // A null pointer here means the message-only constructor, which has no cause to check.
    if (cause) util::Assert::notNull(*cause, "cause");
    return std::string(*message);
}

std::exception_ptr checkedCause(std::exception_ptr cause) {
    util::Assert::notNull(cause, "cause");
    return cause;
}

}  // namespace

ImprobableException::ImprobableException(std::optional<std::string_view> message)
    : DelegateException(checkedMessage(message)) {}

// The cause is copied, not moved: argument order is unspecified, so a move could empty it before
// checkedMessage looks.
ImprobableException::ImprobableException(std::optional<std::string_view> message, std::exception_ptr cause)
    : DelegateException(checkedMessage(message, &cause), cause) {}

ImprobableException::ImprobableException(std::exception_ptr cause) : DelegateException(checkedCause(std::move(cause))) {}

}  // namespace digitalsignatures
