/*
 * Checks how the host turns a certificate serial into a private key: how it reads the serial,
 * walks the store, tells hardware from software certificates and orders the token and store ways.
 * Most tests build a Host over a memory store that can fail on demand, with a token way that is a
 * counting lambda. The route taken is then read from three places: the returned key, the counters
 * and the host's log. When no key comes back, the ReasonHolder must carry the text for the user.
 */
#include <gtest/gtest.h>

#include <cstdlib>

#include "digitalsignatures/extension/CacheManager.hpp"
#include "digitalsignatures/extension/TalvorHostExtension.hpp"
#include "digitalsignatures/extension/pkcs11/PKCS11PrivateKeyAndProvider.hpp"
#include "digitalsignatures/extension/Utils.hpp"
#include "platform/SystemProperties.hpp"
#include "platform/X509Certificate.hpp"
#include "platform/keystore/memory/MemoryKeyStore.hpp"
#include "support/IcpPki.hpp"
#include "support/HostLog.hpp"
#include "support/TestEnv.hpp"

using namespace digitalsignatures::extension;
using platform::X509Certificate;
using platform::keystore::memory::MemoryKeyStore;

namespace {

// Texts are compared byte for byte, so the non-ASCII parts are written as escapes and don't depend
// on the source file's encoding. A hex escape runs on over any hex digits after it; here it ends
// because "v" is not one.
const std::string KEY_INACCESSIBLE = "Chave privada do certificado inacess\xC3\x83\xC2\xADvel";
const std::string ARROW = " \xC3\xA2\xE2\x80\xA0\xE2\x80\x99 ";
const std::string DASH = "\xC3\xA2\xE2\x82\xAC\xE2\x80\x9D";

platform::X509CertificatePtr fixture(const std::string& name) { return X509Certificate::fromDer(testenv::icpDer(name)); }

class FakeKey : public platform::PrivateKey {
public:
    std::string algorithm() const override { return "RSA"; }
    // These tests compare keys by pointer, so the signature's content doesn't matter.
    std::vector<std::uint8_t> sign(platform::SignatureScheme, std::span<const std::uint8_t>) const override { return {1}; }
};

// A memory store whose key reads can be made to fail.
class Store : public MemoryKeyStore {
public:
    std::shared_ptr<const X509Certificate> getCertificate(std::string_view alias) const override {
        // This alias throws before the base class is asked, whatever entry is stored under it. It
        // lets a test put one unreadable certificate in the middle of a walk.
        if (alias == "undecodable") throw platform::CertificateParsingError("bad issuer name");
        return MemoryKeyStore::getCertificate(alias);
    }
    std::shared_ptr<const platform::PrivateKey> getKey(std::string_view alias,
                                                       const platform::Secret* password) const override {
        // Counted before the possible throw, so refused reads count too.
        ++keyReads;
        // A null password pointer is kept as an empty optional, which tells "no password given"
        // apart from an empty password.
        lastPassword = password ? std::optional<std::string>(std::string(password->view())) : std::nullopt;
        if (failKeyReads) throw platform::Exception("key read refused");
        return MemoryKeyStore::getKey(alias, password);
    }
    bool failKeyReads = false;
    mutable int keyReads = 0;
    mutable std::optional<std::string> lastPassword;
};

// The host on a memory store, its token way injected and counted.
struct Host {
    // The lambda reads tokenKey through `this` when it is called, so a test can change what the
    // token gives between two lookups on the same host. It starts out null: the token way is tried
    // but yields nothing.
    explicit Host(std::string os = "Linux")
        : extension({caches,
                     [this](const X509Certificate&) {
                         ++tokenTries;
                         return tokenKey;
                     }},
                    std::move(os), [](std::string_view) { return std::make_unique<Store>(); }),
          store(static_cast<Store*>(extension.keyStore.get())) {}

    std::shared_ptr<const pkcs11::CertificatePrivateKey> lookup(const std::string& serial, ReasonHolder& reason) {
        return extension.getPrivateKey(serial, false, reason);
    }

    // Members are built in this order: `extension` takes `caches` in its constructor, and `store`
    // is fetched from the finished `extension`. Moving either one up would use an object that
    // doesn't exist yet.
    CacheManager caches;
    std::shared_ptr<const pkcs11::CertificatePrivateKey> tokenKey;
    int tokenTries = 0;
    TalvorHostExtension extension;
    // Not owned: it points into extension.keyStore and is dangling once a test replaces that
    // store.
    Store* store;
};

// The force variable belongs to the process, not to the test. It is cleared before each test
// against a value from the environment and after it so that no value reaches the next one, even
// when an assertion ends the test early.
class Lookup : public ::testing::Test {
protected:
    void SetUp() override {
        ::unsetenv("TALVOR_FORCE_PKCS11");
    }
    void TearDown() override {
        ::unsetenv("TALVOR_FORCE_PKCS11");
    }

    testenv::HostLog runtime;
};

std::string serialOf(const std::string& name) { return fixture(name)->getSerialNumber().toDecimal(); }
// Puts a colon before each even position except the first, so "1A2B3C" becomes "1A:2B:3C". Pairs
// are counted from the left, so with an odd number of digits the last group has one.
std::string hexWithColons(const std::string& name) {
    std::string hex = fixture(name)->getSerialNumber().toHex(), out;
    for (std::size_t i = 0; i < hex.size(); ++i) out += (i && i % 2 == 0 ? ":" : "") + std::string(1, hex[i]);
    return out;
}

}  // namespace

// The number after 2.16.76.1.2 is the type, and its last two digits decide: 104 counts as 4 and
// 303 as 3, both hardware, while 102 counts as 2, software. Policies outside that arc are passed
// over, and the first one inside it settles the matter even if a software type follows.
TEST_F(Lookup, HardwareIsTheFirstIcpPolicyOfTypeThreeOrFourModuloHundred) {
    struct Case {
        // A value starting with "DER:" gives the extension's raw bytes. "DER:3000" is an empty
        // sequence: the extension is there but lists nothing, so the log shows "[]" and not the
        // line for a missing extension.
        std::string policies;  // "" leaves the extension out
        bool hardware;
        std::string line;
    };
    // Doubt ends in "software". That goes for the last row too, where 99999999999 doesn't fit a
    // 32-bit integer and the parse error is logged instead of thrown.
    const Case cases[] = {
        {"2.16.76.1.2.3.1", true, "ICP-Brasil policy OID: 2.16.76.1.2.3.1" + ARROW + "type=3" + ARROW + "HARDWARE (A3/A4)"},
        {"2.16.76.1.2.104.1", true, "ICP-Brasil policy OID: 2.16.76.1.2.104.1" + ARROW + "type=104" + ARROW + "HARDWARE (A3/A4)"},
        {"2.16.76.1.2.303", true, "ICP-Brasil policy OID: 2.16.76.1.2.303" + ARROW + "type=303" + ARROW + "HARDWARE (A3/A4)"},
        {"2.16.76.1.2.1.1", false, "ICP-Brasil policy OID: 2.16.76.1.2.1.1" + ARROW + "type=1" + ARROW + "SOFTWARE (A1/A2)"},
        {"2.16.76.1.2.102.1", false, "ICP-Brasil policy OID: 2.16.76.1.2.102.1" + ARROW + "type=102" + ARROW + "SOFTWARE (A1/A2)"},
        {"1.2.3.4,2.16.76.1.2.4.1,2.16.76.1.2.1.1", true, "ICP-Brasil policy OID: 2.16.76.1.2.4.1" + ARROW + "type=4" + ARROW + "HARDWARE (A3/A4)"},
        {"1.2.3.4,2.16.76.1.3.3", false, "No ICP-Brasil policy OID found " + DASH + " assuming software (A1). All policy OIDs: [1.2.3.4, 2.16.76.1.3.3]"},
        {"", false, "No Certificate Policies extension found " + DASH + " assuming software (A1)"},
        {"DER:3000", false, "No ICP-Brasil policy OID found " + DASH + " assuming software (A1). All policy OIDs: []"},
        // A CPS pointer written as UTF8String instead of IA5String: only the identifiers count.
        {"DER:302230200606604C010203013016301406082B060105050702010C08687474703A2F2F78", true,
         "ICP-Brasil policy OID: 2.16.76.1.2.3.1" + ARROW + "type=3" + ARROW + "HARDWARE (A3/A4)"},
        {"2.16.76.1.2.99999999999.1", false, "Error detecting certificate type: For input string: \"99999999999\" " + DASH + " assuming software (A1)"},
    };
    int n = 0;
    for (const auto& c : cases) {
        auto cert = X509Certificate::fromDer(
            testenv::icpLeaf("policy-" + std::to_string(n++), "/CN=Policy", "", c.policies));
        EXPECT_EQ(TalvorHostExtension::isHardwareCertificate(*cert), c.hardware) << c.policies;
        EXPECT_TRUE(runtime.logged(c.line)) << c.line << "\n" << runtime.text();
    }
}

TEST_F(Lookup, AnUnknownSerialLeavesTheNotFoundReason) {
    Host host;
    host.store->setEntry("person-a1", fixture("person-a1"), std::make_shared<FakeKey>());
    ReasonHolder reason;
    // Spaces and the colon are dropped before the serial is read as hex, so " 0:ff " is compared
    // as decimal 255. The reason quotes the serial as it was typed, which is why its text has two
    // spaces on each side.
    EXPECT_EQ(host.lookup(" 0:ff ", reason), nullptr);
    EXPECT_EQ(reason.get(), "Serial  0:ff  de certificado inexistente");
    EXPECT_TRUE(runtime.logged("TALVOR_FORCE_PKCS11 env variable: null"));
    EXPECT_TRUE(runtime.logged("Verifying certificate with alias : person-a1"));
    EXPECT_TRUE(runtime.logged("Comparing certificate serial : '" + serialOf("person-a1") + "' (original: " +
                       serialOf("person-a1") + ") with serial selected : '255'"));
}

TEST_F(Lookup, ASoftwareKeyComesFromTheStoreWhateverTheSerialsWriting) {
    Host host;
    auto key = std::make_shared<FakeKey>();
    // Two entries without a usable certificate stand beside the right one. Each must be logged and
    // skipped; if either ended the walk, the key might never be reached.
    host.store->setEntry("undecodable", fixture("person-a1"));
    host.store->setEntry("no certificate", nullptr);
    host.store->setEntry("person-a1", fixture("person-a1"), key);
    // The same number is written in decimal, in hex with colons and in hex with a 0X prefix, and
    // each form must lead to the same key object.
    for (const std::string& serial : {serialOf("person-a1"), hexWithColons("person-a1"),
                                      "0X" + fixture("person-a1")->getSerialNumber().toHex()}) {
        ReasonHolder reason;
        auto found = host.lookup(serial, reason);
        ASSERT_NE(found, nullptr) << serial;
        EXPECT_EQ(found->getPrivateKey(), key);
    }
    EXPECT_TRUE(runtime.logged("No certificate found for alias: no certificate"));
    EXPECT_TRUE(runtime.logged("Cert : undecodable cannot be read bad issuer name"));
    EXPECT_TRUE(runtime.logged("Certificate serial FOUND - Has private key: true"));
    EXPECT_TRUE(runtime.logged("Certificate type: A1/A2 (software)"));
    EXPECT_TRUE(runtime.logged("Private key obtained via CAPI (getKey) for alias: person-a1"));
    EXPECT_EQ(host.tokenTries, 0);
}

TEST_F(Lookup, ACertificateWithoutKeyEntryIsInaccessibleWithoutTokenActivity) {
    Host host;
    host.store->setEntry("person-a1", fixture("person-a1"));
    ReasonHolder reason;
    EXPECT_EQ(host.lookup(serialOf("person-a1"), reason), nullptr);
    EXPECT_EQ(reason.get(), KEY_INACCESSIBLE);
    EXPECT_TRUE(runtime.logged("Certificate serial FOUND - Has private key: false"));
    EXPECT_EQ(host.tokenTries, 0);
    // No read at all, not even a failed one: the missing key entry is noticed before getKey() is
    // tried.
    EXPECT_EQ(host.store->keyReads, 0);
    EXPECT_EQ(runtime.text().find("Attempting PKCS#11"), std::string::npos);
}

TEST_F(Lookup, TheForceVariableSendsSoftwareCertificatesTheTokenWayFirst) {
    // Only the word "true" counts, in any mix of case; "1" and "yes" do not. An unset variable is
    // logged as "null".
    const std::pair<std::optional<std::string>, bool> cases[] = {
        {"true", true}, {"TRUE", true}, {"tRuE", true}, {"1", false}, {"yes", false}, {std::nullopt, false},
    };
    for (const auto& [value, forced] : cases) {
        if (value) ::setenv("TALVOR_FORCE_PKCS11", value->c_str(), 1);
        else ::unsetenv("TALVOR_FORCE_PKCS11");
        // Built after the variable is set, so the value is in place whenever the host reads it,
        // and built for each row so that the counter starts at zero.
        Host host;
        host.store->setEntry("person-a1", fixture("person-a1"), std::make_shared<FakeKey>());
        ReasonHolder reason;
        // The token has no key here, so in the forced rows too the result comes from the store,
        // after one failed token try.
        EXPECT_NE(host.lookup(serialOf("person-a1"), reason), nullptr);
        EXPECT_EQ(host.tokenTries, forced ? 1 : 0) << value.value_or("unset");
        EXPECT_TRUE(runtime.logged("TALVOR_FORCE_PKCS11 env variable: " + value.value_or("null")));
    }
}

// Three lookups of one serial on one host give three different results, so getPrivateKey() must
// search afresh each time and not remember an earlier answer.
TEST_F(Lookup, AHardwareCertificateTriesTheTokenThenTheStore) {
    Host host;
    auto storeKey = std::make_shared<FakeKey>();
    host.store->setEntry("person", fixture("person"), storeKey);  // A3
    ReasonHolder reason;
    auto found = host.lookup(serialOf("person"), reason);
    ASSERT_NE(found, nullptr);
    EXPECT_EQ(found->getPrivateKey(), storeKey);
    EXPECT_EQ(host.tokenTries, 1);
    EXPECT_TRUE(runtime.logged("Certificate type: A3/A4 (hardware)"));
    EXPECT_TRUE(runtime.logged("Attempting PKCS#11 for certificate: " + fixture("person")->getSubjectName()));
    EXPECT_TRUE(runtime.logged("Failed to retrieve private key from hardware token."));

    // A key the token gives is the result, and the store is not asked.
    auto tokenKey = std::make_shared<pkcs11::PKCS11PrivateKeyAndProvider>(std::make_shared<FakeKey>(), nullptr);
    host.tokenKey = tokenKey;
    // The first lookup already read the store, so the check needs the count from this point and
    // not zero.
    const int readsBefore = host.store->keyReads;
    EXPECT_EQ(host.lookup(serialOf("person"), reason), tokenKey);
    EXPECT_EQ(host.store->keyReads, readsBefore);

    // Neither way: the inaccessible-key reason.
    host.tokenKey = nullptr;
    // Setting the same alias again without a key takes the store's key away, which leaves both
    // ways empty.
    host.store->setEntry("person", fixture("person"));
    EXPECT_EQ(host.lookup(serialOf("person"), reason), nullptr);
    EXPECT_EQ(reason.get(), KEY_INACCESSIBLE);
}

// A matching serial doesn't end the walk by itself. The first alias matches but has no key, so the
// search has to go on to the second.
TEST_F(Lookup, ALaterAliasWithTheSameSerialGetsItsChance) {
    Host host;
    auto key = std::make_shared<FakeKey>();
    host.store->setEntry("first", fixture("person-a1"));
    host.store->setEntry("second", fixture("person-a1"), key);
    ReasonHolder reason;
    auto found = host.lookup(serialOf("person-a1"), reason);
    ASSERT_NE(found, nullptr);
    EXPECT_EQ(found->getPrivateKey(), key);
}

// Lookup matches on the serial alone; an expired date or a certificate without ICP-Brasil data
// must not hide a key.
TEST_F(Lookup, ExpiredAndNonIcpCertificatesAreFoundBySerial) {
    Host host;
    host.store->setEntry("expired", fixture("person-expired"), std::make_shared<FakeKey>());
    host.store->setEntry("plain", fixture("plain"), std::make_shared<FakeKey>());
    ReasonHolder reason;
    EXPECT_NE(host.lookup(serialOf("person-expired"), reason), nullptr);
    EXPECT_NE(host.lookup(serialOf("plain"), reason), nullptr);
}

TEST_F(Lookup, FailedKeyReadsAreLoggedAndEndInTheInaccessibleReason) {
    Host host;
    host.store->setEntry("person-a1", fixture("person-a1"), std::make_shared<FakeKey>());
    // The flag makes both attempts fail. A throw from getKey() is treated like a null result and
    // leads on to getEntry(), whose log line carries the same message, so that read ends in the
    // same override.
    host.store->failKeyReads = true;
    ReasonHolder reason;
    EXPECT_EQ(host.lookup(serialOf("person-a1"), reason), nullptr);
    EXPECT_EQ(reason.get(), KEY_INACCESSIBLE);
    EXPECT_TRUE(runtime.logged("getKey() failed (may require PIN from token): key read refused"));
    EXPECT_TRUE(runtime.logged("getKey() returned null, trying getEntry()..."));
    EXPECT_TRUE(runtime.logged("getEntry() failed: key read refused"));
}

TEST_F(Lookup, AStoreThatCannotBeWalkedFailsTheLookup) {
    Host host;
    // Swapping the store destroys the one host.store points to, so host.store must not be used
    // after this line.
    host.extension.keyStore = std::make_unique<MemoryKeyStore>();  // never loaded
    ReasonHolder reason;
    // Unlike a refused key read, which ends in null and a reason, a store that can't list its
    // aliases throws out of the lookup, so callers must be ready for an exception.
    EXPECT_ANY_THROW(host.lookup("1", reason));
}

// The system name given to the constructor changes the route. On macOS a hardware certificate
// skips the token and its key is read from the store with a placeholder password; on Linux the
// token is tried first and the store read then gets a null password.
TEST_F(Lookup, OnMacOsAHardwareKeyIsReadFromTheKeychainWithThePlaceholder) {
    Host mac("Mac OS X");
    mac.store->setEntry("person", fixture("person"), std::make_shared<FakeKey>());  // A3
    ReasonHolder reason;
    EXPECT_NE(mac.lookup(serialOf("person"), reason), nullptr);
    EXPECT_EQ(mac.tokenTries, 0);
    EXPECT_EQ(mac.store->lastPassword, "KXQVZ");

    Host onLinux;
    onLinux.store->setEntry("person", fixture("person"), std::make_shared<FakeKey>());
    EXPECT_NE(onLinux.lookup(serialOf("person"), reason), nullptr);
    // The field also starts out empty; the key found one line above is what shows that a read took
    // place.
    EXPECT_EQ(onLinux.store->lastPassword, std::nullopt);
}
