/*
 * Feeds JSON request texts straight into TalvorHostExtension::process and compares the reply
 * texts, with no child process or framing in between. TestHost puts stubs in place of the key
 * lookup and the signing, so the replies show what the dispatcher decides by itself: which fields
 * it reads, which failures become JSON and which escape as exceptions. Its key store is an empty
 * in-memory one, which a test may swap for a failing one. The fixture records the log from before
 * a host is built, so lines logged during construction can be checked too.
 */
#include "digitalsignatures/extension/TalvorHostExtension.hpp"

#include <gtest/gtest.h>

#include <cstdlib>
#include <nlohmann/json.hpp>

#include "digitalsignatures/extension/CacheManager.hpp"
#include "digitalsignatures/extension/Utils.hpp"
#include "platform/Exception.hpp"
#include "platform/SystemProperties.hpp"
#include "platform/keystore/KeyStoreError.hpp"
#include "platform/keystore/memory/MemoryKeyStore.hpp"
#include "support/HostLog.hpp"
#include "support/TestEnv.hpp"

using namespace digitalsignatures::extension;
using platform::keystore::memory::MemoryKeyStore;

namespace {

class NoKey : public platform::PrivateKey {
public:
    std::string algorithm() const override { return "RSA"; }
    std::vector<std::uint8_t> sign(platform::SignatureScheme, std::span<const std::uint8_t>) const override { return {}; }
};

// A store whose walk fails the way a broken store does.
class BrokenStore : public MemoryKeyStore {
public:
    // The quotes in the message are there to show that the reply escapes them when the text is put
    // into JSON.
    std::vector<std::string> aliases() const override {
        throw platform::KeyStoreError("alias \"ICP\" unreadable");
    }
};

// The host with the lookup and signing replaced, so the dispatcher's own
// rules show: a known serial has a key, anything else has none.
struct OwnCaches {
    CacheManager ownCaches;
};

// Bases are built in the order listed, so OwnCaches must come before TalvorHostExtension: the
// caches exist when its constructor is handed them and are destroyed after it.
class TestHost : private OwnCaches, public TalvorHostExtension {
public:
    // The system name decides which platform the host takes itself to be on. Whatever store type
    // it asks for, it gets an empty store, so listings come back as an empty array.
    explicit TestHost(std::string os = "Windows 10")
        : TalvorHostExtension({ownCaches, {}}, std::move(os),
                              [](std::string_view) { return std::make_unique<MemoryKeyStore>(); }) {}

    std::shared_ptr<const pkcs11::CertificatePrivateKey> getPrivateKey(const std::string& serial, bool,
                                                                       ReasonHolder& reason) override {
        // Counts the lookups that reach the host; a serial served from the cache does not get
        // here.
        ++lookups;
        if (serial.starts_with("known")) return std::make_shared<pkcs11::CertificatePrivateKey>(std::make_shared<NoKey>());
        if (serial.starts_with("nokey")) return std::make_shared<pkcs11::CertificatePrivateKey>(nullptr);
        if (serial.starts_with("silent")) return nullptr;
        reason.set("Serial " + serial + " de certificado inexistente");
        return nullptr;
    }
    // Joins what the dispatcher passed in, so QUJD with the default options comes back as
    // QUJD|SHA256WithRSA|content and a wrongly read option shows in the reply.
    std::string signHash(const std::string& content, const pkcs11::CertificatePrivateKey&, bool onlyEncrypt,
                         platform::SignatureScheme cryptAlg) override {
        return content + "|" + std::string(cryptAlgName(cryptAlg)) + "|" + (onlyEncrypt ? "hash" : "content");
    }
    int lookups = 0;
};

class Dispatcher : public ::testing::Test {
protected:

    testenv::HostLog runtime;
};

}  // namespace

TEST_F(Dispatcher, FixedRepliesAreByteExact) {
    TestHost host;
    struct Case {
        const char* request;
        const char* reply;
    };
    // Operation names are matched with their case, so Version is unknown. An unknown operation
    // answers invalido, while a sign request without a serial answers invalid; the two words are
    // distinct replies. An empty listing still succeeds.
    const Case cases[] = {
        {R"({"operation":"version"})", R"({"success":true,"version":"1.3.5"})"},
        {R"({"operation":"Version"})", R"({"success":false,"message":"invalido"})"},
        {R"({"operation":"delete","serial":"1"})", R"({"success":false,"message":"invalido"})"},
        {R"({"operation":"sign","contentBase64":"AA=="})", R"({"success":false,"message":"invalid"})"},
        {R"({"operation":"listcerts"})", R"({"certificates":[],"success":true})"},
        {R"({"operation":"getCertByCPF","cpf":"123"})", R"({"certificates":[],"success":true})"},
    };
    for (const auto& c : cases) EXPECT_EQ(TalvorHostExtension::process(host, c.request), c.reply) << c.request;
    // 34 is the length in bytes of the version reply.
    EXPECT_TRUE(runtime.logged("Sending Version : 34"));
}

TEST_F(Dispatcher, RequestsItCannotReadLeaveTheDispatcher) {
    TestHost host;
    // A required field that is missing or of the wrong type makes process throw here, and so does
    // a boolean useHardware, even in a version request. The caller must be ready to catch.
    const char* requests[] = {
        "not json",
        "[1,2]",
        R"({"serial":"1"})",
        R"({"operation":7})",
        R"({"operation":"version","useHardware":true})",
        R"({"operation":"getCertBySerial"})",
        R"({"operation":"getCertByCPF","cpf":5})",
    };
    for (const char* r : requests) EXPECT_ANY_THROW(TalvorHostExtension::process(host, r)) << r;
}

TEST_F(Dispatcher, SignCarriesIdOperationOnlyWhenNotEmpty) {
    TestHost host;
    // The id comes back after the other fields, on success as on failure; an empty id is left out
    // just like a missing one.
    EXPECT_EQ(TalvorHostExtension::process(
                  host, R"({"operation":"sign","serial":"known-1","contentBase64":"QUJD","id_operation":"op-7"})"),
              R"({"success":true,"signedContent":"QUJD|SHA256WithRSA|content","id_operation":"op-7"})");
    EXPECT_EQ(TalvorHostExtension::process(
                  host, R"({"operation":"sign","serial":"known-1","contentBase64":"QUJD","id_operation":""})"),
              R"({"success":true,"signedContent":"QUJD|SHA256WithRSA|content"})");
    EXPECT_EQ(TalvorHostExtension::process(
                  host, R"({"operation":"sign","serial":"77","contentBase64":"QUJD","id_operation":"op-8"})"),
              R"({"success":false,"message":"Serial 77 de certificado inexistente","id_operation":"op-8"})");
    EXPECT_TRUE(runtime.logged("Error getting private key for serial : 77"));
    // A lookup that left no reason sends no message; a holder without a key
    // counts as no key.
    EXPECT_EQ(TalvorHostExtension::process(host, R"({"operation":"sign","serial":"silent","contentBase64":"QQ=="})"),
              R"({"success":false})");
    EXPECT_TRUE(runtime.logged("null"));
    EXPECT_EQ(TalvorHostExtension::process(host, R"({"operation":"sign","serial":"nokey","contentBase64":"QQ=="})"),
              R"({"success":false})");
}

TEST_F(Dispatcher, SignReadsOptionsOnlyAsExactStrings) {
    TestHost host;
    struct Case {
        const char* extra;
        const char* signedContent;  // nullptr: the "invalid" reply
    };
    // The algorithm name is matched without regard to case, and an unknown name falls back to
    // SHA256WithRSA. The hash option is stricter: TRUE does not turn it on, true does. A value
    // that is not a string, null included, fails the whole request, unlike an unknown text.
    const Case cases[] = {
        {"", "QQ==|SHA256WithRSA|content"},
        {R"(,"cryptAlg":"SHA512WITHRSA")", "QQ==|SHA512WithRSA|content"},
        {R"(,"cryptAlg":"sha512withrsa")", "QQ==|SHA512WithRSA|content"},
        {R"(,"cryptAlg":"SHA-512")", "QQ==|SHA256WithRSA|content"},
        {R"(,"onlyEncrypt":"true")", "QQ==|SHA256WithRSA|hash"},
        {R"(,"onlyEncrypt":"TRUE")", "QQ==|SHA256WithRSA|content"},
        {R"(,"onlyEncrypt":true)", nullptr},
        {R"(,"cryptAlg":512)", nullptr},
        {R"(,"id_operation":null)", nullptr},
    };
    for (const auto& c : cases) {
        std::string request = std::string(R"({"operation":"sign","serial":"known-opts","contentBase64":"QQ==")") +
                              c.extra + "}";
        std::string expected = c.signedContent ? std::string(R"({"success":true,"signedContent":")") +
                                                     c.signedContent + "\"}"
                                               : R"({"success":false,"message":"invalid"})";
        EXPECT_EQ(TalvorHostExtension::process(host, request), expected) << c.extra;
    }
}

TEST_F(Dispatcher, AKeyFoundOnceIsServedFromTheCacheBySerialText) {
    TestHost host;
    auto sign = [&](const char* serial) {
        return TalvorHostExtension::process(
            host, std::string(R"({"operation":"sign","contentBase64":"QQ==","serial":")") + serial + "\"}");
    };
    // The serial is the cache key exactly as sent. The second request finds the first one's key,
    // while known-1a2b, which differs in case alone, counts as a new serial and is looked up
    // again.
    sign("known-1A2B");
    sign("known-1A2B");
    EXPECT_EQ(host.lookups, 1);
    EXPECT_TRUE(runtime.logged("Using cached certificate for serial : known-1A2B"));
    EXPECT_TRUE(host.caches().containsCertificate("known-1A2B"));
    sign("known-1a2b");
    EXPECT_EQ(host.lookups, 2);
    // A miss is not cached.
    sign("404");
    sign("404");
    EXPECT_EQ(host.lookups, 4);
}

TEST_F(Dispatcher, AStoreThatCannotBeWalkedIsAnsweredAsJson) {
    TestHost host;
    // Swapped in after construction, so the host starts on a working store and the failure arises
    // in the listing itself.
    host.keyStore = std::make_unique<BrokenStore>();
    std::string reply = TalvorHostExtension::process(host, R"({"operation":"listcerts"})");
    auto parsed = nlohmann::json::parse(reply);
    EXPECT_EQ(parsed["success"], false);
    EXPECT_EQ(parsed["message"], "Error Getting Certificates : alias \"ICP\" unreadable");
    // Parsing loses the order of the keys, so the raw text is checked for success standing first.
    EXPECT_EQ(reply.find(R"({"success":false,"message":)"), 0u);

    // The host loads the store its factory returns while it is being built; one assigned later
    // stays unloaded, and the walk fails on it.
    host.keyStore = std::make_unique<MemoryKeyStore>();  // never loaded
    EXPECT_EQ(TalvorHostExtension::process(host, R"({"operation":"getCertBySerial","serial":"1"})"),
              R"({"success":false,"message":"Error Getting Certificates : Uninitialized keystore"})");
}

TEST_F(Dispatcher, WithoutAStoreSignIsInvalidAndListingFails) {
    CacheManager caches;
    TalvorHostExtension host({caches, {}}, "SunOS", [](std::string_view) -> std::unique_ptr<platform::KeyStore> {
        throw std::logic_error("no store is opened on this system");
    });
    EXPECT_TRUE(runtime.logged("os.name : SunOS"));
    EXPECT_TRUE(runtime.logged("temp dir : " + runtime.dir().string()));
    EXPECT_TRUE(runtime.logged("OS not supported."));
    EXPECT_FALSE(host.keyStore);
    // Without a store, sign turns the failure into the invalid reply, but the listings let it out
    // as an exception.
    EXPECT_EQ(TalvorHostExtension::process(host, R"({"operation":"sign","serial":"1","contentBase64":"QQ=="})"),
              R"({"success":false,"message":"invalid"})");
    EXPECT_TRUE(runtime.logged("Erro inesperado ao assinar"));
    EXPECT_THROW(TalvorHostExtension::process(host, R"({"operation":"listcerts"})"), platform::Exception);
    // The walk states its filter before it finds there is no store.
    EXPECT_THROW(TalvorHostExtension::process(host, R"({"operation":"getCertBySerial","serial":"0xff"})"),
                 platform::Exception);
    // 0xff is read as hexadecimal, 15 * 16 + 15 = 255, and logged in decimal.
    EXPECT_TRUE(runtime.logged("Filtering by normalized serial: 255 (original: 0xff)"));
    EXPECT_EQ(TalvorHostExtension::process(host, R"({"operation":"version"})"), R"({"success":true,"version":"1.3.5"})");
}

TEST_F(Dispatcher, AStoreThatFailsToOpenFailsTheHost) {
    // Caught by hand because both the message and the cause are checked; EXPECT_THROW would show
    // the type alone. The cause's text also reveals that Windows-MY was the store type requested.
    try {
        CacheManager caches;
        TalvorHostExtension host({caches, {}}, "Windows 11", [](std::string_view type) -> std::unique_ptr<platform::KeyStore> {
            throw platform::KeyStoreError(std::string(type) + " not found");
        });
        FAIL() << "the host was built";
    } catch (const platform::Exception& e) {
        EXPECT_STREQ(e.what(), "Failed to initialize keystore");
        EXPECT_EQ(platform::messageOf(e.cause()), "Windows-MY not found");
    }
    // Logged although the store never opened, so this line says nothing about success; the one
    // with the alias count does.
    EXPECT_TRUE(runtime.logged("Windows keystore initialized."));
    EXPECT_TRUE(runtime.logged("Error while setting up Keystore : Windows-MY not found"));
    EXPECT_FALSE(runtime.logged("Windows keystore loaded successfully. Total aliases: 0"));
}

TEST_F(Dispatcher, TheHardwareMarkNeedsMacOs) {
    TestHost windows;
    EXPECT_TRUE(windows.isWindows);
    EXPECT_TRUE(runtime.logged("Windows keystore loaded successfully. Total aliases: 0"));
    TalvorHostExtension::process(windows, R"({"operation":"listcerts","useHardware":"true"})");
    EXPECT_FALSE(windows.isHardToken);
    EXPECT_FALSE(runtime.logged("Using hardware TOKEN"));

    TestHost mac("Mac OS X");
    EXPECT_TRUE(mac.isMac);
    EXPECT_EQ(TalvorHostExtension::process(mac, R"({"operation":"listcerts","useHardware":"true"})"),
              R"({"certificates":[],"success":true})");
    EXPECT_TRUE(mac.isHardToken);
    std::string text = runtime.text();
    auto first = text.find("Using hardware TOKEN");
    ASSERT_NE(first, std::string::npos);
    // One request must leave the line in the log at least twice, hence the second search from just
    // past the first hit.
    EXPECT_NE(text.find("Using hardware TOKEN", first + 1), std::string::npos);
}

TEST_F(Dispatcher, BuildInformationIsLoggedInFull) {
    TalvorHostExtension::printVersionInfo();
    std::string text = runtime.text();
    EXPECT_NE(text.find(": ==============================================\r\n"), std::string::npos);
    EXPECT_NE(text.find(": ===        BUILD INFORMATION               ===\r\n"), std::string::npos);
    EXPECT_NE(text.find(": Version:        1.3.5\r\n"), std::string::npos);
    EXPECT_NE(text.find(": Artifact ID:    talvor-signer\r\n"), std::string::npos);
    // The values after these labels are not fixed here, so the labels alone are matched, and the
    // check for UNKNOWN covers the values.
    for (const char* label : {"Build Time:     ", "Build Number:   ", "Group ID:       "})
        EXPECT_NE(text.find(std::string(": ") + label), std::string::npos) << label;
    EXPECT_EQ(text.find("UNKNOWN"), std::string::npos);
}

TEST_F(Dispatcher, TheModulePathCacheHandsOutCopies) {
    CacheManager caches;
    caches.putLibraries({});
    EXPECT_FALSE(caches.hasLibraries());
    EXPECT_TRUE(runtime.logged(std::string(Utils::CHECK) + " 0 bibliotecas PKCS#11 armazenadas em cache"));
    caches.putLibraries({"/usr/lib/a.so", "/opt/b.so"});
    // Taken before the next put, which replaces the whole set. The copy must keep the old two
    // paths; a reference into the cache would now show c.so.
    auto copy = caches.getLibraries();
    caches.putLibraries({"/opt/c.so"});
    EXPECT_EQ(copy, (std::set<std::string>{"/opt/b.so", "/usr/lib/a.so"}));
    EXPECT_EQ(caches.getLibraries(), std::set<std::string>{"/opt/c.so"});
    // A null holder is refused rather than stored.
    EXPECT_THROW(caches.putCertificate("x", nullptr), std::invalid_argument);
}
