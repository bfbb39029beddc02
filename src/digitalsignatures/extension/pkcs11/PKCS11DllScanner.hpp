#pragma once
#include <string>
#include <vector>

namespace digitalsignatures::extension::pkcs11 {

// Finds PKCS#11 module files below the system's library folders. Two worker
// pools, each as large as the machine has processors: one walks the
// folders, the other checks the candidates.
class PKCS11DllScanner {
public:
    PKCS11DllScanner() = delete;

    static const std::vector<std::string> COMMON_DLL_PATHS;

    // Every non-folder entry below the roots whose lower-cased path ends in
    // ".so". Links to folders are not entered; a folder that cannot be read
    // is passed over. The order carries no meaning.
    static std::vector<std::string> listDllPaths(const std::vector<std::string>& roots = COMMON_DLL_PATHS);
    // The paths that PKCS11DllValidator accepts.
    static std::vector<std::string> filterDllPaths(const std::vector<std::string>& paths);
    // filterDllPaths(listDllPaths(roots)).
    static std::vector<std::string> detect(const std::vector<std::string>& roots = COMMON_DLL_PATHS);
};

}  // namespace digitalsignatures::extension::pkcs11
