#include "digitalsignatures/extension/ModalPasswordCallbackHandler.hpp"

#include <dlfcn.h>

#include <array>
#include <cstdlib>
#include <filesystem>
#include <mutex>
#include <string>

#include <openssl/crypto.h>

#include "platform/Exception.hpp"
#include "platform/Resources.hpp"
#include "platform/dialog/PinDialogModule.h"

namespace digitalsignatures::extension {

namespace {

// Beside the program when it is there, else where the system's loader
// finds libraries.
std::string modulePath() {
    std::error_code ec;
    const std::filesystem::path program = std::filesystem::read_symlink("/proc/self/exe", ec);
    if (!ec) {
        std::filesystem::path beside = program.parent_path() / TALVOR_PIN_DIALOG_MODULE;
        if (std::filesystem::is_regular_file(beside, ec)) return beside.string();
    }
    return TALVOR_PIN_DIALOG_MODULE;
}

// The dialog module, loaded the first time a PIN is asked and kept for the
// life of the process (the toolkit keeps its display connection).
talvor_pin_dialog_ask_fn dialogEntry() {
    static std::mutex loading;
    static talvor_pin_dialog_ask_fn entry = nullptr;
    std::lock_guard lock(loading);
    if (entry != nullptr) return entry;
    void* module = ::dlopen(modulePath().c_str(), RTLD_NOW | RTLD_LOCAL);
    if (module == nullptr) {
        const char* why = ::dlerror();
        throw platform::Exception(std::string("The PIN dialog cannot be loaded: ") + (why ? why : "null"));
    }
    entry = reinterpret_cast<talvor_pin_dialog_ask_fn>(::dlsym(module, TALVOR_PIN_DIALOG_ENTRY));
    if (entry == nullptr) {
        ::dlclose(module);
        throw platform::Exception("The PIN dialog cannot be loaded: no " TALVOR_PIN_DIALOG_ENTRY);
    }
    return entry;
}

}  // namespace

void ModalPasswordCallbackHandler::handle(PasswordCallback& callback) {
    // Without a display the module is not even loaded (nor needs to exist).
    const char* display = std::getenv("DISPLAY");
    if (display == nullptr || *display == '\0') throw platform::Exception(NO_DISPLAY);
    const auto logo = platform::Resources::find("digitalsignatures/extension/logo_talvor.png");
    const talvor_pin_dialog_request request{TITLE, callback.prompt.c_str(), callback.echoOn ? 1 : 0,
                                            logo ? logo->data() : nullptr, logo ? logo->size() : 0};
    std::array<char, TALVOR_PIN_DIALOG_MAX> pin;
    std::size_t length = 0;
    const int result = dialogEntry()(&request, pin.data(), pin.size(), &length);
    if (result == TALVOR_PIN_DIALOG_ACCEPTED) callback.password.emplace(std::string_view(pin.data(), length));
    OPENSSL_cleanse(pin.data(), pin.size());
    switch (result) {
        case TALVOR_PIN_DIALOG_ACCEPTED: return;
        case TALVOR_PIN_DIALOG_NO_DISPLAY: throw platform::Exception(NO_DISPLAY);
        case TALVOR_PIN_DIALOG_CANCELED: throw platform::Exception(CANCELED);
        default: throw platform::Exception("The PIN dialog failed");
    }
}

}  // namespace digitalsignatures::extension
