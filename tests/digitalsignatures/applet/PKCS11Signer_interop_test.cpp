// The token signer on SoftHSM2 tokens and on an NSS database made with
// certutil and pk12util, checked with openssl cms.
#include "digitalsignatures/applet/PKCS11Signer.hpp"

#include <gtest/gtest.h>

#include "digitalsignatures/applet/ClientKeyStoreUtils.hpp"
#include "platform/Log.hpp"
#include "platform/Providers.hpp"
#include "platform/keystore/KeyStoreError.hpp"
#include "platform/pkcs11/Pkcs11Error.hpp"
#include "platform/pkcs11/Pkcs11Module.hpp"
#include "support/IcpPki.hpp"
#include "support/NssDb.hpp"
#include "support/SoftHsm.hpp"
#include "support/TestEnv.hpp"

using digitalsignatures::applet::JCESigner;
using digitalsignatures::applet::PKCS11Signer;
using Bytes = std::vector<std::uint8_t>;

namespace {

Bytes bytesOf(const std::string& s) { return {s.begin(), s.end()}; }
std::string textOf(std::span<const std::uint8_t> b) { return {b.begin(), b.end()}; }
std::string quoted(const std::filesystem::path& p) { return "'" + p.string() + "'"; }

// The name under which the process-wide list holds a token's provider is the prefix followed by
// the configured name.
std::string providerOf(const std::string& name) { return std::string(platform::Providers::PKCS11_PREFIX) + name; }

// Forgets the providers a test registered (the list is the process's).
struct ProviderGuard {
    // Tests put their names here before configuring, so the entries are removed even when an
    // assertion ends the test early.
    std::vector<std::string> names;
    ~ProviderGuard() {
        for (const auto& n : names) platform::Providers::remove(providerOf(n));
    }
};

class TokenSigner : public ::testing::Test {
protected:
    void SetUp() override {
        const auto pki = testenv::icpPki();
        // One file holds both CA certificates because -CAfile takes one file; the issuing
        // certificate links a signer's certificate to the root.
        testenv::writeFile(dir / "chain.pem",
                           testenv::readFile(pki / "issuing.pem") + testenv::readFile(pki / "root.pem"));
    }

    // Properties of a token name and further settings, in that order.
    static void fill(platform::PropertiesTable& p, const std::string& name,
                     std::initializer_list<std::pair<std::string, std::string>> more) {
        p.setProperty(std::string(PKCS11Signer::PKCS11_NAME), name);
        for (const auto& [k, v] : more) p.setProperty(k, v);
    }

    // openssl cms -verify with the fixture chain; the signer certificates
    // it reports go to signers.pem.
    testenv::CommandResult opensslVerify(const Bytes& package) {
        testenv::writeFile(dir / "p.der", textOf(package));
        // Deleted first so that a failed run cannot leave the certificates of an earlier one to be
        // compared.
        std::filesystem::remove(dir / "signers.pem");
        // The content is thrown away here: the tests look at the status and at the signer
        // certificates written to signers.pem.
        return testenv::run("openssl cms -verify -binary -cades -inform DER -in " + quoted(dir / "p.der") +
                            " -CAfile " + quoted(dir / "chain.pem") + " -signer " + quoted(dir / "signers.pem") +
                            " -out /dev/null 2>&1");
    }
    std::string signerPem() { return testenv::readFile(dir / "signers.pem"); }

    Bytes sign(const PKCS11Signer& signer, const std::string& alias) {
        testing::internal::CaptureStdout();
        // No key password is passed, since the PIN was given when the token was opened. The
        // captured text is kept in printed so that a test can check which provider was named.
        auto package = signer.signAndGenerateCMSPackage(bytesOf(content), alias, std::nullopt, false, false);
        printed = testing::internal::GetCapturedStdout();
        return package;
    }

    testenv::TempDir dir;
    // Signers and tokens are locals of the test bodies, so they are already destroyed when this
    // member removes the providers.
    ProviderGuard providers;
    std::string printed;
    const std::string content = "conteudo do token";
};

// Passing the certificate through openssl gives the same PEM layout that the verify command
// writes, so the two texts can be compared directly.
std::string pemOf(const std::string& name) {
    const auto r = testenv::run("openssl x509 -in " + quoted(testenv::icpPki() / (name + ".pem")));
    return r.output;
}

}  // namespace

TEST_F(TokenSigner, ConfigurationTextFromTheOtherProperties) {
    testenv::SoftHsm hsm;
    // The first row configures slot index 0, so the module needs a token there.
    hsm.token("a", "1234");
    testenv::TempDir nss;
    std::filesystem::create_directories(nss / "with space");
    std::filesystem::create_directories(nss / "plain");

    struct Row {
        const char* name;
        std::vector<std::pair<std::string, std::string>> more;
        std::vector<std::string> lines;  // after "name = ..."
    };
    const std::string lib = hsm.module();
    // The first row adds a store type that must not reach the configuration text, and the second
    // has a folder with a space, which must come out in quotes. The third shows that a path
    // without a space stays unquoted.
    const Row rows[] = {
        {"module and slot",
         {{"library", lib}, {std::string(JCESigner::KEY_STORE_TYPE), "JKS"}, {"slotListIndex", "0"}},
         {"library = " + lib, "slotListIndex = 0"}},
        {"database with a space",
         {{"nssSecmodDirectory", (nss / "with space").string()}, {"nssModule", "keystore"}},
         {"nssSecmodDirectory = \"" + (nss / "with space").string() + "\"", "nssModule = keystore"}},
        {"database without", {{"nssSecmodDirectory", (nss / "plain").string()}},
         {"nssSecmodDirectory = " + (nss / "plain").string()}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // The row's position gives the names cfg0, cfg1 and cfg2. They have to differ because a
        // registered name keeps its first configuration.
        const std::string name = std::string("cfg") + std::to_string(&row - rows);
        providers.names.push_back(name);
        platform::PropertiesTable properties;
        properties.setProperty(std::string(PKCS11Signer::PKCS11_NAME), name);
        properties.setProperty(std::string(JCESigner::KEY_ACCESS_NEEDED), "no");
        for (const auto& [k, v] : row.more) properties.setProperty(k, v);

        // The table's order decides the lines' order.
        std::string expected = "name = " + name + "\n", log;
        // Builds the expected texts from the table's own order. For slotListIndex with value 0 the
        // configuration gets "slotListIndex = 0" and the log "setando param : slotListIndex com
        // valor : 0"; the log shows values without quotes. Keys with the signer's prefix are
        // skipped in both.
        for (const auto& [k, v] : properties.entrySet()) {
            if (k.starts_with(JCESigner::PROPERTY_PREFIX)) continue;
            const auto at = std::find_if(row.lines.begin(), row.lines.end(),
                                         [&](const std::string& l) { return l.starts_with(k + " = "); });
            // A key without an expected line stops the test here, before the iterator is used.
            ASSERT_NE(at, row.lines.end()) << k;
            expected += *at + "\n";
            log += "setando param : " + k + " com valor : " + v + "\n";
        }
        PKCS11Signer signer;
        testing::internal::CaptureStdout();
        signer.setProperties(properties);
        EXPECT_EQ(testing::internal::GetCapturedStdout(), log);
        const auto provider = platform::Providers::find(providerOf(name));
        ASSERT_TRUE(provider);
        EXPECT_EQ(provider->configuration, expected);
        // The flag was set to "no" in the table, so it was read although it appears in neither the
        // configuration nor the log.
        EXPECT_FALSE(signer.isKeyAccessNeeded());
        EXPECT_TRUE(signer.isKeyStorePasswordNeeded());

        // Once registered, a second configuration of the name changes only the flags.
        platform::PropertiesTable again;
        // Loading this path would fail, so a call that neither throws nor prints shows that the
        // new settings were not tried.
        fill(again, name, {{"library", "/nowhere.so"}});
        PKCS11Signer second;
        testing::internal::CaptureStdout();
        second.setProperties(again);
        EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
        EXPECT_EQ(platform::Providers::find(providerOf(name))->configuration, expected);
        // This table does not mention key access, so the flag has its default of true, although
        // the first signer was configured with "no".
        EXPECT_TRUE(second.isKeyAccessNeeded());
    }
}

TEST_F(TokenSigner, RefusedConfigurationsRegisterNothing) {
    testenv::SoftHsm hsm;
    hsm.token("a", "1234");
    const std::string lib = hsm.module();
    struct Row {
        const char* name;
        std::vector<std::pair<std::string, std::string>> more;
    };
    // The configuration text has one setting to a line, so a line break in a key or value would
    // bring in a further setting. The other rows have a repeated name, no module, or a module,
    // token or folder that cannot be opened.
    const Row rows[] = {
        {"a value with a line break", {{"library", lib}, {"slotListIndex", "0\nlibrary = /tmp/evil.so"}}},
        {"a key with a line break", {{"library", lib}, {"x\nlibrary", "/tmp/evil.so"}}},
        {"a second name", {{"library", lib}, {"name", "other"}}},
        {"no module", {{"slotListIndex", "0"}}},
        {"a file that is no module", {{"library", "/etc/hostname"}}},
        {"no token at the index", {{"library", lib}, {"slotListIndex", "5"}}},
        {"no database folder", {{"nssSecmodDirectory", (dir / "missing").string()}}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        platform::PropertiesTable properties;
        properties.setProperty(std::string(PKCS11Signer::PKCS11_NAME), "refused");
        for (const auto& [k, v] : row.more) properties.setProperty(k, v);
        PKCS11Signer signer;
        testing::internal::CaptureStdout();
        // The rows fail at different stages and with different types, so the common base class is
        // expected.
        EXPECT_THROW(signer.setProperties(properties), platform::Exception);
        testing::internal::GetCapturedStdout();
        // The rows can share one name because none of them may leave it registered; a leftover
        // would make the next row skip its settings.
        EXPECT_FALSE(platform::Providers::find(providerOf("refused")));
    }
    platform::PropertiesTable noName;
    noName.setProperty("library", lib);
    PKCS11Signer signer;
    try {
        signer.setProperties(noName);
        ADD_FAILURE() << "configured without a name";
    } catch (const platform::Exception& e) {
        EXPECT_EQ(std::string(e.what()), std::string(PKCS11Signer::PKCS11_NAME) + " have to be provided.");
    }
    // The signer has no name after the refused attempt, and the same object is then used for the
    // next one.
    EXPECT_FALSE(signer.getName());
    // A name with a line break.
    platform::PropertiesTable badName;
    fill(badName, "x\nlibrary = /tmp/evil.so", {{"library", lib}});
    EXPECT_THROW(signer.setProperties(badName), platform::KeyStoreError);
}

TEST_F(TokenSigner, TwoTokensEachSignWithTheirOwnKey) {
    testenv::SoftHsm hsm;
    const auto pki = testenv::icpPki();
    hsm.token("a", "1111");
    hsm.token("b", "2222");
    hsm.importKeyCert("a", "1111", "person", pki / "person.key", pki / "person.pem");
    hsm.importKeyCert("b", "2222", "company", pki / "company.key", pki / "company.pem");
    providers.names = {"tokA", "tokB"};

    // The module lists its tokens in an order of its own.
    const auto module = platform::pkcs11::Pkcs11Module::load(hsm.module());
    // slotListIndex counts positions in this list of slots with a token, so the test looks up
    // where each label landed instead of assuming the order of creation.
    const auto slots = module->slots(true);
    std::map<std::string, std::string> indexOf;
    for (std::size_t i = 0; i < slots.size(); ++i) {
        const auto info = module->tokenInfo(slots[i]);
        // Token labels are fixed-width fields padded with blanks and have no closing zero, so the
        // size is passed and the padding removed. If "b" is listed first, the map holds "0" for
        // it.
        indexOf[platform::pkcs11::paddedText(info.label, sizeof info.label)] = std::to_string(i);
    }
    std::vector<std::unique_ptr<PKCS11Signer>> signers;
    for (const auto& [name, label] : {std::pair{"tokA", "a"}, std::pair{"tokB", "b"}}) {
        platform::PropertiesTable p;
        // Both signers load the same module file; the index is what ties a provider to one token.
        fill(p, name, {{"library", hsm.module()}, {"slotListIndex", indexOf.at(label)}});
        auto signer = std::make_unique<PKCS11Signer>();
        testing::internal::CaptureStdout();
        signer->setProperties(p);
        testing::internal::GetCapturedStdout();
        signers.push_back(std::move(signer));
    }
    // A wrong PIN fails and leaves the signer uninitialised.
    EXPECT_THROW(signers[1]->initialize("1111"), platform::KeyStoreError);
    // The PIN tried was the one of token "a", so its refusal also shows that this signer is
    // connected to token "b".
    EXPECT_FALSE(signers[1]->isInitialized());
    // The same object accepts the right PIN after the failure, and the second token is opened
    // before the first, so neither depends on the order.
    signers[1]->initialize("2222");
    signers[0]->initialize("1111");
    EXPECT_TRUE(signers[0]->isInitialized());

    EXPECT_EQ(signers[0]->getAllKeyCertificates().count("person"), 1u);
    EXPECT_EQ(signers[1]->getAllKeyCertificates().count("company"), 1u);
    EXPECT_TRUE(signers[1]->getAllKeyCertificates().count("person") == 0);

    const struct {
        int signer;
        const char* alias;
        const char* certificate;
        const char* provider;
    } rows[] = {{0, "person", "person", "tokA"}, {1, "company", "company", "tokB"}};
    for (const auto& row : rows) {
        SCOPED_TRACE(row.alias);
        const Bytes package = sign(*signers[row.signer], row.alias);
        EXPECT_NE(printed.find("Utilizando PROVIDER : " + providerOf(row.provider)), std::string::npos) << printed;
        const auto r = opensslVerify(package);
        EXPECT_EQ(r.status, 0) << r.output;
        // A single signer is expected, so the file must equal that one certificate exactly.
        EXPECT_EQ(signerPem(), pemOf(row.certificate));
    }
    // Each sees only its own token.
    testing::internal::CaptureStdout();
    // The alias exists on the other token alone. Which exception is thrown is left open.
    EXPECT_ANY_THROW(signers[0]->signAndGenerateCMSPackage(bytesOf(content), "company", std::nullopt, false, false));
    testing::internal::GetCapturedStdout();

    // Co-signed across the two tokens.
    const Bytes first = sign(*signers[0], "person");
    testing::internal::CaptureStdout();
    // The second signer gets the finished package and the content again, and adds a signature with
    // the key on its own token.
    const Bytes both =
        signers[1]->cosignAndGenerateCMSPackage(first, bytesOf(content), "company", std::nullopt, false, false);
    testing::internal::GetCapturedStdout();
    const auto r = opensslVerify(both);
    EXPECT_EQ(r.status, 0) << r.output;
    // Two certificates are in the file now, so each is searched for and their order does not
    // matter.
    EXPECT_NE(signerPem().find(pemOf("company")), std::string::npos);
    EXPECT_NE(signerPem().find(pemOf("person")), std::string::npos);
}

TEST_F(TokenSigner, AKeyAskingForItsPinAtEverySignatureGetsTheGivenOne) {
    testenv::SoftHsm hsm;
    hsm.token("a", "1234");
    testenv::KeyOptions always;
    // Such a key wants the PIN again for the signature itself, beyond the login that opened the
    // token.
    always.alwaysAuthenticate = true;
    hsm.keyCert("a", "1234", "always", testenv::SoftHsm::A3_POLICY, always);
    providers.names = {"always"};
    platform::PropertiesTable p;
    fill(p, "always", {{"library", hsm.module()}});
    PKCS11Signer signer;
    testing::internal::CaptureStdout();
    signer.setProperties(p);
    testing::internal::GetCapturedStdout();
    signer.initialize("1234");
    testing::internal::CaptureStderr();
    const Bytes package = sign(signer, "always");
    // Exact equality means one prompt for one signature. Nobody types an answer: the PIN given to
    // initialize is used, and the prompt goes to the error stream, apart from the output that sign
    // captures.
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "PIN (always): ");
    testenv::writeFile(dir / "p.der", textOf(package));
    // The certificate was made for this key and not by the fixture's CA, so it is passed as the
    // trusted one in place of chain.pem.
    const auto r = testenv::run("openssl cms -verify -binary -cades -inform DER -in " + quoted(dir / "p.der") +
                                " -CAfile " + quoted(hsm.certPem("always")) + " -out /dev/null 2>&1");
    EXPECT_EQ(r.status, 0) << r.output;
}

TEST_F(TokenSigner, BrowserProfileDatabase) {
    // A profile folder with a space, found through the profile list.
    testenv::TempDir home;
    const auto profile = home / "Profiles" / "abc.default release";
    testenv::nssCreate(profile);
    testenv::nssImportP12(profile, testenv::icpPki() / "person.p12");
    testenv::writeFile(home / "profiles.ini",
                       "[General]\nStartWithLastProfile=1\n\n[Profile0]\nName=default release\nIsRelative=1\n"
                       "Path=Profiles/abc.default release\nDefault=1\n");
    testing::internal::CaptureStdout();
    const auto folder = digitalsignatures::applet::ClientKeyStoreUtils::getFireFoxUserProfileDirectory(home / "profiles.ini");
    testing::internal::GetCapturedStdout();
    ASSERT_TRUE(folder);
    // Compares the folders themselves and not their spelling, so a differently written path to the
    // same place would pass.
    EXPECT_TRUE(std::filesystem::equivalent(*folder, profile));

    providers.names = {"firefox"};
    platform::PropertiesTable p;
    // The folder goes in unquoted; the signer adds the quotes that the space calls for, as the
    // configuration test shows.
    fill(p, "firefox", {{"nssSecmodDirectory", *folder}, {"nssModule", "keystore"}});
    PKCS11Signer signer;
    testing::internal::CaptureStdout();
    signer.setProperties(p);
    testing::internal::GetCapturedStdout();
    // The database is opened without a password, and the signature below is made without one too.
    signer.initialize(std::nullopt);
    const auto keys = signer.getAllKeyCertificates();
    ASSERT_EQ(keys.count("person"), 1u);
    EXPECT_EQ(keys.at("person")->getEncoded(), testenv::icpDer("person"));
    const Bytes package = sign(signer, "person");
    const auto r = opensslVerify(package);
    EXPECT_EQ(r.status, 0) << r.output;
    // Verification alone would accept another signer under the same CA, so the certificate is
    // compared as well.
    EXPECT_EQ(signerPem(), pemOf("person"));
}

TEST(PKCS11Callback, AnswersWithItsPasswordAndShowsThePrompt) {
    PKCS11Signer::PKCS11Callback callback("4321");
    platform::PasswordCallback question("PIN do token:", false);
    testing::internal::CaptureStderr();
    callback.handle(question);
    // The prompt is written as given, with no line break or space added.
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "PIN do token:");
    // The answer is optional, so its presence is required before it is read.
    ASSERT_TRUE(question.password);
    EXPECT_EQ(question.password->view(), "4321");
}
