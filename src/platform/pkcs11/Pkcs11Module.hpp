#pragma once
#include <atomic>
#include <memory>
#include <string>
#include <vector>

#include <p11-kit/pkcs11.h>

namespace platform::pkcs11 {

// One loaded and initialised PKCS#11 module. A module is shared by the whole
// process: load() hands out the same object for every path that names the
// same file, initialises it once ("already initialised" counts as success)
// and never unloads it; it is finalised only when the process exits, so no
// user can end the sessions of another. A module that some other part of the
// process had initialised first (NSS's own, say) is left for that owner to
// finalise.
class Pkcs11Module {
public:
    // Throws Pkcs11Error: function "dlopen" / "C_GetFunctionList" with the
    // loader's text, or "C_Initialize" with its return value.
    static std::shared_ptr<Pkcs11Module> load(const std::string& path);

    Pkcs11Module(const Pkcs11Module&) = delete;
    Pkcs11Module& operator=(const Pkcs11Module&) = delete;
    ~Pkcs11Module() = default;

    // The path it was first loaded from.
    const std::string& path() const noexcept { return path_; }
    // The module's function table; valid for the life of the process.
    CK_FUNCTION_LIST& api() const noexcept { return *functions_; }
    // True once the exit handler has finalised the module: handles must not
    // call into it any more.
    bool finalized() const noexcept { return finalized_.load(std::memory_order_acquire); }

    // Slot identifiers, only those with a token present when asked.
    std::vector<CK_SLOT_ID> slots(bool tokenPresent) const;
    CK_TOKEN_INFO tokenInfo(CK_SLOT_ID slot) const;

private:
    struct Key {};

public:
    Pkcs11Module(Key, std::string path, void* handle, CK_FUNCTION_LIST* functions, bool ownsInitialisation);

private:
    friend struct ModuleRegistry;
    std::string path_;
    void* handle_;
    CK_FUNCTION_LIST* functions_;
    bool ownsInitialisation_;
    std::atomic<bool> finalized_{false};
};

// The blank-padded fixed-width text fields of CK_TOKEN_INFO, trimmed.
std::string paddedText(const unsigned char* field, std::size_t width);

}  // namespace platform::pkcs11
