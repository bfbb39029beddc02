#pragma once
#include "digitalsignatures/extension/PasswordCallback.hpp"

namespace digitalsignatures::extension {

// The PIN dialog: "Login / PIN", the prompt over a masked field, OK and
// Cancel; modal, centred, above other windows, with the program's logo. The
// calling thread waits until it is closed. One dialog at a time per process.
class ModalPasswordCallbackHandler final : public CallbackHandler {
public:
    static constexpr const char* TITLE = "Login / PIN";
    static constexpr const char* CANCELED = "Password Callback canceled by user";
    static constexpr const char* NO_DISPLAY = "No display to show the PIN dialog on";

    // Throws platform::Exception(CANCELED) on Cancel or a closed window, and
    // platform::Exception(NO_DISPLAY) at once when there is no X display.
    void handle(PasswordCallback& callback) override;
};

}  // namespace digitalsignatures::extension
