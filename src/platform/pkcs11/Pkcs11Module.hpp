#pragma once
#include <atomic>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include <p11-kit/pkcs11.h>

#include "platform/pkcs11/Pkcs11Error.hpp"

namespace platform::pkcs11 {

// One loaded and initialised PKCS#11 module. A module is shared by the whole
// process: load() hands out the same object for every path that names the
// same file, initialises it once for threaded use ("already initialised"
// counts as success) and never unloads it; it is finalised only when the
// process exits, so no user can end the sessions of another. A module that
// some other part of the process had initialised first (NSS's own, say) is
// left for that owner to finalise.
//
// Every call into the module goes through call(): a module that cannot lock
// for itself (CKR_CANT_LOCK) is initialised without arguments and called one
// call at a time.
class Pkcs11Module {
public:
    // Throws Pkcs11LibraryError ("dlopen" / "C_GetFunctionList" with the
    // loader's text) or Pkcs11Error("C_Initialize", rv).
    static std::shared_ptr<Pkcs11Module> load(const std::string& path);

    // For tests: finalises every module this process initialised and forgets
    // them all, so that the next load() initialises afresh (a token set of
    // another test, a changed configuration). Sessions and keys of the old
    // modules stop working.
    static void resetForTests() noexcept;

    Pkcs11Module(const Pkcs11Module&) = delete;
    Pkcs11Module& operator=(const Pkcs11Module&) = delete;
    ~Pkcs11Module() = default;

    // The path it was first loaded from.
    const std::string& path() const noexcept { return path_; }
    // True once the module has been finalised: handles must not call into it
    // any more.
    bool finalized() const noexcept { return finalized_.load(std::memory_order_acquire); }
    // True when the module could not lock for itself.
    bool serialized() const noexcept { return serialized_; }

    // One function of the module: `module.call(&CK_FUNCTION_LIST::C_Login, ...)`.
    // A finalised module answers CKR_CRYPTOKI_NOT_INITIALIZED without being
    // called: its old handles may name new objects once it is initialised again.
    template <typename Fn, typename... Args>
    CK_RV call(Fn CK_FUNCTION_LIST::*function, Args... args) const {
        if (finalized()) return CKR_CRYPTOKI_NOT_INITIALIZED;
        if (!serialized_) return (functions_->*function)(args...);
        std::lock_guard guard(lock_);
        return (functions_->*function)(args...);
    }

    // Slot identifiers, only those with a token present when asked; retried
    // when tokens come and go between the two calls.
    std::vector<CK_SLOT_ID> slots(bool tokenPresent) const;
    // The two calls of slots() on their own; each throws
    // Pkcs11Error("C_GetSlotList", rv).
    CK_ULONG slotCount(bool tokenPresent) const;
    std::vector<CK_SLOT_ID> slotList(bool tokenPresent, CK_ULONG count) const;
    CK_TOKEN_INFO tokenInfo(CK_SLOT_ID slot) const;

private:
    struct Key {};

public:
    Pkcs11Module(Key, std::string path, void* handle, CK_FUNCTION_LIST* functions, bool ownsInitialisation,
                 bool serialized);

private:
    friend struct ModuleRegistry;
    void finalize() noexcept;

    std::string path_;
    void* handle_;
    CK_FUNCTION_LIST* functions_;
    bool ownsInitialisation_;
    bool serialized_;
    mutable std::mutex lock_;
    std::atomic<bool> finalized_{false};
};

// The blank-padded fixed-width text fields of CK_TOKEN_INFO, trimmed.
std::string paddedText(const unsigned char* field, std::size_t width);

}  // namespace platform::pkcs11
