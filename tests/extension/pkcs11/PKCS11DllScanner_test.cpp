/*
 * Checks the two steps of looking for PKCS#11 modules against files made on the spot: listing
 * shared libraries under given folders, and deciding from a library's symbols whether it defines
 * C_GetFunctionList. The fixture lays out a folder tree with a copy of the SoftHSM module and
 * several decoys; the listing goes by file name alone, and detect() must then keep just what the
 * validator accepts. A separate test compiles small libraries and alters some of them, so cc,
 * objcopy and the system's SoftHSM module have to be installed.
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

// Walking a folder gives no fixed order, so both lists are sorted before they are compared.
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
        // The upper-case extension shows that .SO counts as .so.
        fs::copy_file(testenv::SoftHsm::SYSTEM_MODULE, root / "vendor" / "deep" / "Token.SO");
        fs::copy_file(testenv::SoftHsm::SYSTEM_MODULE, dir.path() / "outside" / "hidden.so");
        fs::create_directory_symlink(dir.path() / "outside", root / "link");
        // Names the entry point in its bytes but is no library.
        testenv::writeFile(root / "text.so", "C_GetFunctionList");
        // Only calls the entry point.
        auto r = testenv::run("printf 'extern int C_GetFunctionList(void*);int f(void){return C_GetFunctionList(0);}' "
                              "| cc -shared -fPIC -x c - -o " + (root / "imports.so").string());
        ASSERT_EQ(r.status, 0) << r.output;
        testenv::writeFile(root / "module.so.1", "C_GetFunctionList");
        testenv::writeFile(root / "notes.so.txt", "C_GetFunctionList");
    }
    testenv::TempDir dir;
    fs::path root;
};

TEST_F(ScannerTest, ListsSoFilesWithoutEnteringLinkedFolders) {
    // A folder that does not exist adds nothing to the list and raises no error.
    auto found = sorted(PKCS11DllScanner::listDllPaths({root.string(), (dir.path() / "missing").string()}));
    EXPECT_EQ(found, sorted({(root / "imports.so").string(), (root / "text.so").string(),
                             (root / "vendor" / "deep" / "Token.SO").string()}));
}

// Libraries found by their symbols however they are indexed: the GNU hash
// table (the default), the older SysV one, or none.
TEST(Validator, FindsTheEntryPointThroughEitherHashTableOrNone) {
    testenv::TempDir dir;
    const auto build = [&](const std::string& name, const std::string& code, const std::string& flags) {
        const fs::path out = dir / name;
        auto r = testenv::run("printf '" + code + "' | cc -shared -fPIC -x c - " + flags + " -o " + out.string());
        EXPECT_EQ(r.status, 0) << r.output;
        return out.string();
    };
    const std::string module = "int C_GetFunctionList(void*p){return p!=0;}";
    // Only the SysV table is built here, so removing .hash below leaves the library with no hash
    // section of either kind.
    const std::string nohash = build("nohash.so", module, "-Wl,--hash-style=sysv");
    ASSERT_EQ(testenv::run("objcopy --remove-section=.hash " + nohash).status, 0);
    // Many exports, so that the entry point sits in a long hash chain.
    std::string many;
    for (int i = 0; i < 3000; ++i) many += "int f" + std::to_string(i) + "(void){return " + std::to_string(i) + ";}";
    const std::string truncated = (dir / "truncated.so").string();
    // The first 4096 bytes keep the file's header but lose most of what it points to, so the
    // validator has to cope with offsets past the end of the file.
    ASSERT_EQ(testenv::run(std::string("head -c 4096 ") + testenv::SoftHsm::SYSTEM_MODULE + " > " + truncated).status, 0);
    // data.so exports the right name as a variable, so the symbol's type counts as well as its
    // name. other.so has the 3000 functions but not the entry point.
    struct Case {
        std::string path;
        bool valid;
    } cases[] = {
        {build("gnu.so", module, "-Wl,--hash-style=gnu"), true},
        {build("sysv.so", module, "-Wl,--hash-style=sysv"), true},
        {nohash, true},
        {build("many.so", many + module, ""), true},
        {build("many-sysv.so", many + module, "-Wl,--hash-style=sysv"), true},
        {build("other.so", many, ""), false},
        {build("data.so", "int C_GetFunctionList = 1;", ""), false},
        {truncated, false},
    };
    for (const auto& c : cases) EXPECT_EQ(PKCS11DllValidator::isValidPKCS11Dll(c.path), c.valid) << c.path;
}

TEST_F(ScannerTest, AcceptsOnlyLibrariesThatDefineTheEntryPoint) {
    // The listing also yields text.so and imports.so; the first is no library and the second
    // merely refers to the symbol, so Token.SO alone remains.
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
