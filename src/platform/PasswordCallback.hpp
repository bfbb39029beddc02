#pragma once
#include <optional>
#include <string>

#include "platform/Secret.hpp"

namespace platform {

// One question for a password: the prompt to show and, once answered, the
// password. The password lives only here and is wiped with it.
struct PasswordCallback {
    PasswordCallback(std::string text, bool echo) : prompt(std::move(text)), echoOn(echo) {}

    std::string prompt;
    bool echoOn;
    std::optional<Secret> password;
};

// Answers password callbacks: the PIN dialog, a fixed PIN, or a scripted
// answer in tests.
class CallbackHandler {
public:
    virtual ~CallbackHandler() = default;
    // Fills callback.password, or throws platform::Exception when the user
    // gave none (cancelled, closed the window, no display).
    virtual void handle(PasswordCallback& callback) = 0;
};

}  // namespace platform
