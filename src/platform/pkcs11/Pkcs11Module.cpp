/*
 * Loads PKCS#11 libraries, initialises them once and shuts them down at process exit. A registry
 * guarded by a mutex keeps every loaded module, so loading the same library again gives the same
 * object. Each module remembers whether its own C_Initialize call succeeded, and only then calls
 * C_Finalize. The slot and token queries go through the library's function list and turn bad
 * return values into exceptions.
 */
#include "platform/pkcs11/Pkcs11Module.hpp"

#include <dlfcn.h>

#include <cstdlib>
#include <mutex>

namespace platform::pkcs11 {

struct ModuleRegistry {
    std::mutex mutex;
    // Shared ownership keeps a module alive after its last user is gone, until the process ends or
    // resetForTests clears the list.
    std::vector<std::shared_ptr<Pkcs11Module>> modules;

    static ModuleRegistry& instance() {
        // Built on first use, which in load comes before the atexit registration. Exit handlers
        // run in reverse order, so finalizeAll still finds the registry intact.
        static ModuleRegistry registry;
        return registry;
    }

    // Runs from atexit. A handler is registered after every new module has
    // been loaded, so it runs before that module's own static destructors.
    static void finalizeAll() noexcept {
        auto& r = instance();
        std::lock_guard lock(r.mutex);
        for (auto& m : r.modules) m->finalize();
    }
};

Pkcs11Module::Pkcs11Module(Key, std::string path, void* handle, CK_FUNCTION_LIST* functions,
                           bool ownsInitialisation, bool serialized)
    : path_(std::move(path)), handle_(handle), functions_(functions), ownsInitialisation_(ownsInitialisation),
      serialized_(serialized) {}

void Pkcs11Module::finalize() noexcept {
    // Only the first caller gets past the exchange. finalizeAll is registered once per new module
    // and visits all modules each time, so repeated calls must do nothing.
    if (finalized_.exchange(true, std::memory_order_acq_rel)) return;
    // If the library was already initialised by other code in the process, shutting it down is
    // left to that code.
    if (!ownsInitialisation_) return;
    std::lock_guard guard(lock_);
    functions_->C_Finalize(nullptr);
}

std::shared_ptr<Pkcs11Module> Pkcs11Module::load(const std::string& path) {
    auto& registry = ModuleRegistry::instance();
    std::lock_guard lock(registry.mutex);

    // Clears an older error, so that the text read below belongs to this dlopen.
    dlerror();
    void* handle = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (handle == nullptr) {
        const char* text = dlerror();
        throw Pkcs11LibraryError("dlopen", text != nullptr ? text : "cannot load " + path);
    }
    for (auto& m : registry.modules) {
        // dlopen returns the same handle for a library that is already loaded, even through
        // another path such as a symbolic link. A finalized module is not handed out again; the
        // code goes on and initialises the library anew.
        if (m->handle_ == handle && !m->finalized()) {
            dlclose(handle);  // drop the extra reference; the module stays loaded
            return m;
        }
    }

    auto getFunctionList = reinterpret_cast<CK_C_GetFunctionList>(dlsym(handle, "C_GetFunctionList"));
    if (getFunctionList == nullptr) {
        dlclose(handle);
        throw Pkcs11LibraryError("C_GetFunctionList", path + " does not export C_GetFunctionList");
    }
    CK_FUNCTION_LIST* functions = nullptr;
    CK_RV rv = getFunctionList(&functions);
    if (rv != CKR_OK || functions == nullptr) {
        dlclose(handle);
        // A library may answer CKR_OK and still give no list. That case is reported as
        // CKR_GENERAL_ERROR, since a failure named CKR_OK would mislead.
        throw Pkcs11LibraryError("C_GetFunctionList",
                                 "C_GetFunctionList failed: " + rvName(rv == CKR_OK ? CKR_GENERAL_ERROR : rv));
    }
    // Several threads (the message loop, the forwarded requests) may use it.
    CK_C_INITIALIZE_ARGS args{};
    args.flags = CKF_OS_LOCKING_OK;
    rv = functions->C_Initialize(&args);
    bool serialized = false;
    if (rv == CKR_CANT_LOCK) {
        // The library cannot use the system's locks. Without arguments it is initialised for use
        // by one thread at a time, and serialized records this for the module.
        rv = functions->C_Initialize(nullptr);
        serialized = true;
    }
    // Already initialised counts as success, but the module then gets false for ownsInitialisation
    // because rv is not CKR_OK.
    if (rv != CKR_OK && rv != CKR_CRYPTOKI_ALREADY_INITIALIZED) {
        dlclose(handle);
        throw Pkcs11Error("C_Initialize", rv);
    }

    auto module = std::make_shared<Pkcs11Module>(Key{}, path, handle, functions, rv == CKR_OK, serialized);
    registry.modules.push_back(module);
    std::atexit(&ModuleRegistry::finalizeAll);
    return module;
}

void Pkcs11Module::resetForTests() noexcept {
    auto& registry = ModuleRegistry::instance();
    std::lock_guard lock(registry.mutex);
    for (auto& m : registry.modules) m->finalize();
    registry.modules.clear();
}

CK_ULONG Pkcs11Module::slotCount(bool tokenPresent) const {
    CK_ULONG count = 0;
    // With a null list, C_GetSlotList only reports how many slots there are.
    check(call(&CK_FUNCTION_LIST::C_GetSlotList, static_cast<CK_BBOOL>(tokenPresent ? CK_TRUE : CK_FALSE), nullptr, &count),
          "C_GetSlotList");
    return count;
}

std::vector<CK_SLOT_ID> Pkcs11Module::slotList(bool tokenPresent, CK_ULONG count) const {
    std::vector<CK_SLOT_ID> ids(count);
    check(call(&CK_FUNCTION_LIST::C_GetSlotList, static_cast<CK_BBOOL>(tokenPresent ? CK_TRUE : CK_FALSE), ids.data(), &count),
          "C_GetSlotList");
    // count now holds the number actually written. If 3 slots were announced and one has gone, 2
    // remain; the comparison keeps the list from growing past what was allocated.
    ids.resize(count <= ids.size() ? count : ids.size());
    return ids;
}

std::vector<CK_SLOT_ID> Pkcs11Module::slots(bool tokenPresent) const {
    // Tokens may come and go between the two calls; a few retries settle it.
    for (int attempt = 0;; ++attempt) {
        const CK_ULONG count = slotCount(tokenPresent);
        if (count == 0) return {};
        try {
            return slotList(tokenPresent, count);
        } catch (const Pkcs11Error& e) {
            // Only a list that grew in between is worth another try, with a fresh count. Attempts
            // run from 0 to 8, so the ninth failure is passed on, and other errors are passed on
            // at once.
            if (e.rv() != CKR_BUFFER_TOO_SMALL || attempt >= 8) throw;
        }
    }
}

CK_TOKEN_INFO Pkcs11Module::tokenInfo(CK_SLOT_ID slot) const {
    CK_TOKEN_INFO info{};
    check(call(&CK_FUNCTION_LIST::C_GetTokenInfo, slot, &info), "C_GetTokenInfo");
    return info;
}

std::string paddedText(const unsigned char* field, std::size_t width) {
    std::string text(reinterpret_cast<const char*>(field), width);
    // The length 2 is needed because the set contains a NUL, at which a plain C string would end.
    // For "ab" followed by six blanks, end is 1 and the text is cut from index 2; a field of
    // blanks alone becomes empty.
    const auto end = text.find_last_not_of(" \0", std::string::npos, 2);
    text.erase(end == std::string::npos ? 0 : end + 1);
    return text;
}

}  // namespace platform::pkcs11
