/*
 * Turns OpenSSL's per-thread error queue into exception text, converts ASN.1 strings and loads the
 * providers. Errors that are tolerated rather than thrown are cleared from the queue, so they
 * cannot turn up in a later OpenSslError.
 */
#include "platform/OpenSsl.hpp"

#include <cstdlib>
#include <mutex>

#include <openssl/err.h>
#include <openssl/provider.h>

namespace platform::ossl {

namespace {

std::string describe(std::string_view function) {
    std::string text(function);
    text += " failed";
    unsigned long code = 0;
    bool first = true;
    // Each call removes the oldest entry, so two entries read "f failed: first; second" and an
    // empty queue gives just "f failed".
    while ((code = ERR_get_error()) != 0) {
        char buf[256];
        ERR_error_string_n(code, buf, sizeof buf);
        text += first ? ": " : "; ";
        text += buf;
        first = false;
    }
    return text;
}

}  // namespace

std::string utf8Of(const ASN1_STRING* s) {
    unsigned char* out = nullptr;
    const int n = ASN1_STRING_to_UTF8(&out, s);
    if (n < 0) {
        ERR_clear_error();
        return {};
    }
    // Takes the buffer before the string is built, so it is freed even if that throws.
    const BufferPtr<unsigned char> owned(out);
    return std::string(reinterpret_cast<char*>(out), static_cast<std::size_t>(n));
}

OpenSslError::OpenSslError(std::string_view function) : platform::Exception(describe(function)) {}

void ensureProviders() {
    static std::once_flag once;
    // Loading a provider explicitly turns off OpenSSL's automatic loading of "default", so that
    // one is named too. One that fails to load stays null and is skipped at exit.
    std::call_once(once, [] {
        // Kept loaded for the life of the process, unloaded at exit so that
        // nothing of them is left behind.
        static OSSL_PROVIDER* loaded[2] = {OSSL_PROVIDER_load(nullptr, "default"),
                                           OSSL_PROVIDER_load(nullptr, "legacy")};
        std::atexit([] {
            for (OSSL_PROVIDER* p : loaded)
                if (p) OSSL_PROVIDER_unload(p);
        });
        ERR_clear_error();
    });
}

}  // namespace platform::ossl
