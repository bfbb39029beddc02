#pragma once
#include <array>
#include <string>

namespace digitalsignatures::extension::pkcs11 {

// Tells a PKCS#11 module file from any other library without loading it.
class PKCS11DllValidator {
public:
    PKCS11DllValidator() = delete;

    static constexpr std::array<char, 17> MAGIC_FUNCTION = {'C', '_', 'G', 'e', 't', 'F', 'u', 'n', 'c',
                                                            't', 'i', 'o', 'n', 'L', 'i', 's', 't'};

    // True when the file's bytes hold "C_GetFunctionList" and its dynamic
    // symbol table defines (not merely imports) that function. Never fails:
    // a file that cannot be read is rejected with a line on standard error.
    static bool isValidPKCS11Dll(const std::string& path) noexcept;
};

}  // namespace digitalsignatures::extension::pkcs11
