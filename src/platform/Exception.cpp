/*
 * Keeps a failure together with its cause and turns either into text for logs. textOf finds the
 * text behind an exception pointer; the cause-only constructor and messageOf use it, and
 * printStackTrace words each line through messageOf. A flag tells a missing message from an empty
 * one, since what() is "" for both.
 */
#include "platform/Exception.hpp"

#include <cstdio>

namespace platform {

namespace {

std::string textOf(const std::exception_ptr& cause, bool& hasText) {
    hasText = static_cast<bool>(cause);
    if (!cause) return {};
    try {
        // The pointer cannot be inspected directly, so it is thrown again. Exception must be
        // caught before its base std::exception, or the missing-message flag would be lost.
        std::rethrow_exception(cause);
    } catch (const Exception& e) {
        hasText = e.hasMessage();
        return e.what();
    } catch (const std::exception& e) {
        return e.what();
    } catch (...) {
        return "unknown failure";
    }
}

std::string textOf(const std::exception_ptr& cause) {
    bool ignored = false;
    return textOf(cause, ignored);
}

bool causeHasMessage(const std::exception_ptr& cause) {
    bool has = false;
    textOf(cause, has);
    return has;
}

}  // namespace

Exception::Exception(std::string message) : std::runtime_error(std::move(message)) {}

Exception::Exception(std::string message, std::exception_ptr cause)
    : std::runtime_error(std::move(message)), cause_(std::move(cause)) {}

// Members are set in declaration order, so cause_ has already taken the pointer when hasMessage_
// is worked out; that step must read cause_, not the emptied parameter.
Exception::Exception(std::exception_ptr cause)
    : std::runtime_error(textOf(cause)), cause_(std::move(cause)), hasMessage_(causeHasMessage(cause_)) {}

Exception::Exception(NoMessage) : std::runtime_error(""), hasMessage_(false) {}

Exception::Exception(NoMessage, std::exception_ptr cause)
    : std::runtime_error(""), cause_(std::move(cause)), hasMessage_(false) {}

std::string messageOf(const std::exception_ptr& e) {
    bool has = false;
    std::string text = textOf(e, has);
    return has ? text : "null";
}

std::string messageOf(const std::exception& e) {
    if (auto* own = dynamic_cast<const Exception*>(&e); own && !own->hasMessage()) return "null";
    return e.what();
}

void printStackTrace(const std::exception_ptr& e) noexcept {
    try {
        std::string text;
        std::exception_ptr current = e;
        // Bounded: a cause chain is never this deep, a cycle would be.
        for (int depth = 0; current && depth < 16; ++depth) {
            if (depth > 0) text += "Caused by: ";
            text += messageOf(current) + '\n';
            // Stays null for types other than Exception, which carry no cause here, and so ends
            // the loop.
            std::exception_ptr next;
            try {
                std::rethrow_exception(current);
            } catch (const Exception& failure) {
                next = failure.cause();
            } catch (...) {
            }
            current = next;
        }
        std::fputs(text.c_str(), stderr);
    } catch (...) {
    }
}

}  // namespace platform
