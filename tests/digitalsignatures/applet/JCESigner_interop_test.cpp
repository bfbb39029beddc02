// The software-key signer over PKCS#12 files, checked with openssl cms and
// openssl ts.
#include "digitalsignatures/applet/JCESigner.hpp"

#include <gtest/gtest.h>

#include <fstream>

#include "digitalsignatures/sign/SignerException.hpp"
#include "digitalsignatures/store/StoreException.hpp"
#include "digitalsignatures/util/AssertionFailedException.hpp"
#include "platform/IoError.hpp"
#include "platform/SystemProperties.hpp"
#include "platform/UnsupportedOperationError.hpp"
#include "platform/X509Certificate.hpp"
#include "platform/cms/SignedData.hpp"
#include "platform/keystore/KeyStoreError.hpp"
#include "platform/keystore/pkcs12/Pkcs12KeyStore.hpp"
#include "support/IcpPki.hpp"
#include "support/LoopbackHttpServer.hpp"
#include "support/NssDb.hpp"
#include "support/OpensslTs.hpp"
#include "support/TestEnv.hpp"

using digitalsignatures::applet::JCESigner;
using Bytes = std::vector<std::uint8_t>;

namespace {

// Signs with JCESigner over PKCS#12 and NSS stores and lets openssl judge the packages and the
// timestamp. The tests take a caller's path: fill a properties table, call setProperties(), open
// the store with initialize(), then sign, co-sign or look up entries by alias. The fixture
// supplies configured signers and passes packages to openssl through files in its temporary
// folder. Signing prints to standard output, so the tests capture it around those calls. Two tests
// change process-wide state, HOME and the timestamp host property, so their steps must stay in
// order.
Bytes bytesOf(const std::string& s) { return {s.begin(), s.end()}; }
// Built from the two ends of the range, so zero bytes inside DER data are kept.
std::string textOf(std::span<const std::uint8_t> b) { return {b.begin(), b.end()}; }
// For paths placed in a shell command. Single quotes keep blanks and special characters as they
// are, provided the path holds no single quote itself.
std::string quoted(const std::filesystem::path& p) { return "'" + p.string() + "'"; }

void setAll(platform::PropertiesTable& properties, std::initializer_list<std::pair<std::string_view, std::string>> rows) {
    for (const auto& [key, value] : rows) properties.setProperty(std::string(key), value);
}

class SoftwareSigner : public ::testing::Test {
protected:
    // openssl takes the issuing and the root certificate from one file through -CAfile, so both
    // are joined here once for every check in the test.
    void SetUp() override {
        const auto pki = testenv::icpPki();
        testenv::writeFile(dir / "chain.pem",
                           testenv::readFile(pki / "issuing.pem") + testenv::readFile(pki / "root.pem"));
    }

    // A configured signer over a PKCS#12 file.
    JCESigner configured(const std::filesystem::path& file, std::initializer_list<std::pair<std::string_view, std::string>> more = {}) {
        platform::PropertiesTable properties;
        setAll(properties, {{JCESigner::KEY_STORE_TYPE, "PKCS12"},
                            {JCESigner::JCE_PROVIDER_TYPE, "BC"},
                            {JCESigner::KEY_STORE_FILE_PATH, file.string()}});
        setAll(properties, more);
        // The signer comes back configured but not open. Each test calls initialize() itself, with
        // the password it wants to try.
        JCESigner signer;
        signer.setProperties(properties);
        return signer;
    }

    // openssl cms -verify -binary -cades with the fixture's chain; the
    // content it gives back.
    testenv::CommandResult opensslVerify(const Bytes& package, std::string* back = nullptr) {
        // No -content is passed, so the package must carry the content itself. -cades makes
        // openssl check the signing certificate attribute too. Each call overwrites p.der.
        testenv::writeFile(dir / "p.der", textOf(package));
        auto r = testenv::run("openssl cms -verify -binary -cades -inform DER -in " + quoted(dir / "p.der") +
                              " -CAfile " + quoted(dir / "chain.pem") + " -out " + quoted(dir / "out.bin") + " 2>&1");
        // back is filled only when verification succeeds and otherwise keeps its earlier value, so
        // callers check the status along with it.
        if (back && r.status == 0) *back = testenv::readFile(dir / "out.bin");
        return r;
    }
    // Gives openssl's text dump, in which the tests search for object identifiers and attribute
    // names. The exit status is not looked at, so a package openssl cannot parse shows up as a
    // text that is not found.
    std::string cmsPrint(const Bytes& package) {
        testenv::writeFile(dir / "print.der", textOf(package));
        return testenv::run("openssl cms -cmsout -print -inform DER -in " + quoted(dir / "print.der")).output;
    }

    testenv::TempDir dir;
    // The length is given because the string would otherwise end at the zero byte inside it. The
    // written characters are 8 + 1 + 1 + 9 = 19, and the twentieth is the literal's closing zero,
    // so the content also ends in a zero byte. Together with 0xff this shows any handling as text.
    const std::string content = std::string("conteudo\x00\xff assinado", 20);
};

// Turns an exception into its message so that a test can compare it as a string. If f returns
// normally, the fixed text at the end makes that comparison fail readably. Only exceptions derived
// from std::exception are caught.
std::string failureOf(const std::function<void()>& f) {
    try {
        f();
    } catch (const std::exception& e) {
        return e.what();
    }
    return "(no failure)";
}

}  // namespace

TEST(JCESignerProperties, StoreTypeAndProviderAreBothRequired) {
    const std::string message = std::string(JCESigner::KEY_STORE_TYPE) + " and " +
                                std::string(JCESigner::JCE_PROVIDER_TYPE) + " have to be provided.";
    // Each pass sets one of the two properties and leaves out the other. The value is the same for
    // both, and the message names both whichever is missing.
    for (const auto key : {JCESigner::KEY_STORE_TYPE, JCESigner::JCE_PROVIDER_TYPE}) {
        platform::PropertiesTable properties;
        properties.setProperty(std::string(key), "PKCS12");
        JCESigner signer;
        EXPECT_EQ(failureOf([&] { signer.setProperties(properties); }), message) << key;
    }
}

TEST(JCESignerProperties, PasswordFlagsReadTheirWordsInAnyCase) {
    // An empty optional means the property is not set at all, which is a different case from a
    // property set to the empty string.
    struct Row {
        std::optional<std::string> storePasswordNeeded, keyAccessNeeded, samePassword;
        bool storeFlag, keyFlag, sameFlag;
    };
    // Of the words tried for the two "needed" flags, only "no" and "false" turn them off, in any
    // mix of capitals. Values such as "0", "n", "off" or the empty string are not taken as a no
    // and leave the flag at its default of true.
    const Row rows[] = {
        {std::nullopt, std::nullopt, std::nullopt, true, true, false},
        {"No", "FALSE", "YES", false, false, true},
        {"fAlSe", "nO", "true", false, false, true},
        {"0", "n", "y", true, true, false},
        {"", "off", "1", true, true, false},
    };
    for (const Row& row : rows) {
        platform::PropertiesTable properties;
        setAll(properties, {{JCESigner::KEY_STORE_TYPE, "PKCS12"}, {JCESigner::JCE_PROVIDER_TYPE, "BC"}});
        if (row.storePasswordNeeded) properties.setProperty(std::string(JCESigner::KEY_STORE_PASSWORD_NEEDED), *row.storePasswordNeeded);
        if (row.keyAccessNeeded) properties.setProperty(std::string(JCESigner::KEY_ACCESS_NEEDED), *row.keyAccessNeeded);
        if (row.samePassword) properties.setProperty(std::string(JCESigner::USE_SAME_PASSWORD_FOR_KEYS), *row.samePassword);
        JCESigner signer;
        signer.setProperties(properties);
        SCOPED_TRACE(row.storePasswordNeeded.value_or("(absent)"));
        EXPECT_EQ(signer.isKeyStorePasswordNeeded(), row.storeFlag);
        EXPECT_EQ(signer.isKeyAccessNeeded(), row.keyFlag);
        // Every call starts from the defaults.
        platform::PropertiesTable plain;
        setAll(plain, {{JCESigner::KEY_STORE_TYPE, "PKCS12"}, {JCESigner::JCE_PROVIDER_TYPE, "BC"}});
        // The same signer is configured a second time. After the row with "No" and "FALSE" both
        // flags are off, and a table without those keys must bring them back to true.
        signer.setProperties(plain);
        EXPECT_TRUE(signer.isKeyStorePasswordNeeded());
        EXPECT_TRUE(signer.isKeyAccessNeeded());
    }
}

TEST_F(SoftwareSigner, PackagesFromAPkcs12FilePassOpenssl) {
    JCESigner signer = configured(testenv::icpPki() / "person.p12", {{JCESigner::USE_SAME_PASSWORD_FOR_KEYS, "yes"}});
    EXPECT_FALSE(signer.isInitialized());
    signer.initialize(testenv::kIcpP12Password);
    EXPECT_TRUE(signer.isInitialized());

    // Only one capture of standard output can be open at a time in googletest, so each one is
    // closed before the next begins.
    testing::internal::CaptureStdout();
    // No key password is given here. The shared password setting makes the signer use the one from
    // initialize().
    const Bytes package = signer.signAndGenerateCMSPackage(bytesOf(content), "person", std::nullopt, false, false);
    EXPECT_EQ(testing::internal::GetCapturedStdout(),
              "Added alias 'person' to keystore\nUtilizando PROVIDER : BC\n");
    std::string back;
    auto r = opensslVerify(package, &back);
    EXPECT_EQ(r.status, 0) << r.output;
    EXPECT_EQ(back, content);
    EXPECT_NE(cmsPrint(package).find("2.16.76.1.7.1.1.1.1"), std::string::npos);  // AD-RB 1.1

    // SHA-256 and a co-signer from another file, with its own key password.
    JCESigner second = configured(testenv::icpPki() / "company.p12");
    second.initialize(testenv::kIcpP12Password);
    // Set before co-signing, so it applies to the second signature only. The first signing
    // certificate attribute is tied to SHA-1, which is why the dump must show the V2 form for
    // SHA-256.
    second.setCryptAlg("sha256WithRSA");
    testing::internal::CaptureStdout();
    const Bytes both = second.cosignAndGenerateCMSPackage(package, bytesOf(content), "company",
                                                          testenv::kIcpP12Password, false, false);
    testing::internal::GetCapturedStdout();
    // openssl verifies every signer in the package, so success here covers both signatures.
    r = opensslVerify(both, &back);
    EXPECT_EQ(r.status, 0) << r.output;
    EXPECT_EQ(back, content);
    const auto view = platform::cms::SignedDataView::read(both);
    ASSERT_EQ(view.signerInfos().size(), 2u);
    // The first signer travels unchanged.
    EXPECT_EQ(textOf(view.signerInfos()[0].raw()), textOf(platform::cms::SignedDataView::read(package).signerInfos()[0].raw()));
    EXPECT_NE(cmsPrint(both).find("id-smime-aa-signingCertificateV2"), std::string::npos);
}

TEST_F(SoftwareSigner, TheWindowsStoreTypeIsThePersonalNssStore) {
    testenv::TempDir home;
    // The store is created below a temporary HOME, where the signer looks for .pki/nssdb, so the
    // user's own store stays out of the test.
    testenv::nssCreate(home / ".pki" / "nssdb");
    testenv::nssImportP12(home / ".pki" / "nssdb", testenv::icpPki() / "person.p12");
    const char* before = std::getenv("HOME");
    // The value is copied because setenv may invalidate the pointer from getenv. Afterwards before
    // only tells whether HOME was set at all.
    const std::string saved = before ? before : "";
    ::setenv("HOME", home.path().c_str(), 1);
    platform::PropertiesTable properties;
    setAll(properties, {{JCESigner::KEY_STORE_TYPE, "Windows-MY"}, {JCESigner::JCE_PROVIDER_TYPE, ""}});
    JCESigner signer;
    signer.setProperties(properties);
    signer.initialize(std::nullopt);
    // HOME is put back as soon as the store is open. The lookup and the signing that follow work
    // on the opened store.
    if (before) ::setenv("HOME", saved.c_str(), 1);
    else ::unsetenv("HOME");
    ASSERT_EQ(signer.getAllKeyCertificates().count("person"), 1u);
    testing::internal::CaptureStdout();
    const Bytes package = signer.signAndGenerateCMSPackage(bytesOf(content), "person", std::nullopt, false, false);
    // An empty provider name leaves the CAdES signer's own.
    EXPECT_NE(testing::internal::GetCapturedStdout().find("Utilizando PROVIDER : BC\n"), std::string::npos);
    const auto r = opensslVerify(package);
    EXPECT_EQ(r.status, 0) << r.output;
}

TEST_F(SoftwareSigner, TimestampFlagNamesTheRtPolicyWithoutAToken) {
    JCESigner signer = configured(testenv::icpPki() / "person.p12");
    signer.initialize(testenv::kIcpP12Password);
    testing::internal::CaptureStdout();
    // The last two arguments decide the policy. With true and false the package names the RT
    // policy; with true and true the last flag wins and it names the RB policy.
    const Bytes rt = signer.signAndGenerateCMSPackage(bytesOf(content), "person", testenv::kIcpP12Password, true, false);
    const Bytes rb = signer.signAndGenerateCMSPackage(bytesOf(content), "person", testenv::kIcpP12Password, true, true);
    testing::internal::GetCapturedStdout();
    const std::string print = cmsPrint(rt);
    EXPECT_NE(print.find("2.16.76.1.7.1.2.1.1"), std::string::npos) << print;  // AD-RT 1.1
    // Signing alone fetches no timestamp, so the signer has no unsigned attributes. The blanks in
    // the text follow the layout of openssl's dump.
    EXPECT_NE(print.find("unsignedAttrs:\n          <ABSENT>"), std::string::npos);
    EXPECT_NE(cmsPrint(rb).find("2.16.76.1.7.1.1.1.1"), std::string::npos);
    EXPECT_EQ(opensslVerify(rt).status, 0);
}

TEST_F(SoftwareSigner, KeyPasswordChoice) {
    // Two signers over the same file and opened with the same password. They differ only in
    // whether the keys may use the store's password.
    JCESigner separate = configured(testenv::icpPki() / "person.p12");
    JCESigner same = configured(testenv::icpPki() / "person.p12", {{JCESigner::USE_SAME_PASSWORD_FOR_KEYS, "TRUE"}});
    separate.initialize(testenv::kIcpP12Password);
    same.initialize(testenv::kIcpP12Password);
    // No password of its own and none shared: the key stays locked.
    EXPECT_THROW(separate.getAssociatedPrivateKey("person", std::nullopt), platform::KeyStoreError);
    EXPECT_TRUE(separate.getAssociatedPrivateKey("person", testenv::kIcpP12Password));
    EXPECT_TRUE(same.getAssociatedPrivateKey("person", std::nullopt));
    // A password given wins over the shared one.
    EXPECT_THROW(same.getAssociatedPrivateKey("person", "wrong"), platform::KeyStoreError);
    // An unknown alias gives an empty result, whereas a key that exists but cannot be unlocked
    // throws. Callers have to handle the two cases separately.
    EXPECT_FALSE(same.getAssociatedPrivateKey("nobody", std::nullopt));
    EXPECT_FALSE(same.getCertificate("nobody"));
    ASSERT_TRUE(same.getCertificate("person"));
    EXPECT_EQ(same.getCertificate("person")->getEncoded(), testenv::icpDer("person"));
}

TEST_F(SoftwareSigner, KeyCertificatesLeaveOutCertificateEntries) {
    // A file of two keys and a trusted certificate.
    const auto pki = testenv::icpPki();
    const platform::Secret password(testenv::kIcpP12Password);
    // A store made in memory. It is loaded without a stream, so it starts with no entries and
    // holds just the three added below.
    platform::keystore::Pkcs12KeyStore made;
    made.load(nullptr);
    for (const std::string name : {"person", "company"}) {
        platform::keystore::Pkcs12KeyStore from;
        std::ifstream in(pki / (name + ".p12"), std::ios::binary);
        from.loadFrom(in, &password);
        // Each key is unlocked with the password of its own file and protected again with the same
        // one, under an alias equal to the file's name. The chain has to come along with the key.
        made.setKeyEntry(name, from.getKey(name, &password), &password, from.getCertificateChain(name));
    }
    made.setCertificateEntry("root", platform::X509Certificate::fromDer(testenv::icpDer("root")));
    {
        // The inner block closes the stream, so the file is complete before the signer opens it.
        std::ofstream out(dir / "three.p12", std::ios::binary);
        made.storeTo(out, &password);
    }
    JCESigner signer = configured(dir / "three.p12");
    signer.initialize(testenv::kIcpP12Password);
    // Three entries went in and two come out, because the map covers only entries with a key. The
    // trusted certificate can still be looked up by its alias at the end.
    const auto keys = signer.getAllKeyCertificates();
    ASSERT_EQ(keys.size(), 2u);
    EXPECT_EQ(keys.at("person")->getEncoded(), testenv::icpDer("person"));
    EXPECT_EQ(keys.at("company")->getEncoded(), testenv::icpDer("company"));
    EXPECT_TRUE(signer.getCertificate("root"));
}

TEST_F(SoftwareSigner, FailuresLeaveTheSignerUninitialised) {
    JCESigner signer = configured(testenv::icpPki() / "person.p12");
    // Nothing loaded yet.
    EXPECT_THROW(signer.getAllKeyCertificates(), platform::KeyStoreError);
    EXPECT_THROW(signer.signAndGenerateCMSPackage(bytesOf(content), "person", std::nullopt, false, false),
                 platform::KeyStoreError);

    signer.initialize(testenv::kIcpP12Password);
    ASSERT_TRUE(signer.isInitialized());
    // The signer was open before this call. A failed initialize() does not fall back to the store
    // opened earlier: the flag goes to false and lookups throw again until an initialize()
    // succeeds.
    EXPECT_THROW(signer.initialize("wrong"), platform::KeyStoreError);
    EXPECT_FALSE(signer.isInitialized());
    EXPECT_THROW(signer.getCertificate("person"), platform::KeyStoreError);

    // A file that is not there, and a folder, are unreadable files.
    for (const auto& path : {dir / "none.p12", dir.path()}) {
        // Both paths must end in IoError and not in KeyStoreError, which the wrong password above
        // gives. This lets a caller tell an unreadable file from one that does not open.
        JCESigner unreadable = configured(path);
        EXPECT_THROW(unreadable.initialize(testenv::kIcpP12Password), platform::IoError) << path;
        EXPECT_FALSE(unreadable.isInitialized());
    }

    // A store type and the exact message expected when it is opened.
    struct Row {
        const char* type;
        const char* message;
    };
    // The first three types are recognised but refused, while BKS is answered as not found. The
    // message repeats the type as it was written, so "keychainstore" stays in small letters.
    for (const Row& row : {Row{"KeychainStore", "KeychainStore not available on this platform"},
                           Row{"keychainstore", "keychainstore not available on this platform"},
                           Row{"Windows-ROOT", "Windows-ROOT not available on this platform"},
                           Row{"BKS", "BKS not found"}}) {
        platform::PropertiesTable properties;
        // No file path is set, so the refusal rests on the type alone.
        setAll(properties, {{JCESigner::KEY_STORE_TYPE, row.type}, {JCESigner::JCE_PROVIDER_TYPE, "BC"}});
        JCESigner other;
        other.setProperties(properties);
        try {
            other.initialize(std::nullopt);
            // Reached only when initialize() returns normally. An exception of another type leaves
            // the handler unused and fails the test.
            ADD_FAILURE() << row.type << " opened";
        } catch (const digitalsignatures::store::StoreException& e) {
            EXPECT_STREQ(e.what(), row.message);
        }
        EXPECT_FALSE(other.isInitialized());
    }
}

TEST_F(SoftwareSigner, SigningFailures) {
    JCESigner signer = configured(testenv::icpPki() / "person.p12");
    signer.initialize(testenv::kIcpP12Password);
    testing::internal::CaptureStdout();
    // No key under the alias: the holder's store refuses the empty entry.
    try {
        // The alias is looked up without an error, as in the key password test, and the failure
        // comes later as an assertion on the missing entry.
        signer.signAndGenerateCMSPackage(bytesOf(content), "nobody", std::nullopt, false, false);
        ADD_FAILURE() << "signed without a key";
    } catch (const digitalsignatures::util::AssertionFailedException& e) {
        EXPECT_STREQ(e.what(), "error.notNull");
    }
    // A package that does not hold this content.
    const Bytes package = signer.signAndGenerateCMSPackage(bytesOf(content), "person", testenv::kIcpP12Password, false, false);
    // The package carries its own content, and the content passed for co-signing has to be the
    // same. With "outro" the call must throw instead of returning a package whose signers
    // disagree.
    EXPECT_THROW(signer.cosignAndGenerateCMSPackage(package, bytesOf("outro"), "person", testenv::kIcpP12Password,
                                                    false, false),
                 digitalsignatures::sign::SignerException);
    testing::internal::GetCapturedStdout();
    // The store is open and the alias exists, so the exception is about the operation itself.
    EXPECT_THROW(signer.signPlainTextEmailSHA1(bytesOf("texto"), "person", std::nullopt),
                 platform::UnsupportedOperationError);
}

TEST_F(SoftwareSigner, TimestampFromThePublicServiceSetting) {
    testenv::OpensslTsa tsa;
    // seen and lock are declared before the server and so are destroyed after it, which keeps them
    // alive for as long as the handler can run. The handler may run on another thread, hence the
    // lock.
    std::vector<testenv::HttpRequestSeen> seen;
    std::mutex lock;
    testenv::LoopbackHttpServer server([&](const testenv::HttpRequestSeen& request) {
        {
            // The lock is held only while the request is stored and is released before the reply
            // is made.
            std::lock_guard guard(lock);
            seen.push_back(request);
        }
        const auto reply = tsa.reply(bytesOf(request.body));
        return testenv::LoopbackHttpServer::response(200, textOf(reply),
                                                     {{"Content-Type", "application/timestamp-reply"}});
    });
    JCESigner signer = configured(testenv::icpPki() / "person.p12");
    signer.initialize(testenv::kIcpP12Password);
    testing::internal::CaptureStdout();
    const Bytes package = signer.signAndGenerateCMSPackage(bytesOf(content), "person", testenv::kIcpP12Password, false, false);
    testing::internal::GetCapturedStdout();
    const auto serial = signer.getCertificate("person")->getSerialNumber();

    // Removed first so that a value left by earlier code cannot stand in for the missing setting.
    // Without a host the call must fail with a SignerException.
    platform::SystemProperties::remove(JCESigner::PUBLIC_TSA_HOST_PROPERTY);
    EXPECT_THROW(signer.timestampPKCS7(package, serial), digitalsignatures::sign::SignerException);
    // The setting is a host with an optional port. These values bring in a path, a user part and a
    // blank, and each must be refused.
    for (const std::string bad : {"127.0.0.1/evil?", "user@127.0.0.1", "host name"}) {
        platform::SystemProperties::set(JCESigner::PUBLIC_TSA_HOST_PROPERTY, bad);
        EXPECT_THROW(signer.timestampPKCS7(package, serial), digitalsignatures::sign::SignerException) << bad;
    }
    // Nothing has arrived so far, so the single request counted further down belongs to the good
    // call.
    EXPECT_TRUE(seen.empty());

    platform::SystemProperties::set(JCESigner::PUBLIC_TSA_HOST_PROPERTY, "127.0.0.1:" + std::to_string(server.port()));
    testing::internal::CaptureStdout();
    const Bytes stamped = signer.timestampPKCS7(package, serial);
    testing::internal::GetCapturedStdout();
    // Removed before the assertions, because a failing ASSERT leaves the test at once and would
    // leave the property set for later tests.
    platform::SystemProperties::remove(JCESigner::PUBLIC_TSA_HOST_PROPERTY);
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0].method, "POST");
    // The setting gave only host and port, so the path comes from the signer.
    EXPECT_EQ(seen[0].target, "/TSS/HttpTspServer");
    EXPECT_EQ(seen[0].headers["content-type"], "application/timestamp-query");
    EXPECT_EQ(seen[0].headers["content-transfer-encoding"], "binary");

    // The timestamp goes into the unsigned attributes, which the signature does not cover, so the
    // package still verifies as before.
    EXPECT_EQ(opensslVerify(stamped).status, 0);
    const auto stampedSigner = platform::cms::SignedDataView::read(stamped).signerInfo(0);
    const auto token = platform::cms::findAttributeValue(*stampedSigner.unsignedAttributes(),
                                                         platform::cms::oid::SignatureTimeStampToken);
    ASSERT_TRUE(token);
    // A signature timestamp covers the signature value and not the signed content, so these bytes
    // are the data the token is checked against.
    testenv::writeFile(dir / "sig.bin", textOf(stampedSigner.signature()));
    // -token_in tells openssl that the input is a bare token and not a whole timestamp response.
    // The trust comes from the timestamp authority's own root and issuing certificates, not from
    // the chain used for the signer.
    const auto r = testenv::opensslTsVerify(
        Bytes(token->raw().begin(), token->raw().end()),
        "-token_in -data " + quoted(dir / "sig.bin") + " -CAfile " + quoted(tsa.pki() / "root.pem") + " -untrusted " +
            quoted(tsa.pki() / "issuing.pem"));
    EXPECT_EQ(r.status, 0) << r.output;
}
