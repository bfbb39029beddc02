#pragma once
#include <string>
#include <string_view>

#include <p11-kit/pkcs11.h>

#include "platform/keystore/KeyStoreError.hpp"

namespace platform::pkcs11 {

// A PKCS#11 call that answered anything but CKR_OK. Carries the function name
// and the return value, so call sites read as plain sequences of calls. A
// token is a key store: its failures are key-store failures.
class Pkcs11Error : public platform::KeyStoreError {
public:
    Pkcs11Error(std::string function, CK_RV rv);

    const std::string& function() const noexcept { return function_; }
    CK_RV rv() const noexcept { return rv_; }

private:
    std::string function_;
    CK_RV rv_;
};

// A file that cannot serve as a module: it does not load ("dlopen") or gives
// no function list ("C_GetFunctionList").
class Pkcs11LibraryError : public platform::KeyStoreError {
public:
    Pkcs11LibraryError(std::string function, std::string message)
        : KeyStoreError(std::move(message)), function_(std::move(function)) {}

    const std::string& function() const noexcept { return function_; }

private:
    std::string function_;
};

// "CKR_PIN_INCORRECT", or the value in hexadecimal for an unknown code.
std::string rvName(CK_RV rv);
// The value in lower-case hexadecimal without leading zeros ("a0", "e0"); a
// vendor code with its top bit set reads as the 64-bit widening of a signed
// 32-bit value ("ffffffff80000001").
std::string rvHex(CK_RV rv);

// Throws Pkcs11Error(function, rv) unless rv is CKR_OK.
inline void check(CK_RV rv, std::string_view function) {
    if (rv != CKR_OK) throw Pkcs11Error(std::string(function), rv);
}

}  // namespace platform::pkcs11
