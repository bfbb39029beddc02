/*
 * Drives the whole key lookup against SoftHSM tokens: collecting module paths, finding the
 * certificate's slot without a PIN, asking for the PIN once, opening the store on that slot and
 * signing with the key found. A scripted PIN source stands in for the dialog and records its
 * prompts, so the tests can tell when the user would have been asked. Many outcomes look alike to
 * the caller as a null key, and the log lines tell them apart. The last tests look at the parts on
 * their own: module order, exclusions and the store's configuration text.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <deque>
#include <regex>

#include <openssl/evp.h>

#include "digitalsignatures/extension/CacheManager.hpp"
#include "digitalsignatures/extension/ModalPasswordCallbackHandler.hpp"
#include "digitalsignatures/extension/Utils.hpp"
#include "digitalsignatures/extension/pkcs11/PKCS11TokenKeyLookup.hpp"
#include "platform/SystemProperties.hpp"
#include "platform/keystore/KeyStoreError.hpp"
#include "support/ScriptedPin.hpp"
#include "support/SoftHsm.hpp"

using namespace digitalsignatures::extension;
using namespace digitalsignatures::extension::pkcs11;
namespace fs = std::filesystem;

namespace {

const std::string PIN = "123456";

using testenv::ScriptedPin;

std::vector<std::uint8_t> bytesOf(const std::string& s) { return {s.begin(), s.end()}; }

// Returns only the n bytes that the hash filled, 32 for SHA-256 and 64 for SHA-512, and not the
// whole buffer.
std::vector<std::uint8_t> digest(const EVP_MD* md, const std::vector<std::uint8_t>& data) {
    unsigned char out[EVP_MAX_MD_SIZE];
    unsigned int n = 0;
    EVP_Digest(data.data(), data.size(), out, &n, md, nullptr);
    return {out, out + n};
}

// Each test starts with one token, "tok", holding alice's key and certificate, and with the
// variable naming the SoftHSM module. lookup() makes a new object on every call, but all of them
// share pins and caches, so scripted answers and recorded prompts carry over from one lookup to
// the next within a test.
class TokenKeyLookupTest : public ::testing::Test {
protected:
    void SetUp() override {
        platform::SystemProperties::set("talvor-dir", logDir.path().string());
        Utils::setUp();
        ::setenv("PKCS11_DLL_PATH", hsm.module().c_str(), 1);
        hsm.token("tok", PIN);
        hsm.keyCert("tok", PIN, "alice");
    }
    void TearDown() override {
        ::unsetenv("PKCS11_DLL_PATH");
        platform::SystemProperties::remove("talvor-dir");
    }

    // Only the modules the variable names: no p11-kit, no scan.
    PKCS11TokenKeyLookup lookup() { return PKCS11TokenKeyLookup(pins, caches, ModuleSources{}, logDir / "none.cfg"); }
    platform::X509CertificatePtr cert(const std::string& name) const {
        return platform::X509Certificate::fromDer(bytesOf(testenv::readFile(hsm.certDer(name))));
    }
    std::string log() const { return testenv::readFile(Utils::logPath()); }
    bool logged(const std::string& text) const { return log().find(text) != std::string::npos; }

    // Checks a signature independently of the code under test: openssl takes the public key from
    // alice's certificate and hashes the data itself. Callers therefore pass the original data,
    // not its digest. The certificate is fixed to alice's, so signatures by other keys need their
    // own check.
    bool opensslVerifies(const std::string& algorithm, const std::vector<std::uint8_t>& data,
                         const std::vector<std::uint8_t>& signature) const {
        const auto d = hsm.dir();
        testenv::writeFile(d / "data.bin", std::string(data.begin(), data.end()));
        testenv::writeFile(d / "sig.bin", std::string(signature.begin(), signature.end()));
        auto r = testenv::run("openssl x509 -in " + hsm.certPem("alice").string() + " -pubkey -noout > " +
                              (d / "pub.pem").string() + " && openssl dgst -" + algorithm + " -verify " +
                              (d / "pub.pem").string() + " -signature " + (d / "sig.bin").string() + " " +
                              (d / "data.bin").string());
        // The command exits with 0 only if the key was extracted and the signature verified.
        return r.status == 0;
    }

    testenv::TempDir logDir;
    testenv::SoftHsm hsm;
    // Answers are used up in order, one for each prompt, and an empty optional plays the user
    // pressing cancel.
    ScriptedPin pins;
    CacheManager caches;
};

TEST_F(TokenKeyLookupTest, FindsTheTokenAsksThePinOnceAndSignsOnTheToken) {
    pins.answers = {PIN};
    auto key = lookup().tryGetPrivateKeyFromWindowsPKCS11Token(*cert("alice"));
    ASSERT_NE(key, nullptr);
    EXPECT_EQ(pins.prompts, std::vector<std::string>{"Digite o PIN do certificado selecionado:"});
    ASSERT_NE(key->getProvider(), nullptr);
    // The provider type shows that the key is a handle into the token's store rather than key
    // material read out of it.
    EXPECT_EQ(key->getProvider()->type(), "PKCS11");

    const auto data = bytesOf("conteudo");
    // signWithPKCS11 gets a finished digest, while openssl hashes the data itself. Both agree only
    // if the digest is signed as it stands, in the form the scheme prescribes, and is not hashed a
    // second time.
    EXPECT_TRUE(opensslVerifies("sha256", data, signWithPKCS11(digest(EVP_sha256(), data), platform::SignatureScheme::SHA256_RSA, *key)));
    EXPECT_TRUE(opensslVerifies("sha512", data, signWithPKCS11(digest(EVP_sha512(), data), platform::SignatureScheme::SHA512_RSA, *key)));

    // These lines trace the successful path: the module from the variable, the search without a
    // PIN, then the login on the one slot found.
    for (const char* line : {"Checking environment variable PKCS11_DLL_PATH...",
                             "=== PHASE 1: Discovering certificate location via CKI (NO PIN, public session) ===",
                             "=== PHASE 2: Authenticating ONLY on discovered slot (DLL: ",
                             "Requesting PIN for hardware token...", "(authenticated=true). Entries: 1",
                             "    Public keys match: true", "    Has private key (isKeyEntry): true",
                             "    SUCCESS! Private key retrieved from PKCS#11 token"})
        EXPECT_TRUE(logged(line)) << line;
    // The PIN must not reach the log in any line, including those that report the login.
    EXPECT_FALSE(logged(PIN));
    EXPECT_TRUE(caches.hasLibraries());
}

TEST_F(TokenKeyLookupTest, AKeyThatWantsItsPinAtEveryUseAsksTheDialogAgain) {
    // A key with this attribute needs a fresh login for each signature, on top of the login that
    // opened the session.
    hsm.keyCert("tok", PIN, "dave", testenv::SoftHsm::A3_POLICY, {.alwaysAuthenticate = true});
    // One answer opens the store, one serves the first signature, and the empty one cancels the
    // second signature.
    pins.answers = {PIN, PIN, std::nullopt};
    auto key = lookup().tryGetPrivateKeyFromWindowsPKCS11Token(*cert("dave"));
    ASSERT_NE(key, nullptr);
    EXPECT_EQ(pins.prompts.size(), 1u);

    const auto data = bytesOf("conteudo");
    const auto signature = signWithPKCS11(digest(EVP_sha256(), data), platform::SignatureScheme::SHA256_RSA, *key);
    // Asserted rather than expected, because the next line reads the second prompt by index.
    ASSERT_EQ(pins.prompts.size(), 2u);
    EXPECT_EQ(pins.prompts[1], "Digite o PIN do certificado selecionado:");
    // opensslVerifies() is tied to alice's certificate, so the check is spelled out here with
    // dave's.
    const auto d = hsm.dir();
    testenv::writeFile(d / "data.bin", std::string(data.begin(), data.end()));
    testenv::writeFile(d / "sig.bin", std::string(signature.begin(), signature.end()));
    EXPECT_EQ(testenv::run("openssl x509 -in " + hsm.certPem("dave").string() + " -pubkey -noout > " +
                           (d / "dave.pub").string() + " && openssl dgst -sha256 -verify " + (d / "dave.pub").string() +
                           " -signature " + (d / "sig.bin").string() + " " + (d / "data.bin").string())
                  .status,
              0);

    // Cancelled: no signature, and the reason says why.
    EXPECT_THROW(signWithPKCS11(digest(EVP_sha256(), data), platform::SignatureScheme::SHA256_RSA, *key),
                 platform::KeyStoreError);
    // The exception reaches the caller, and the log keeps the cause given by the dialog.
    EXPECT_TRUE(logged("PIN request cancelled or failed: Password Callback canceled by user"));
}

TEST_F(TokenKeyLookupTest, NoPinMeansNoKeyAndNoStore) {
    // A cancelled dialog and an empty PIN both end in a null key but are logged with different
    // reasons.
    struct Case {
        std::optional<std::string> answer;
        const char* line;
    } cases[] = {
        {std::nullopt, "PIN request cancelled or failed: Password Callback canceled by user"},
        {std::string(), "No PIN provided by user"},
    };
    for (const auto& c : cases) {
        pins.answers = {c.answer};
        EXPECT_EQ(lookup().tryGetPrivateKeyFromWindowsPKCS11Token(*cert("alice")), nullptr);
        EXPECT_TRUE(logged(c.line)) << c.line;
    }
    // Messages about opening the store contain this text, as the wrong-PIN test shows. Its absence
    // means that no login was tried without a PIN.
    EXPECT_FALSE(logged("PKCS#11 keystore from"));
}

TEST_F(TokenKeyLookupTest, WrongPinIsReportedAndNotAskedAgain) {
    // The correct PIN waits as the second answer, so an automatic retry would succeed and be
    // noticed. Tokens commonly lock after a few wrong PINs, which makes a silent retry costly for
    // the user. The unused answer then serves the second lookup below.
    pins.answers = {"000000", PIN};
    EXPECT_EQ(lookup().tryGetPrivateKeyFromWindowsPKCS11Token(*cert("alice")), nullptr);
    EXPECT_EQ(pins.prompts.size(), 1u);
    EXPECT_TRUE(logged("Failed to load PKCS#11 keystore from " + hsm.module() + " slot "));
    EXPECT_TRUE(logged(": C_Login failed: CKR_PIN_INCORRECT"));
    EXPECT_TRUE(logged("Failed to authenticate or extract private key on discovered slot"));
    // The next lookup asks anew.
    EXPECT_NE(lookup().tryGetPrivateKeyFromWindowsPKCS11Token(*cert("alice")), nullptr);
}

TEST_F(TokenKeyLookupTest, CertificateWithoutTokenKeyOrToken) {
    hsm.token("public", PIN);
    // Bob's certificate is on a token without its private key. The search finds the slot and the
    // PIN is asked for, and only the opened store shows that there is no key entry.
    hsm.certOnly("public", PIN, "bob");
    // The output name follows the pattern of hsm.certDer(), so cert("nowhere") can read it like
    // the others although no token holds it.
    testenv::run("openssl req -x509 -newkey rsa:1024 -nodes -subj /CN=nowhere -keyout /dev/null -outform DER -out " +
                 (hsm.dir() / "nowhere.cert.der").string() + " 2>/dev/null");

    pins.answers = {PIN};
    EXPECT_EQ(lookup().tryGetPrivateKeyFromWindowsPKCS11Token(*cert("bob")), nullptr);
    EXPECT_TRUE(logged("    Has private key (isKeyEntry): false"));
    EXPECT_TRUE(logged("Failed to authenticate or extract private key on discovered slot"));

    // Cleared so that the check below covers the second lookup alone. A certificate found on no
    // token must not lead to a PIN prompt.
    pins.prompts.clear();
    EXPECT_EQ(lookup().tryGetPrivateKeyFromWindowsPKCS11Token(*cert("nowhere")), nullptr);
    EXPECT_TRUE(pins.prompts.empty());
    EXPECT_TRUE(logged("=== Certificate NOT found in any PKCS#11 token (scanned 1 libraries) ==="));
}

TEST_F(TokenKeyLookupTest, NoModuleLeavesTheCacheEmpty) {
    ::unsetenv("PKCS11_DLL_PATH");
    // Alice's token still exists, but with the variable unset and no other sources given, nothing
    // leads to its module.
    EXPECT_EQ(lookup().tryGetPrivateKeyFromWindowsPKCS11Token(*cert("alice")), nullptr);
    EXPECT_TRUE(logged("PKCS11_DLL_PATH environment variable not set"));
    EXPECT_TRUE(logged("ERROR: No PKCS#11 libraries found on the system"));
    EXPECT_TRUE(logged("Please ensure your token driver is properly installed"));
    // An empty search result is not stored as though it were a list of libraries.
    EXPECT_FALSE(caches.hasLibraries());
    EXPECT_TRUE(pins.prompts.empty());
}

TEST_F(TokenKeyLookupTest, ModulesComeFromTheVariableThenP11KitThenTheScan) {
    const auto base = logDir.path();
    fs::create_directories(base / "scan" / "sub");
    fs::create_directories(base / "p11" / "conf");
    fs::create_directories(base / "p11" / "lib");
    const auto scanned = (base / "scan" / "sub" / "vendor.so").string();
    fs::copy_file(hsm.module(), scanned);
    fs::copy_file(hsm.module(), base / "p11" / "lib" / "registered.so");
    // The relative name is resolved against the library folder passed as the second member of
    // ModuleSources, giving p11/lib/registered.so.
    testenv::writeFile(base / "p11" / "conf" / "reg.module", "# a module\nmodule: registered.so\n");
    // A registration whose module does not exist adds nothing to the result.
    testenv::writeFile(base / "p11" / "conf" / "gone.module", "module: /nowhere/gone.so\n");
    const auto folder = (base / "scan").string();
    ::setenv("PKCS11_DLL_PATH", (hsm.module() + ";;" + folder + "; " + hsm.module() + ";relative.so;" + scanned + ";")
                                    .c_str(), 1);

    PKCS11TokenKeyLookup l(pins, caches, ModuleSources{{base / "p11" / "conf"}, base / "p11" / "lib", {folder}});
    // The variable splits into the module, an empty piece, the folder, the module with a leading
    // space, relative.so and the scanned file. The empty piece is reported as missing, and the
    // spaced and relative entries are ignored because neither starts with a slash. The folder
    // itself exists and stays in the list. The p11-kit module follows, and the scan then meets
    // vendor.so again without listing it twice.
    const std::vector<std::string> expected = {hsm.module(), folder, scanned,
                                               (base / "p11" / "lib" / "registered.so").string()};
    EXPECT_EQ(l.detectWindowsPKCS11Libraries(), expected);
    EXPECT_TRUE(logged("PKCS#11 DLL detected from environment: " + hsm.module()));
    // The path in this message is the empty piece, so the line ends right after the colon and
    // space.
    EXPECT_TRUE(logged("PKCS11_DLL_PATH is set but file does not exist: \r\n"));
    // Two spaces follow the colon: one from the message and one from the entry, which is not
    // trimmed.
    EXPECT_TRUE(logged("PKCS11_DLL_PATH entry is not an absolute path, ignored:  " + hsm.module()));
    EXPECT_TRUE(logged("PKCS11_DLL_PATH entry is not an absolute path, ignored: relative.so"));
}

TEST_F(TokenKeyLookupTest, OnlyEmptyPiecesBeforeANamedPathAreReported) {
    struct Case {
        const char* value;
        int missing;  // "does not exist" lines for the empty piece
    };
    // An empty value counts as one empty piece and is reported once. Values made only of
    // separators split into trailing empty pieces, which are dropped, so nothing is reported for
    // them.
    for (const Case c : {Case{"", 1}, Case{";", 0}, Case{";;", 0}}) {
        // Starting without a log file keeps the lines of earlier cases out of this case's count.
        std::filesystem::remove(Utils::logPath());
        ::setenv("PKCS11_DLL_PATH", c.value, 1);
        EXPECT_TRUE(lookup().detectWindowsPKCS11Libraries().empty()) << c.value;
        const auto text = log();
        int lines = 0;
        for (auto at = text.find("does not exist: \r\n"); at != std::string::npos;
             at = text.find("does not exist: \r\n", at + 1))
            ++lines;
        EXPECT_EQ(lines, c.missing) << "'" << c.value << "'\n" << text;
    }
}

TEST_F(TokenKeyLookupTest, ScanLeavesOutThePersonalStoresOwnModules) {
    // NSS's software token sorts before most card drivers and holds the
    // personal store, where a token's certificate may sit without its key.
    const auto base = logDir.path();
    fs::create_directories(base / "scan");
    // Both copies are working modules with the entry point, so only the exclusion can keep this
    // one out of the result.
    fs::copy_file(hsm.module(), base / "scan" / "libsoftokn3.so");
    fs::copy_file(hsm.module(), base / "scan" / "vendor.so");
    // The link has a harmless name but leads to the excluded module, so the check has to look at
    // the link's target too.
    fs::create_symlink(base / "scan" / "libsoftokn3.so", base / "scan" / "alias.so");
    ::unsetenv("PKCS11_DLL_PATH");

    // The members are the registration folders, the library folder and the scan folders. Only the
    // scan is given something to search here.
    PKCS11TokenKeyLookup l(pins, caches, ModuleSources{{}, base, {(base / "scan").string()}});
    EXPECT_EQ(l.detectWindowsPKCS11Libraries(), std::vector<std::string>{(base / "scan" / "vendor.so").string()});
    EXPECT_TRUE(logged("Skipping the personal store's own module: " + (base / "scan" / "libsoftokn3.so").string()));
}

TEST_F(TokenKeyLookupTest, ExtraConfigurationLinesJoinTheStoreConfiguration) {
    const auto file = logDir / "extras.cfg";
    // The text mixes a blank line, a Windows line end, a line of spaces and a last line without a
    // line end. The result drops both empty lines, keeps the comment and ends each remaining line
    // with a single newline.
    testenv::writeFile(file, "\n# tuned for the reader\r\n   \nshowInfo = true");
    PKCS11TokenKeyLookup l(pins, caches, ModuleSources{}, file);
    const std::string extra = l.loadPKCS11ExtraConfig();
    EXPECT_EQ(extra, "# tuned for the reader\nshowInfo = true\n");
    EXPECT_TRUE(logged("Config file path: " + fs::absolute(file).string()));
    EXPECT_EQ(PKCS11TokenKeyLookup(pins, caches, ModuleSources{}, logDir / "absent.cfg").loadPKCS11ExtraConfig(), "");
    // Not UTF-8 (a Latin-1 comment): the file is not used at all.
    testenv::writeFile(logDir / "latin1.cfg", "showInfo = true\n# leitor padr\xE3o\n");
    // Byte E3 opens a three-byte UTF-8 sequence, but the letter after it cannot continue one, so
    // the malformed input is 1 byte long. The valid first line is discarded along with the rest.
    EXPECT_EQ(PKCS11TokenKeyLookup(pins, caches, ModuleSources{}, logDir / "latin1.cfg").loadPKCS11ExtraConfig(), "");
    EXPECT_TRUE(logged("Error reading pkcs11_extras.cfg: Input length = 1\r\n"));

    const auto a = PKCS11TokenKeyLookup::configurationText("/m/lib.so", 2, extra);
    const auto b = PKCS11TokenKeyLookup::configurationText("/m/lib.so", 2, "");
    EXPECT_TRUE(std::regex_match(a, std::regex("name = [0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}\n"
                                               "library = /m/lib.so\nslotListIndex = 2\n"
                                               "# tuned for the reader\nshowInfo = true\n")))
        << a;
    // The first 43 characters are "name = " (7) and the identifier (36). Each call makes a new
    // one, so two stores never depend on sharing a name.
    EXPECT_NE(a.substr(0, 43), b.substr(0, 43));
    // Without extra text the configuration ends after the slot line, with no blank line added.
    EXPECT_TRUE(b.ends_with("\nslotListIndex = 2\n")) << b;

    // Extra text cannot point the store at another module.
    pins.answers = {PIN};
    // The slot's values do not matter here, because the repeated keyword is refused while the
    // configuration is read.
    SlotProbeResult slot{0, 0, ""};
    EXPECT_EQ(l.loadPKCS11KeystoreForSlot(hsm.module(), slot, platform::Secret(PIN), "library = /tmp/evil.so\n"),
              nullptr);
    EXPECT_TRUE(logged("Duplicate keyword: library"));
}

}  // namespace
