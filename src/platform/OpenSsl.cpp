#include "platform/OpenSsl.hpp"

#include <atomic>
#include <cstdlib>
#include <dlfcn.h>
#include <mutex>
#include <vector>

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

namespace {

// Kept loaded for the life of the process, unloaded at exit so that nothing
// of them is left behind.
void keepLoaded(OSSL_PROVIDER* provider) {
    static std::mutex lock;
    static std::vector<OSSL_PROVIDER*> loaded;
    std::lock_guard guard(lock);
    if (loaded.empty())
        std::atexit([] {
            std::lock_guard g(lock);
            for (auto p = loaded.rbegin(); p != loaded.rend(); ++p) OSSL_PROVIDER_unload(*p);
        });
    loaded.push_back(provider);
}

// The legacy provider is a module that links the system's shared libcrypto.
// In a program that carries its own copy of libcrypto it would bring in a
// second one: two sets of global state, and its errors lost to ours.
bool libcryptoIsShared() {
    Dl_info crypto{}, ours{};
    if (::dladdr(reinterpret_cast<void*>(&OPENSSL_init_crypto), &crypto) == 0) return false;
    if (::dladdr(reinterpret_cast<void*>(&libcryptoIsShared), &ours) == 0) return false;
    return crypto.dli_fbase != ours.dli_fbase;
}

std::atomic<bool> legacyLoaded{false};

}  // namespace

void initialize() {
    static const bool once = [] {
        if (!libcryptoIsShared()) OPENSSL_init_crypto(OPENSSL_INIT_NO_LOAD_CONFIG, nullptr);
        return true;
    }();
    (void)once;
}

void ensureProviders() {
    static std::once_flag once;
    std::call_once(once, [] {
        initialize();
        if (OSSL_PROVIDER* p = OSSL_PROVIDER_load(nullptr, "default")) keepLoaded(p);
        ERR_clear_error();
    });
}

void ensureLegacyProvider() {
    if (legacyLoaded.load(std::memory_order_acquire)) return;
    ensureProviders();
    static std::mutex lock;
    std::lock_guard guard(lock);
    if (legacyLoaded.load(std::memory_order_relaxed)) return;
    if (!libcryptoIsShared())
        throw platform::Exception(
            "The legacy algorithms (DES, RC2, RC4, Blowfish) are not available in this program: it is built with "
            "its own libcrypto, and OpenSSL's legacy provider would load a second one");
    OSSL_PROVIDER* legacy = OSSL_PROVIDER_load(nullptr, "legacy");
    if (legacy == nullptr) throw OpenSslError("OSSL_PROVIDER_load legacy");
    keepLoaded(legacy);
    legacyLoaded.store(true, std::memory_order_release);
}

bool loadLegacyForUnsupported() {
    if (legacyLoaded.load(std::memory_order_acquire)) return false;
    // The failed fetch is the first error; the layers above it add theirs.
    const auto unsupported = [](unsigned long code) { return code != 0 && ERR_GET_REASON(code) == ERR_R_UNSUPPORTED; };
    if (!unsupported(ERR_peek_error()) && !unsupported(ERR_peek_last_error())) return false;
    ERR_clear_error();
    ensureLegacyProvider();
    return true;
}

}  // namespace platform::ossl
