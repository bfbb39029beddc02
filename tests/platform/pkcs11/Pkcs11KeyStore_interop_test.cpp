#include <dlfcn.h>
#include <gtest/gtest.h>

#include <algorithm>

#include "platform/X509Certificate.hpp"
#include "platform/keystore/pkcs11/Pkcs11KeyStore.hpp"
#include "platform/keystore/pkcs11/Pkcs11PrivateKey.hpp"
#include "platform/pkcs11/Pkcs11Error.hpp"
#include "platform/pkcs11/Pkcs11Module.hpp"
#include "support/SoftHsm.hpp"

using namespace platform;
using platform::pkcs11::Pkcs11Error;
using platform::pkcs11::Pkcs11Module;

namespace {

const std::string PIN = "123456";

std::string config(const testenv::SoftHsm& hsm, std::size_t index, const std::string& extra = "") {
    return "name = test\nlibrary = " + hsm.module() + "\nslotListIndex = " + std::to_string(index) + "\n" + extra;
}

std::vector<std::uint8_t> bytesOf(std::string_view s) { return {s.begin(), s.end()}; }

// openssl checks a signature over data with the certificate's public key.
bool opensslVerifies(const testenv::SoftHsm& hsm, const std::string& name, const std::string& digest,
                     const std::vector<std::uint8_t>& data, const std::vector<std::uint8_t>& signature) {
    const auto d = hsm.dir();
    testenv::writeFile(d / "data.bin", std::string(data.begin(), data.end()));
    testenv::writeFile(d / "sig.bin", std::string(signature.begin(), signature.end()));
    auto r = testenv::run("openssl x509 -in " + hsm.certPem(name).string() + " -pubkey -noout > " +
                          (d / "pub.pem").string() + " && openssl dgst -" + digest + " -verify " +
                          (d / "pub.pem").string() + " -signature " + (d / "sig.bin").string() + " " +
                          (d / "data.bin").string());
    return r.status == 0 && r.output.find("Verified OK") != std::string::npos;
}

class Pkcs11KeyStoreTest : public ::testing::Test {
protected:
    void SetUp() override {
        hsm.token("tok", PIN);
        hsm.keyCert("tok", PIN, "alice");
        hsm.junk("tok", PIN, 2);
    }
    testenv::SoftHsm hsm;
};

TEST_F(Pkcs11KeyStoreTest, LogsInListsEntriesAndSignsOnTheToken) {
    Pkcs11KeyStore store(config(hsm, 0));
    EXPECT_THROW(store.aliases(), Exception);  // not loaded yet
    Secret pin(PIN);
    store.load(&pin);

    auto aliases = store.aliases();
    ASSERT_EQ(store.size(), 3u);
    ASSERT_NE(std::find(aliases.begin(), aliases.end(), "alice"), aliases.end());
    EXPECT_TRUE(store.isKeyEntry("alice"));
    EXPECT_FALSE(store.isKeyEntry("junk0"));
    EXPECT_EQ(store.getKey("junk0", nullptr), nullptr);
    EXPECT_EQ(store.getCertificate("nobody"), nullptr);

    auto cert = store.getCertificate("alice");
    ASSERT_NE(cert, nullptr);
    EXPECT_EQ(cert->getEncoded(), bytesOf(testenv::readFile(hsm.certDer("alice"))));

    auto key = store.getKey("alice", nullptr);
    ASSERT_NE(key, nullptr);
    EXPECT_EQ(key->algorithm(), "RSA");
    const auto data = bytesOf("conteudo a assinar");
    const std::pair<SignatureScheme, const char*> schemes[] = {{SignatureScheme::SHA256_RSA, "sha256"},
                                                               {SignatureScheme::SHA512_RSA, "sha512"},
                                                               {SignatureScheme::SHA1_RSA, "sha1"},
                                                               {SignatureScheme::MD5_RSA, "md5"}};
    for (const auto& [scheme, md] : schemes)
        EXPECT_TRUE(opensslVerifies(hsm, "alice", md, data, key->sign(scheme, data))) << md;

    // Raw mode signs the DigestInfo as given: PKCS#1 v1.5 is deterministic.
    const auto sha256 = key->sign(SignatureScheme::SHA256_RSA, data);
    EXPECT_EQ(key->sign(SignatureScheme::NONE_RSA,
                        digestInfo(DigestAlgorithm::SHA256, digest(DigestAlgorithm::SHA256, data))),
              sha256);
    EXPECT_THROW(key->sign(SignatureScheme::SHA256_ECDSA, data), Exception);

    // The key keeps its session when the store goes away.
    store = Pkcs11KeyStore(config(hsm, 0));
    EXPECT_TRUE(opensslVerifies(hsm, "alice", "sha256", data, key->sign(SignatureScheme::SHA256_RSA, data)));
}

TEST_F(Pkcs11KeyStoreTest, WrongPinFailsTheLoad) {
    Pkcs11KeyStore store(config(hsm, 0));
    Secret wrong("000000");
    try {
        store.load(&wrong);
        FAIL() << "a wrong PIN loaded";
    } catch (const Pkcs11Error& e) {
        EXPECT_EQ(e.rv(), static_cast<CK_RV>(CKR_PIN_INCORRECT));
        EXPECT_STREQ(e.what(), "C_Login failed: CKR_PIN_INCORRECT");
    }
    EXPECT_THROW(store.size(), Exception);
}

TEST_F(Pkcs11KeyStoreTest, PinGoesOnlyToTheExpectedToken) {
    auto module = Pkcs11Module::load(hsm.module());
    const auto slot = module->slots(true).at(0);
    const auto info = module->tokenInfo(slot);
    const std::string serial = pkcs11::paddedText(info.serialNumber, sizeof info.serialNumber);

    Secret pin(PIN);
    Pkcs11KeyStore right(config(hsm, 0), TokenIdentity{slot, serial});
    right.load(&pin);
    EXPECT_EQ(right.slotId(), slot);

    // A wrong PIN shows the check comes before any login attempt.
    Secret wrong("000000");
    for (const auto& identity : {TokenIdentity{slot, serial + "x"}, TokenIdentity{slot + 1, serial}}) {
        Pkcs11KeyStore other(config(hsm, 0), identity);
        try {
            other.load(&wrong);
            FAIL() << "loaded another token";
        } catch (const Pkcs11Error&) {
            FAIL() << "tried to log in";
        } catch (const Exception& e) {
            EXPECT_NE(std::string(e.what()).find("not the one found before"), std::string::npos) << e.what();
        }
    }
}

TEST_F(Pkcs11KeyStoreTest, ModuleIsSharedAndAlreadyInitialisedCountsAsSuccess) {
    // Another user of the same file initialised it first.
    void* handle = dlopen(hsm.module().c_str(), RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE(handle, nullptr);
    auto getList = reinterpret_cast<CK_C_GetFunctionList>(dlsym(handle, "C_GetFunctionList"));
    CK_FUNCTION_LIST* fl = nullptr;
    ASSERT_EQ(getList(&fl), static_cast<CK_RV>(CKR_OK));
    ASSERT_EQ(fl->C_Initialize(nullptr), static_cast<CK_RV>(CKR_OK));

    auto a = Pkcs11Module::load(hsm.module());
    auto b = Pkcs11Module::load(hsm.module());
    EXPECT_EQ(a, b);
    EXPECT_FALSE(a->slots(true).empty());
    dlclose(handle);
}

TEST(Pkcs11ModuleTest, LoadFailuresNameTheStep) {
    testenv::TempDir dir;
    testenv::writeFile(dir / "garbage.so", "not a library at all");
    try {
        Pkcs11Module::load((dir / "garbage.so").string());
        FAIL();
    } catch (const Pkcs11Error& e) {
        EXPECT_EQ(e.function(), "dlopen");
    }
    // A real library that is no module.
    try {
        Pkcs11Module::load("libz.so.1");
        FAIL();
    } catch (const Pkcs11Error& e) {
        EXPECT_EQ(e.function(), "C_GetFunctionList");
    }
}

TEST(Pkcs11ConfigTest, ReadsTheKeysItKnowsAndRefusesRedirection) {
    auto c = Pkcs11Config::parse(
        "name = abc\nlibrary = /x/lib.so\nslotListIndex = 2\n# comment\n\n"
        "showInfo = true\nattributes(*,CKO_PRIVATE_KEY,*) = {\n  CKA_SIGN = true\n}\n");
    EXPECT_EQ(c.name, "abc");
    EXPECT_EQ(c.library, "/x/lib.so");
    EXPECT_EQ(c.slotListIndex, 2u);
    EXPECT_FALSE(c.slot);
    EXPECT_EQ(Pkcs11Config::parse("library = \"/a b.so\"\nslot = 0x10\n").slot, 16u);

    for (const char* bad : {"name = a\n",                                  // no library
                            "library = /a.so\nlibrary = /evil.so\n",       // a second library
                            "library = /a.so\nslotListIndex = 0\nslotListIndex = 3\n",
                            "library = /a.so\nslot = 1\nslotListIndex = 0\n",
                            "library = /a.so\nslotListIndex = one\n",
                            "library = /a.so\njust words\n",
                            "library = /a.so\nattributes = {\n"}) {
        EXPECT_THROW(Pkcs11Config::parse(bad), Exception) << bad;
    }
}

}  // namespace
