// The library's stores against real peers: keytool writes the JKS we copy
// from, Java reads the PKCS#12 we copy into, SoftHSM2 is the token store.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>

#include "digitalsignatures/store/JCAStore.hpp"
#include "digitalsignatures/store/PasswordAlias.hpp"
#include "digitalsignatures/store/StoreException.hpp"
#include "digitalsignatures/store/utils/StoreUtils.hpp"
#include "platform/Providers.hpp"
#include "support/SoftHsm.hpp"
#include "support/TestEnv.hpp"

namespace {

using namespace digitalsignatures::store;
using digitalsignatures::Alias;
using digitalsignatures::store::utils::StoreUtils;

// Runs the store library against outside programs to show that what it reads and writes is usable
// elsewhere. signWith pulls a private key out of a store and signs CONTENT, then expectVerifies
// has openssl check that signature against a certificate, so a key counts as good only if another
// implementation accepts it. The copy test takes a key from JKS to PKCS#12 through real files. The
// token tests need their provider registered before a PKCS11 store is opened, which the fixture
// does.
const std::vector<std::uint8_t> CONTENT{'c', 'o', 'n', 't', 'e', 'u', 'd', 'o'};

// openssl verifies a SHA-256 signature of CONTENT with the certificate's key.
void expectVerifies(const std::filesystem::path& dir, const std::string& certPem,
                    const std::vector<std::uint8_t>& signature) {
    testenv::writeFile(dir / "content", std::string(CONTENT.begin(), CONTENT.end()));
    testenv::writeFile(dir / "sig", std::string(signature.begin(), signature.end()));
    // The cd lets certPem be a bare name inside dir. The && chain makes a failed key extraction
    // fail the check before any verification runs.
    const auto r = testenv::run("cd " + dir.string() + " && openssl x509 -in " + certPem +
                                " -pubkey -noout > pub.pem && openssl dgst -sha256 -verify pub.pem -signature sig content");
    EXPECT_EQ(r.status, 0) << r.output;
}

std::vector<std::uint8_t> signWith(const Store& store, const AliasPtr& alias) {
    // The cast yields null both for a missing entry and for one of another kind, so one test
    // covers both.
    const auto entry = std::dynamic_pointer_cast<const PrivateKeyEntry>(store.get(alias, StoreEntryType::PRIVATE_KEY));
    if (!entry) throw std::runtime_error("no key under " + alias->toString());
    return entry->getValue()->sign(platform::SignatureScheme::SHA256_RSA, CONTENT);
}

TEST(JCAStoreInterop, CopyFromKeytoolJksIntoOurPkcs12KeepsTheKeyPassword) {
    testenv::TempDir dir;
    const auto sh = [&](const std::string& script) {
        // Commands in a script are joined by semicolons. Without set -e only the last one's status
        // would count.
        const auto r = testenv::run("cd " + dir.path().string() + " && set -e; " + script);
        ASSERT_EQ(r.status, 0) << script << "\n" << r.output;
    };
    // Store and key get different passwords, so the later checks can tell which of the two
    // protects the key.
    sh("keytool -genkeypair -alias carol -keyalg RSA -keysize 2048 -dname CN=Carol -validity 30 -keystore carol.jks"
       " -storetype JKS -storepass loja-jks -keypass chave-carol 2>&1;"
       " keytool -exportcert -rfc -alias carol -keystore carol.jks -storepass loja-jks > carol.pem");

    auto from = std::make_shared<JCAStore>(KeyStoreType::JKS);
    std::ifstream in(dir / "carol.jks", std::ios::binary);
    from->read(&in, "loja-jks");
    auto to = std::make_shared<JCAStore>(KeyStoreType::PKCS12);
    const auto carol = std::make_shared<PasswordAlias>("Carol", "chave-carol");
    // "Carol" finds keytool's "carol" because lookup ignores case. "nobody" is in no store and is
    // skipped without an error.
    StoreUtils::copy(from, to, std::vector<AliasPtr>{carol, std::make_shared<Alias>("nobody")});
    {
        // The block closes the stream, so the whole file is on disk before Java opens it.
        std::ofstream out(dir / "carol.p12", std::ios::binary);
        to->write(&out, "loja-p12");
    }

    // Java opens the key with the password it kept, not the store's.
    sh("printf conteudo > content; STORE_PASSWORD=loja-p12 KEY_PASSWORD=chave-carol java " +
       (testenv::fixturesDir() / "java" / "KeyStorePeer.java").string() +
       " PKCS12 carol.p12 carol content java.sig;"
       " openssl x509 -in carol.pem -pubkey -noout > carol.pub;"
       " openssl dgst -sha256 -verify carol.pub -signature java.sig content");

    auto again = std::make_shared<JCAStore>(KeyStoreType::PKCS12);
    std::ifstream back(dir / "carol.p12", std::ios::binary);
    again->read(&back, "loja-p12");
    expectVerifies(dir.path(), "carol.pem", signWith(*again, carol));
    // A wrong key password throws, whereas an absent entry gives null.
    EXPECT_THROW(again->get(std::make_shared<PasswordAlias>("carol", "loja-p12"), StoreEntryType::PRIVATE_KEY),
                 StoreException);
}

class TokenStore : public ::testing::Test {
protected:
    void SetUp() override {
        hsm.token("tok", "123456");
        hsm.keyCert("tok", "123456", "dora");
        hsm.certOnly("tok", "123456", "eve");
        // SunPKCS11 puts "SunPKCS11-" before the configured name, so "talvor-test" must stay in
        // step with PROVIDER.
        platform::Providers::add(
            {PROVIDER, "name = talvor-test\nlibrary = " + hsm.module() + "\nslotListIndex = 0\n"});
    }
    void TearDown() override { platform::Providers::remove(PROVIDER); }

    static constexpr const char* PROVIDER = "SunPKCS11-talvor-test";
    testenv::SoftHsm hsm;
};

TEST_F(TokenStore, OpensAsPkcs11StoreWhoseKeysSignAndWhichRefusesWrites) {
    JCAStore store(KeyStoreType::PKCS11);
    // A token has no file to read, hence the null stream. The password is the PIN given in SetUp.
    store.read(nullptr, "123456");
    std::vector<std::string> names;
    for (const auto& a : store.aliases()) names.push_back(*a->getName());
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"dora", "eve"}));

    expectVerifies(hsm.dir(), hsm.certPem("dora").string(), signWith(store, std::make_shared<Alias>("dora")));
    EXPECT_EQ(store.get(std::make_shared<Alias>("eve"), StoreEntryType::PRIVATE_KEY), nullptr);
    const auto certificate = store.get(std::make_shared<Alias>("eve"), StoreEntryType::CERTIFICATE);
    ASSERT_NE(certificate, nullptr);

    // The entry came from this same store, so the refusal is about writing and not about a
    // malformed entry.
    EXPECT_THROW(store.add(certificate), StoreException);
    EXPECT_THROW(store.remove(std::make_shared<Alias>("eve")), StoreException);
}

TEST_F(TokenStore, AWrongPinFailsWithTheTokensReason) {
    JCAStore store(KeyStoreType::PKCS11);
    try {
        store.read(nullptr, "654321");
        FAIL() << "logged in with a wrong PIN";
    } catch (const StoreException& e) {
        // The PKCS#11 return code must survive into the exception text, so that callers can tell a
        // wrong PIN from other failures.
        EXPECT_NE(std::string(e.what()).find("CKR_PIN_INCORRECT"), std::string::npos) << e.what();
    }
}

}  // namespace
