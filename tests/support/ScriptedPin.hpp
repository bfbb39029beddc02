#pragma once
#include <deque>
#include <optional>
#include <string>
#include <vector>

#include "digitalsignatures/extension/ModalPasswordCallbackHandler.hpp"
#include "digitalsignatures/extension/PasswordCallback.hpp"
#include "platform/Exception.hpp"

namespace testenv {

// Answers the host's PIN and password prompts from a script: an answer, or
// a cancel (absent, or the script ran out). Keeps the prompts it was shown.
class ScriptedPin : public digitalsignatures::extension::CallbackHandler {
public:
    std::deque<std::optional<std::string>> answers;
    std::vector<std::string> prompts;

    void handle(digitalsignatures::extension::PasswordCallback& callback) override {
        prompts.push_back(callback.prompt);
        std::optional<std::string> answer;
        if (!answers.empty()) {
            answer = answers.front();
            answers.pop_front();
        }
        if (!answer) throw platform::Exception(digitalsignatures::extension::ModalPasswordCallbackHandler::CANCELED);
        callback.password.emplace(*answer);
    }
};

}  // namespace testenv
