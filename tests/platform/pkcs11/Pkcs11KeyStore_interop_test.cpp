/*
 * Drives the PKCS#11 key store, its keys and the shared module registry against SoftHSM tokens,
 * with openssl as the independent check on signatures. The usual path is a configuration text, a
 * store made from it, load() with the PIN, and then a key that signs through its own session.
 * Modules are shared across the process, so some tests hold a library open with dlopen or reset
 * the registry to see who initialises it and who ends it. The last two tests need no token: they
 * cover library loading and configuration parsing.
 */
#include <dlfcn.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <thread>

#include "platform/X509Certificate.hpp"
#include "platform/keystore/pkcs11/Pkcs11KeyStore.hpp"
#include "platform/keystore/pkcs11/Pkcs11PrivateKey.hpp"
#include "platform/pkcs11/Pkcs11Error.hpp"
#include "platform/pkcs11/Pkcs11Module.hpp"
#include "platform/pkcs11/Pkcs11Session.hpp"
#include "support/SoftHsm.hpp"

using namespace platform;
using platform::pkcs11::Pkcs11Error;
using platform::pkcs11::Pkcs11Module;

namespace {

// Used for every token made here. The wrong PIN in the tests has the same length, so a refusal is
// about its value.
const std::string PIN = "123456";

// slotListIndex is a position in the module's slot list and not a slot id, so index 0 finds the
// first token whatever id it was given.
std::string config(const testenv::SoftHsm& hsm, std::size_t index, const std::string& extra = "") {
    return "name = test\nlibrary = " + hsm.module() + "\nslotListIndex = " + std::to_string(index) + "\n" + extra;
}

std::vector<std::uint8_t> bytesOf(std::string_view s) { return {s.begin(), s.end()}; }

// openssl checks a signature over data with the certificate's public key.
bool opensslVerifies(const testenv::SoftHsm& hsm, const std::string& name, const std::string& digest,
                     const std::vector<std::uint8_t>& data, const std::vector<std::uint8_t>& signature) {
    // The file names are fixed and overwritten by each call, so calls that share one hsm must not
    // run at the same time.
    const auto d = hsm.dir();
    testenv::writeFile(d / "data.bin", std::string(data.begin(), data.end()));
    testenv::writeFile(d / "sig.bin", std::string(signature.begin(), signature.end()));
    auto r = testenv::run("openssl x509 -in " + hsm.certPem(name).string() + " -pubkey -noout > " +
                          (d / "pub.pem").string() + " && openssl dgst -" + digest + " -verify " +
                          (d / "pub.pem").string() + " -signature " + (d / "sig.bin").string() + " " +
                          (d / "data.bin").string());
    // Both the exit status and the text are required, so a command that merely ends well does not
    // count as a verified signature.
    return r.status == 0 && r.output.find("Verified OK") != std::string::npos;
}

class Pkcs11KeyStoreTest : public ::testing::Test {
protected:
    void SetUp() override {
        hsm.token("tok", PIN);
        hsm.keyCert("tok", PIN, "alice");
        // The junk entries are listed but have no key. With alice they make the three entries that
        // the first test counts.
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
    // The alias is searched for, so no particular order of the token's entries is required.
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
    // Building the DigestInfo by hand and signing it raw has to give the same bytes as letting the
    // key hash the data, which shows that raw mode adds nothing of its own.
    EXPECT_EQ(key->sign(SignatureScheme::NONE_RSA,
                        digestInfo(DigestAlgorithm::SHA256, digest(DigestAlgorithm::SHA256, data))),
              sha256);
    EXPECT_THROW(key->sign(SignatureScheme::SHA256_ECDSA, data), Exception);

    // The key keeps its session when the store goes away.
    store = Pkcs11KeyStore(config(hsm, 0));
    EXPECT_TRUE(opensslVerifies(hsm, "alice", "sha256", data, key->sign(SignatureScheme::SHA256_RSA, data)));
}

TEST_F(Pkcs11KeyStoreTest, EcKeysSignEveryEcdsaScheme) {
    hsm.keyCert("tok", PIN, "carol", testenv::SoftHsm::A3_POLICY, {.algorithm = "ec"});
    Pkcs11KeyStore store(config(hsm, 0));
    Secret pin(PIN);
    store.load(&pin);
    auto key = store.getKey("carol", nullptr);
    ASSERT_NE(key, nullptr);
    EXPECT_EQ(key->algorithm(), "EC");
    const auto data = bytesOf("conteudo a assinar");
    const std::pair<SignatureScheme, const char*> schemes[] = {{SignatureScheme::SHA256_ECDSA, "sha256"},
                                                               {SignatureScheme::SHA512_ECDSA, "sha512"},
                                                               {SignatureScheme::SHA1_ECDSA, "sha1"}};
    // PKCS#11 defines an ECDSA signature as r and s side by side, while openssl reads DER. These
    // checks therefore cover the conversion between the two as well.
    for (const auto& [scheme, md] : schemes)
        EXPECT_TRUE(opensslVerifies(hsm, "carol", md, data, key->sign(scheme, data))) << md;

    // NONEwithECDSA signs the given hash; openssl checks it as a hash.
    const auto hash = digest(DigestAlgorithm::SHA256, data);
    const auto raw = key->sign(SignatureScheme::NONE_ECDSA, hash);
    const auto d = hsm.dir();
    testenv::writeFile(d / "hash.bin", std::string(hash.begin(), hash.end()));
    testenv::writeFile(d / "raw.bin", std::string(raw.begin(), raw.end()));
    auto r = testenv::run("openssl x509 -in " + hsm.certPem("carol").string() + " -pubkey -noout > " +
                          (d / "carol.pub").string() + " && openssl pkeyutl -verify -pubin -inkey " +
                          (d / "carol.pub").string() + " -in " + (d / "hash.bin").string() + " -sigfile " +
                          (d / "raw.bin").string());
    EXPECT_EQ(r.status, 0) << r.output;
    // Longer than a SHA-512 value is refused before the token sees it.
    EXPECT_THROW(key->sign(SignatureScheme::NONE_ECDSA, std::vector<std::uint8_t>(65, 1)), Exception);
    // 64 bytes is the upper limit itself and passes, where the 65 above do not.
    EXPECT_NO_THROW(key->sign(SignatureScheme::NONE_ECDSA, std::vector<std::uint8_t>(64, 1)));
    EXPECT_THROW(key->sign(SignatureScheme::SHA256_RSA, data), Exception);
}

TEST_F(Pkcs11KeyStoreTest, AnAlwaysAuthenticateKeyLogsInForEverySignature) {
    // The key carries the PKCS#11 attribute that asks for a login within each signing operation,
    // on top of the login to the token.
    hsm.keyCert("tok", PIN, "dave", testenv::SoftHsm::A3_POLICY, {.alwaysAuthenticate = true});
    int asked = 0;
    std::string answer = PIN;
    Pkcs11KeyStore store(config(hsm, 0), std::nullopt, [&]() -> std::optional<Secret> {
        ++asked;
        return Secret(answer);
    });
    Secret pin(PIN);
    store.load(&pin);
    // load() logs in with the PIN it was given, so the source has not been called yet.
    EXPECT_EQ(asked, 0);
    auto key = store.getKey("dave", nullptr);
    ASSERT_NE(key, nullptr);
    const auto data = bytesOf("conteudo a assinar");
    EXPECT_TRUE(opensslVerifies(hsm, "dave", "sha256", data, key->sign(SignatureScheme::SHA256_RSA, data)));
    EXPECT_TRUE(opensslVerifies(hsm, "dave", "sha512", data, key->sign(SignatureScheme::SHA512_RSA, data)));
    // Two signatures, two questions: the answer is not remembered from one signature to the next.
    EXPECT_EQ(asked, 2);

    // A refused context login ends the operation: the next signature works.
    answer = "000000";
    try {
        key->sign(SignatureScheme::SHA256_RSA, data);
        FAIL() << "signed with a wrong PIN";
    } catch (const Pkcs11Error& e) {
        EXPECT_EQ(e.rv(), static_cast<CK_RV>(CKR_PIN_INCORRECT));
    }
    answer = PIN;
    EXPECT_TRUE(opensslVerifies(hsm, "dave", "sha256", data, key->sign(SignatureScheme::SHA256_RSA, data)));

    // Without a source to ask, the key cannot sign.
    Pkcs11KeyStore silent(config(hsm, 0));
    silent.load(&pin);
    // load() received the right PIN here, yet it is not reused for the login of the signature.
    EXPECT_THROW(silent.getKey("dave", nullptr)->sign(SignatureScheme::SHA256_RSA, data), KeyStoreError);

    // The token really wants that login: a plain C_SignInit + C_Sign is refused.
    const auto handle = std::static_pointer_cast<const Pkcs11PrivateKey>(key)->handle();
    auto module = Pkcs11Module::load(hsm.module());
    // This session does not log in itself. In PKCS#11 the login state is shared by all sessions an
    // application has with a token, and the stores above are still logged in.
    pkcs11::Pkcs11Session session(module, module->slots(true).at(0));
    try {
        session.sign(CKM_RSA_PKCS, handle, data);
        FAIL() << "the token signed without the context login";
    } catch (const Pkcs11Error& e) {
        // The failing call is C_Sign and not C_SignInit: the operation can begin, and the missing
        // login is noticed only when the signature is asked for.
        EXPECT_EQ(e.function(), "C_Sign");
    }
}

TEST_F(Pkcs11KeyStoreTest, AModuleThatCannotLockIsCalledOneCallAtATime) {
    const std::string shim = TALVOR_CANT_LOCK_MODULE;
    const auto shimConfig = "library = " + shim + "\nslotListIndex = 0\n";
    Secret pin(PIN);
    std::vector<std::unique_ptr<Pkcs11KeyStore>> stores;
    for (int i = 0; i < 3; ++i) {
        stores.push_back(std::make_unique<Pkcs11KeyStore>(shimConfig));
        stores.back()->load(&pin);  // one session each
    }
    EXPECT_TRUE(Pkcs11Module::load(shim)->serialized());
    // Serialising is decided for each module, so the SoftHSM library loaded directly is not slowed
    // down by the shim.
    EXPECT_FALSE(Pkcs11Module::load(hsm.module())->serialized());

    // RTLD_NOLOAD returns a handle only if the library is already loaded, so the counters read
    // below belong to the copy that the stores use.
    void* handle = dlopen(shim.c_str(), RTLD_NOW | RTLD_NOLOAD);
    ASSERT_NE(handle, nullptr);
    const auto overlaps = reinterpret_cast<int (*)()>(dlsym(handle, "cant_lock_overlaps"));
    const auto lockingAsked = reinterpret_cast<int (*)()>(dlsym(handle, "cant_lock_locking_asked"));
    EXPECT_EQ(lockingAsked(), 1);

    const auto data = bytesOf("conteudo");
    std::atomic<int> failures{0};
    std::vector<std::thread> threads;
    for (auto& store : stores) {
        // The key is fetched in the capture, on the main thread, so the new thread does nothing
        // but sign. Everything else is captured by reference and stays alive until the joins
        // below.
        threads.emplace_back([&, key = store->getKey("alice", nullptr)] {
            for (int i = 0; i < 10; ++i) {
                try {
                    key->sign(SignatureScheme::SHA256_RSA, data);
                } catch (...) {
                    // An exception leaving a thread function would end the whole process, so
                    // failures are counted here and checked after the join.
                    ++failures;
                }
            }
        });
    }
    for (auto& t : threads) t.join();
    // Three threads with ten signatures each make 30 in all. The counts are read after the joins,
    // when they can no longer change.
    EXPECT_EQ(failures, 0);
    EXPECT_EQ(overlaps(), 0);
    dlclose(handle);
}

TEST_F(Pkcs11KeyStoreTest, TheRegistryResetStartsTheModuleAfresh) {
    Pkcs11KeyStore store(config(hsm, 0));
    Secret pin(PIN);
    store.load(&pin);
    auto key = store.getKey("alice", nullptr);

    testenv::SoftHsm other;  // resets the registry and points SOFTHSM2_CONF elsewhere
    other.token("second", PIN);
    other.keyCert("second", PIN, "bob");
    Pkcs11KeyStore fresh(config(other, 0));
    fresh.load(&pin);
    // SoftHSM reads its configuration when it is initialised, so a module that was not started
    // again would still list alice.
    EXPECT_EQ(fresh.aliases(), std::vector<std::string>{"bob"});

    // A key of the finalised module does not reach into the new one.
    try {
        key->sign(SignatureScheme::SHA256_RSA, bytesOf("x"));
        FAIL() << "an old key signed";
    } catch (const Pkcs11Error& e) {
        // The library is running again for the fresh store, but the old key stays tied to the
        // module object that was finalised.
        EXPECT_EQ(e.rv(), static_cast<CK_RV>(CKR_CRYPTOKI_NOT_INITIALIZED));
    }
}

TEST_F(Pkcs11KeyStoreTest, WrongPinFailsTheLoad) {
    Pkcs11KeyStore store(config(hsm, 0));
    Secret wrong("000000");
    try {
        store.load(&wrong);
        FAIL() << "a wrong PIN loaded";
    } catch (const Pkcs11Error& e) {
        // The exception carries the token's own return code, and its text joins the failed
        // function and the name of that code.
        EXPECT_EQ(e.rv(), static_cast<CK_RV>(CKR_PIN_INCORRECT));
        EXPECT_STREQ(e.what(), "C_Login failed: CKR_PIN_INCORRECT");
    }
    // A failed load leaves the store unloaded, so even size() throws.
    EXPECT_THROW(store.size(), Exception);
}

TEST_F(Pkcs11KeyStoreTest, PinGoesOnlyToTheExpectedToken) {
    auto module = Pkcs11Module::load(hsm.module());
    const auto slot = module->slots(true).at(0);
    const auto info = module->tokenInfo(slot);
    // PKCS#11 pads this field with blanks to a fixed width and writes no terminating zero, so its
    // size has to be passed along.
    const std::string serial = pkcs11::paddedText(info.serialNumber, sizeof info.serialNumber);

    Secret pin(PIN);
    Pkcs11KeyStore right(config(hsm, 0), TokenIdentity{slot, serial});
    right.load(&pin);
    EXPECT_EQ(right.slotId(), slot);

    // A wrong PIN shows the check comes before any login attempt.
    Secret wrong("000000");
    // Each identity has one wrong part, the serial number in the first and the slot in the second,
    // so both parts have to match.
    for (const auto& identity : {TokenIdentity{slot, serial + "x"}, TokenIdentity{slot + 1, serial}}) {
        Pkcs11KeyStore other(config(hsm, 0), identity);
        try {
            other.load(&wrong);
            FAIL() << "loaded another token";
        } catch (const Pkcs11Error&) {
            // Caught ahead of Exception, so that a refused login is not mistaken for the identity
            // check.
            FAIL() << "tried to log in";
        } catch (const Exception& e) {
            EXPECT_NE(std::string(e.what()).find("not the one found before"), std::string::npos) << e.what();
        }
    }
}

TEST_F(Pkcs11KeyStoreTest, ModuleIsSharedAndAlreadyInitialisedCountsAsSuccess) {
    // Another user of the same file initialised it first.
    void* handle = dlopen(hsm.module().c_str(), RTLD_NOW | RTLD_LOCAL);
    CK_ULONG count = 0;
    ASSERT_NE(handle, nullptr);
    // This is the one function fetched by name; the other calls go through the list it fills in.
    auto getList = reinterpret_cast<CK_C_GetFunctionList>(dlsym(handle, "C_GetFunctionList"));
    CK_FUNCTION_LIST* fl = nullptr;
    ASSERT_EQ(getList(&fl), static_cast<CK_RV>(CKR_OK));
    ASSERT_EQ(fl->C_Initialize(nullptr), static_cast<CK_RV>(CKR_OK));

    // The library now reports that it is already initialised, and load() has to carry on as if it
    // had done so itself.
    auto a = Pkcs11Module::load(hsm.module());
    auto b = Pkcs11Module::load(hsm.module());
    EXPECT_EQ(a, b);
    EXPECT_FALSE(a->slots(true).empty());
    // That user's initialisation is its own to end.
    Pkcs11Module::resetForTests();
    // The shared object counts as finished after the reset, while the library still answers the
    // direct call below. The reset therefore did not call C_Finalize.
    EXPECT_TRUE(a->finalized());
    EXPECT_EQ(fl->C_GetSlotList(CK_TRUE, nullptr, &count), static_cast<CK_RV>(CKR_OK));
    EXPECT_EQ(fl->C_Finalize(nullptr), static_cast<CK_RV>(CKR_OK));
    dlclose(handle);
}

TEST(Pkcs11ModuleTest, LoadFailuresNameTheStep) {
    testenv::TempDir dir;
    testenv::writeFile(dir / "garbage.so", "not a library at all");
    try {
        Pkcs11Module::load((dir / "garbage.so").string());
        FAIL();
    } catch (const pkcs11::Pkcs11LibraryError& e) {
        // The file exists but is no library, so the first step fails and gives the error its name.
        EXPECT_EQ(e.function(), "dlopen");
    }
    // A real library that is no module.
    try {
        // zlib loads without trouble but exports no C_GetFunctionList, so the failure comes one
        // step later than for the garbage file.
        Pkcs11Module::load("libz.so.1");
        FAIL();
    } catch (const pkcs11::Pkcs11LibraryError& e) {
        EXPECT_EQ(e.function(), "C_GetFunctionList");
    }
}

TEST(Pkcs11ConfigTest, ReadsTheKeysItKnowsAndRefusesRedirection) {
    // The comment, the empty line and the block over several lines must neither stop the parser
    // nor disturb the keys around them.
    auto c = Pkcs11Config::parse(
        "name = abc\nlibrary = /x/lib.so\nslotListIndex = 2\n# comment\n\n"
        "showInfo = true\nattributes(*,CKO_PRIVATE_KEY,*) = {\n  CKA_SIGN = true\n}\n");
    EXPECT_EQ(c.name, "abc");
    EXPECT_EQ(c.library, "/x/lib.so");
    EXPECT_EQ(c.slotListIndex, 2u);
    EXPECT_FALSE(c.slot);
    // Quotes let a path contain a blank, and a slot may be written in hexadecimal: 0x10 is 16.
    EXPECT_EQ(Pkcs11Config::parse("library = \"/a b.so\"\nslot = 0x10\n").slot, 16u);
    // An NSS database stands in for the module.
    for (const char* nss : {"name = ff\nnssSecmodDirectory = \"/p/a b\"\n", "nssSecmodDirectory = sql:/p/a b\n"}) {
        c = Pkcs11Config::parse(nss);
        // Both spellings give the same path: the quotes and the sql: prefix are dropped, and a
        // blank is kept even without quotes.
        EXPECT_EQ(c.nssSecmodDirectory, "/p/a b") << nss;
        EXPECT_TRUE(c.library.empty());
        // Such a text parses, but it names no library, so a Pkcs11KeyStore cannot be made from it.
        EXPECT_THROW(Pkcs11KeyStore{nss}, Exception) << nss;
    }

    // A repeated key is refused instead of letting the last line win, so text appended later
    // cannot replace the library. A slot and a slotListIndex together are refused too, as each
    // alone already picks the slot.
    for (const char* bad : {"name = a\n",                                  // no library
                            "library = /a.so\nlibrary = /evil.so\n",       // a second library
                            "library = /a.so\nslotListIndex = 0\nslotListIndex = 3\n",
                            "library = /a.so\nslot = 1\nslotListIndex = 0\n",
                            "library = /a.so\nslotListIndex = one\n",
                            "library = /a.so\njust words\n",
                            "library = /a.so\nattributes = {\n",
                            "nssSecmodDirectory = /a\nnssSecmodDirectory = /b\n",
                            "nssSecmodDirectory = sql:\n"}) {
        EXPECT_THROW(Pkcs11Config::parse(bad), Exception) << bad;
    }
}

}  // namespace
