#pragma once
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <vector>

#include <p11-kit/pkcs11.h>

#include "platform/Secret.hpp"
#include "platform/pkcs11/Pkcs11Module.hpp"

namespace platform::pkcs11 {

// One open session on one slot; closed when it goes away. It does not log out
// on its own: the token ends the login with the last session closed, and an
// explicit logout would also end the login of every other session of this
// process on the same token.
class Pkcs11Session {
public:
    // Throws Pkcs11Error("C_OpenSession", rv).
    Pkcs11Session(std::shared_ptr<Pkcs11Module> module, CK_SLOT_ID slot,
                  CK_FLAGS flags = CKF_SERIAL_SESSION);
    ~Pkcs11Session();
    Pkcs11Session(Pkcs11Session&& other) noexcept;
    Pkcs11Session& operator=(Pkcs11Session&& other) noexcept;
    Pkcs11Session(const Pkcs11Session&) = delete;
    Pkcs11Session& operator=(const Pkcs11Session&) = delete;

    CK_SESSION_HANDLE handle() const noexcept { return handle_; }
    CK_SLOT_ID slot() const noexcept { return slot_; }
    const std::shared_ptr<Pkcs11Module>& module() const noexcept { return module_; }

    // User login. A token this process is already logged in to counts as
    // logged in. Throws Pkcs11Error("C_Login", rv).
    void login(const Secret& pin);

    // Every object that matches the template, however many batches it takes.
    std::vector<CK_OBJECT_HANDLE> findObjects(std::span<CK_ATTRIBUTE> tmpl) const;
    // One attribute's value by the two-call read; absent when the object has
    // no such attribute or its value is unavailable or empty.
    std::optional<std::vector<std::uint8_t>> attribute(CK_OBJECT_HANDLE object,
                                                       CK_ATTRIBUTE_TYPE type) const;
    // The two calls of attribute() on their own, each throwing
    // Pkcs11Error("C_GetAttributeValue", rv) for any answer but CKR_OK: the
    // length (CK_UNAVAILABLE_INFORMATION as the token gives it), then the
    // value read into `length` bytes (absent when the token calls it
    // unavailable).
    CK_ULONG attributeLength(CK_OBJECT_HANDLE object, CK_ATTRIBUTE_TYPE type) const;
    std::optional<std::vector<std::uint8_t>> attributeValue(CK_OBJECT_HANDLE object, CK_ATTRIBUTE_TYPE type,
                                                            CK_ULONG length) const;
    // A CK_ULONG attribute (class, key type); absent when unavailable.
    std::optional<CK_ULONG> ulongAttribute(CK_OBJECT_HANDLE object, CK_ATTRIBUTE_TYPE type) const;
    // A CK_BBOOL attribute; absent when unavailable.
    std::optional<bool> boolAttribute(CK_OBJECT_HANDLE object, CK_ATTRIBUTE_TYPE type) const;

    // C_SignInit + C_Sign with a mechanism without parameters. A key that
    // wants its PIN for every use gets the context-specific login with
    // `contextPin` between the two; a refused login ends the operation and
    // throws Pkcs11Error("C_Login", rv).
    std::vector<std::uint8_t> sign(CK_MECHANISM_TYPE mechanism, CK_OBJECT_HANDLE key,
                                   std::span<const std::uint8_t> data, const Secret* contextPin = nullptr) const;

private:
    void close() noexcept;

    std::shared_ptr<Pkcs11Module> module_;
    CK_SLOT_ID slot_ = 0;
    CK_SESSION_HANDLE handle_ = CK_INVALID_HANDLE;
};

// An object search on a session, ended (C_FindObjectsFinal) when it goes away.
class Pkcs11ObjectSearch {
public:
    // Throws Pkcs11Error("C_FindObjectsInit", rv).
    Pkcs11ObjectSearch(const Pkcs11Session& session, std::span<CK_ATTRIBUTE> tmpl);
    ~Pkcs11ObjectSearch();
    Pkcs11ObjectSearch(const Pkcs11ObjectSearch&) = delete;
    Pkcs11ObjectSearch& operator=(const Pkcs11ObjectSearch&) = delete;

    // The next batch of at most max handles; empty once the search is done.
    // Throws Pkcs11Error("C_FindObjects", rv).
    std::vector<CK_OBJECT_HANDLE> next(std::size_t max = 64);
    // Every remaining handle.
    std::vector<CK_OBJECT_HANDLE> all();

private:
    const Pkcs11Session& session_;
};

}  // namespace platform::pkcs11
