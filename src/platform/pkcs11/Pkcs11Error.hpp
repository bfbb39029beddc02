#pragma once
#include <string>
#include <string_view>

#include <p11-kit/pkcs11.h>

#include "platform/Exception.hpp"

namespace platform::pkcs11 {

// A PKCS#11 call that answered anything but CKR_OK. Carries the function name
// and the return value, so call sites read as plain sequences of calls.
class Pkcs11Error : public platform::Exception {
public:
    Pkcs11Error(std::string function, CK_RV rv);
    // A failure of the binding itself (a module that cannot be loaded, ...).
    Pkcs11Error(std::string function, std::string message);

    const std::string& function() const noexcept { return function_; }
    CK_RV rv() const noexcept { return rv_; }

private:
    std::string function_;
    CK_RV rv_;
};

// "CKR_PIN_INCORRECT", or the value in hexadecimal for an unknown code.
std::string rvName(CK_RV rv);
// The value in lower-case hexadecimal without leading zeros ("a0", "e0").
std::string rvHex(CK_RV rv);

// Throws Pkcs11Error(function, rv) unless rv is CKR_OK.
inline void check(CK_RV rv, std::string_view function) {
    if (rv != CKR_OK) throw Pkcs11Error(std::string(function), rv);
}

}  // namespace platform::pkcs11
