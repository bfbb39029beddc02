/*
 * Builds a temporary folder tree around a real SoftHSM module and checks two stages of module
 * discovery against it. Listing goes by file name and folder alone, while detection and validation
 * keep just the libraries that define the entry point. SetUp lays out the tree anew for each test,
 * so the expected lists follow from the names and contents written there.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

#include "digitalsignatures/extension/pkcs11/PKCS11DllScanner.hpp"
#include "digitalsignatures/extension/pkcs11/PKCS11DllValidator.hpp"
#include "support/SoftHsm.hpp"
#include "support/TestEnv.hpp"

using namespace digitalsignatures::extension::pkcs11;
namespace fs = std::filesystem;

namespace {

std::vector<std::string> sorted(std::vector<std::string> v) {
    std::sort(v.begin(), v.end());
    return v;
}

// A folder tree with one real module, libraries that are not modules, and
// names that only look like libraries.
class ScannerTest : public ::testing::Test {
protected:
    void SetUp() override {
        root = dir.path() / "root";
        fs::create_directories(root / "vendor" / "deep");
        fs::create_directories(dir.path() / "outside");
        // The upper-case extension and the two folder levels show that listing ignores case and
        // descends into subfolders.
        fs::copy_file(testenv::SoftHsm::SYSTEM_MODULE, root / "vendor" / "deep" / "Token.SO");
        // This real module can be reached from root only through the link, so it would turn up in
        // both tests' results if linked folders were entered.
        fs::copy_file(testenv::SoftHsm::SYSTEM_MODULE, dir.path() / "outside" / "hidden.so");
        fs::create_directory_symlink(dir.path() / "outside", root / "link");
        // Names the entry point in its bytes but is no library.
        testenv::writeFile(root / "text.so", "C_GetFunctionList");
        // Only calls the entry point.
        auto r = testenv::run("printf 'extern int C_GetFunctionList(void*);int f(void){return C_GetFunctionList(0);}' "
                              "| cc -shared -fPIC -x c - -o " + (root / "imports.so").string());
        ASSERT_EQ(r.status, 0) << r.output;
        // Neither this name nor the next ends in ".so", so both must stay out of the listing.
        testenv::writeFile(root / "module.so.1", "C_GetFunctionList");
        testenv::writeFile(root / "notes.so.txt", "C_GetFunctionList");
    }
    testenv::TempDir dir;
    fs::path root;
};

TEST_F(ScannerTest, ListsSoFilesWithoutEnteringLinkedFolders) {
    // Both sides are sorted because the order of a folder walk is not fixed. The missing folder
    // must add nothing and must not fail the call.
    auto found = sorted(PKCS11DllScanner::listDllPaths({root.string(), (dir.path() / "missing").string()}));
    EXPECT_EQ(found, sorted({(root / "imports.so").string(), (root / "text.so").string(),
                             (root / "vendor" / "deep" / "Token.SO").string()}));
}

TEST_F(ScannerTest, AcceptsOnlyLibrariesThatDefineTheEntryPoint) {
    // Of the three files that listing returns for root, only Token.SO defines the function.
    EXPECT_EQ(PKCS11DllScanner::detect({root.string()}),
              std::vector<std::string>{(root / "vendor" / "deep" / "Token.SO").string()});

    struct Case {
        std::string path;
        bool valid;
    } cases[] = {
        {testenv::SoftHsm::SYSTEM_MODULE, true},
        {(root / "text.so").string(), false},
        {(root / "imports.so").string(), false},
        {(dir.path() / "absent.so").string(), false},
        {root.string(), false},
    };
    for (const auto& c : cases) EXPECT_EQ(PKCS11DllValidator::isValidPKCS11Dll(c.path), c.valid) << c.path;
}

}  // namespace
