/*
 * Runs the NSS-backed key store against real databases that certutil, pk12util and openssl create
 * in a temporary directory. Each test opens a store on such a directory, calls load() and then
 * reads aliases, certificates and keys; the signatures are written to files and verified by
 * openssl, so the store is never its own judge. The tests also cover databases that are missing,
 * open side by side or protected by a password. The tools have to be installed, and a store
 * answers no query before load() has succeeded.
 */
#include "platform/keystore/nss/NssKeyStore.hpp"

#include <gtest/gtest.h>

#include <sstream>

#include "platform/Exception.hpp"
#include "platform/X509Certificate.hpp"
#include "platform/keystore/KeyStoreError.hpp"
#include "support/TestEnv.hpp"

namespace {

using testenv::run;

// An NSS database with "Alice" (certificate and key, from a PKCS#12 file) and
// "Bob" (certificate only), made by the NSS tools.
class NssStore : public ::testing::Test {
protected:
    void SetUp() override {
        // After set -e the shell stops at the first command that fails, so a tool's error shows up
        // in the status. The assertion below then keeps the test body from running on a half-made
        // database.
        const std::string d = tmp.path().string();
        auto r = run("cd " + d + " && set -e; mkdir db;"
                     " certutil -N -d sql:db --empty-password;"
                     " openssl req -x509 -newkey rsa:2048 -nodes -keyout a.key -out a.pem -subj /CN=Alice -days 30;"
                     " openssl req -x509 -newkey rsa:2048 -nodes -keyout b.key -out b.pem -subj /CN=Bob -days 30;"
                     " openssl pkcs12 -export -in a.pem -inkey a.key -name Alice -passout pass:p -out a.p12;"
                     " pk12util -i a.p12 -d sql:db -W p;"
                     " certutil -A -d sql:db -n Bob -t ,, -i b.pem;"
                     " openssl x509 -in a.pem -outform DER -out a.der;"
                     " openssl x509 -in a.pem -pubkey -noout > a.pub");
        ASSERT_EQ(r.status, 0) << r.output;
    }
    // gtest builds a new fixture for each test, so a test can add certificates or databases here
    // without the others seeing them.
    testenv::TempDir tmp;
};

TEST(NssKeyStoreBasics, MissingDatabaseIsAnEmptyStore) {
    testenv::TempDir tmp;
    // The directory is never created. load() takes that as a store without entries and does not
    // fail, but it still has to be called first.
    platform::NssKeyStore store(tmp / "nothing-here");
    EXPECT_THROW(store.aliases(), platform::Exception);  // not loaded yet
    store.load(nullptr);
    EXPECT_EQ(store.size(), 0u);
    EXPECT_TRUE(store.aliases().empty());
}

TEST_F(NssStore, ListsCertificatesAndKeyEntries) {
    platform::NssKeyStore store(tmp / "db");
    store.load(nullptr);
    // The vectors are compared as a whole, so the order of the aliases counts as well as their
    // names.
    EXPECT_EQ(store.aliases(), (std::vector<std::string>{"Alice", "Bob"}));
    EXPECT_TRUE(store.isKeyEntry("Alice"));
    EXPECT_FALSE(store.isKeyEntry("Bob"));
    EXPECT_FALSE(store.isKeyEntry("Carol"));
    // A certificate without a key gives a null key, and an unknown alias a null certificate;
    // neither is an exception.
    EXPECT_EQ(store.getKey("Bob", nullptr), nullptr);
    EXPECT_EQ(store.getCertificate("Carol"), nullptr);

    auto cert = store.getCertificate("Alice");
    ASSERT_NE(cert, nullptr);
    // openssl wrote this file from the same certificate, so the store has to hand out the encoding
    // unchanged, byte for byte.
    std::string der = testenv::readFile(tmp / "a.der");
    EXPECT_EQ(cert->getEncoded(), std::vector<std::uint8_t>(der.begin(), der.end()));

    // The personal store is read-only here.
    EXPECT_THROW(store.setCertificateEntry("Carol", cert), platform::KeyStoreError);
    EXPECT_THROW(store.deleteEntry("Bob"), platform::KeyStoreError);
    std::ostringstream out;
    EXPECT_THROW(store.storeTo(out, nullptr), platform::KeyStoreError);
    // The refused calls must leave the store as it was, with Alice and Bob still listed.
    EXPECT_EQ(store.size(), 2u);
}

TEST_F(NssStore, SignaturesVerifyWithOpenssl) {
    platform::NssKeyStore store(tmp / "db");
    store.load(nullptr);
    auto key = store.getKey("Alice", nullptr);
    ASSERT_NE(key, nullptr);
    EXPECT_EQ(key->algorithm(), "RSA");

    const std::string content = "conteudo a assinar";
    std::vector<std::uint8_t> data(content.begin(), content.end());
    testenv::writeFile(tmp / "content", content);
    using platform::SignatureScheme;
    // With these schemes the key hashes the data itself. openssl hashes the content file again
    // with the digest named beside each one and checks the signature with Alice's public key.
    const std::pair<SignatureScheme, const char*> schemes[] = {
        {SignatureScheme::SHA256_RSA, "sha256"}, {SignatureScheme::SHA512_RSA, "sha512"},
        {SignatureScheme::SHA1_RSA, "sha1"}, {SignatureScheme::MD5_RSA, "md5"}};
    for (const auto& [scheme, md] : schemes) {
        auto sig = key->sign(scheme, data);
        testenv::writeFile(tmp / "sig", std::string(sig.begin(), sig.end()));
        auto r = run("cd " + tmp.path().string() + " && openssl dgst -" + md + " -verify a.pub -signature sig content");
        EXPECT_EQ(r.status, 0) << md << ": " << r.output;
    }

    // A DigestInfo signed as it stands: openssl recovers exactly those bytes.
    ASSERT_EQ(run("cd " + tmp.path().string() + " && openssl dgst -sha256 -binary content > h").status, 0);
    std::string hash = testenv::readFile(tmp / "h");
    std::vector<std::uint8_t> digestInfo = {0x30, 0x31, 0x30, 0x0d, 0x06, 0x09, 0x60, 0x86, 0x48, 0x01,
                                            0x65, 0x03, 0x04, 0x02, 0x01, 0x05, 0x00, 0x04, 0x20};
    // The 32 bytes of the hash follow the 19 of the prefix, which makes 51 bytes to sign. NONE_RSA
    // adds no hash and no prefix, so the caller has to supply both.
    digestInfo.insert(digestInfo.end(), hash.begin(), hash.end());
    auto raw = key->sign(SignatureScheme::NONE_RSA, digestInfo);
    // An RSA signature is as long as the modulus: 2048 bits / 8 = 256 bytes.
    EXPECT_EQ(raw.size(), 256u);
    testenv::writeFile(tmp / "raw", std::string(raw.begin(), raw.end()));
    // pkeyutl receives the bare hash and adds the SHA-256 prefix itself, so it accepts the
    // signature only if the bytes above were signed unchanged.
    auto r = run("cd " + tmp.path().string() +
                 " && openssl pkeyutl -verify -pubin -inkey a.pub -pkeyopt digest:sha256 -in h -sigfile raw");
    EXPECT_EQ(r.status, 0) << r.output;

    // An RSA key answers an ECDSA scheme with an exception and does not fall back on another
    // scheme.
    EXPECT_THROW(key->sign(SignatureScheme::SHA256_ECDSA, data), platform::Exception);
}

TEST_F(NssStore, SharedNicknamesGetDistinctAliases) {
    // A renewed certificate of the same subject shares its nickname in NSS.
    auto r = run("cd " + tmp.path().string() + " && set -e;"
                 " openssl req -x509 -new -key a.key -out a2.pem -subj /CN=Alice -days 60 -set_serial 77;"
                 " certutil -A -d sql:db -n Alice -t ,, -i a2.pem");
    // The new certificate keeps Alice's key and subject but has its own serial number, so NSS
    // stores it beside the old one instead of taking it for a duplicate.
    ASSERT_EQ(r.status, 0) << r.output;
    platform::NssKeyStore store(tmp / "db");
    store.load(nullptr);
    auto aliases = store.aliases();
    // Alice's two certificates and Bob's make three. The first Alice keeps the bare nickname and
    // the next gets a number, so each alias leads to a single certificate.
    ASSERT_EQ(aliases.size(), 3u);
    EXPECT_EQ(aliases[0], "Alice");
    EXPECT_EQ(aliases[1], "Alice (1)");
    // Which of the two comes first is left open; they only have to differ.
    EXPECT_NE(store.getCertificate("Alice")->getEncoded(), store.getCertificate("Alice (1)")->getEncoded());
}

// A second database: Carol (an EC key and its certificate) and Alice's
// certificate without her key.
void makeSecondDatabase(const std::string& d) {
    // Needs the a.pem that SetUp() wrote. The c.pub left behind is what Carol's signatures are
    // checked with later.
    auto r = run("cd " + d + " && set -e; mkdir db2;"
                 " certutil -N -d sql:db2 --empty-password;"
                 " openssl req -x509 -newkey ec -pkeyopt ec_paramgen_curve:P-256 -nodes -keyout c.key -out c.pem"
                 " -subj /CN=Carol -days 30;"
                 " openssl pkcs12 -export -in c.pem -inkey c.key -name Carol -passout pass:p -out c.p12;"
                 " pk12util -i c.p12 -d sql:db2 -W p;"
                 " certutil -A -d sql:db2 -n Alice -t ,, -i a.pem;"
                 " openssl x509 -in c.pem -pubkey -noout > c.pub");
    ASSERT_EQ(r.status, 0) << r.output;
}

TEST_F(NssStore, TwoDatabasesInOneProcessNeverCross) {
    makeSecondDatabase(tmp.path().string());
    // Held by pointer so that it can be destroyed halfway through the test while the second store
    // stays open.
    auto first = std::make_unique<platform::NssKeyStore>(tmp / "db");
    platform::NssKeyStore second(tmp / "db2");
    first->load(nullptr);
    // From here both databases are open at once, so a key search across the whole process would
    // wrongly give the second store Alice's key.
    second.load(nullptr);
    EXPECT_EQ(first->aliases(), (std::vector<std::string>{"Alice", "Bob"}));
    EXPECT_EQ(second.aliases(), (std::vector<std::string>{"Alice", "Carol"}));
    // The same certificate in both: only the first database has its key.
    EXPECT_TRUE(first->isKeyEntry("Alice"));
    EXPECT_FALSE(second.isKeyEntry("Alice"));
    EXPECT_EQ(second.getKey("Alice", nullptr), nullptr);
    EXPECT_FALSE(first->isKeyEntry("Carol"));

    // The second stays usable when the first goes; its EC key signs.
    first.reset();
    // Looked up only after the first store is gone, so both the lookup and the signatures have to
    // work without it.
    auto key = second.getKey("Carol", nullptr);
    ASSERT_NE(key, nullptr);
    EXPECT_EQ(key->algorithm(), "EC");
    const std::string content = "conteudo a assinar";
    testenv::writeFile(tmp / "content", content);
    const std::vector<std::uint8_t> data(content.begin(), content.end());
    auto sig = key->sign(platform::SignatureScheme::SHA256_ECDSA, data);
    testenv::writeFile(tmp / "sig", std::string(sig.begin(), sig.end()));
    auto r = run("cd " + tmp.path().string() + " && openssl dgst -sha256 -verify c.pub -signature sig content");
    EXPECT_EQ(r.status, 0) << r.output;
    // NONEwithECDSA: the hash as given, the signature in DER.
    ASSERT_EQ(run("cd " + tmp.path().string() + " && openssl dgst -sha256 -binary content > h").status, 0);
    const std::string hash = testenv::readFile(tmp / "h");
    // The 32-byte hash goes in ready made, and pkeyutl likewise takes its input as the hash and
    // does not hash it again.
    sig = key->sign(platform::SignatureScheme::NONE_ECDSA, std::vector<std::uint8_t>(hash.begin(), hash.end()));
    testenv::writeFile(tmp / "sig", std::string(sig.begin(), sig.end()));
    r = run("cd " + tmp.path().string() + " && openssl pkeyutl -verify -pubin -inkey c.pub -in h -sigfile sig");
    EXPECT_EQ(r.status, 0) << r.output;
    // Longer than a SHA-512 value is refused, as a software key refuses it.
    EXPECT_THROW(key->sign(platform::SignatureScheme::NONE_ECDSA, std::vector<std::uint8_t>(65, 1)),
                 platform::Exception);
}

TEST_F(NssStore, APrimaryPasswordIsAskedWhenAKeyIsWanted) {
    // The -k file holds the password of the new database, while -W gives the one of the PKCS#12
    // file that SetUp() exported.
    auto r = run("cd " + tmp.path().string() + " && set -e; mkdir pdb; echo segredo > pw;"
                 " certutil -N -d sql:pdb -f pw; pk12util -i a.p12 -d sql:pdb -W p -k pw");
    ASSERT_EQ(r.status, 0) << r.output;

    int asked = 0;
    std::string answer = "segredo";
    // The lambda refers to asked and answer themselves, so the blocks below steer it by assigning
    // to answer and can reset the count.
    const auto source = [&]() -> std::optional<platform::Secret> {
        ++asked;
        return platform::Secret(answer);
    };
    {
        // Nobody to ask: the certificates list, the key stays locked.
        platform::NssKeyStore store(tmp / "pdb");
        store.load(nullptr);
        EXPECT_EQ(store.aliases(), std::vector<std::string>{"Alice"});
        EXPECT_FALSE(store.isKeyEntry("Alice"));
    }
    {
        // A wrong answer is asked again a bounded number of times.
        answer = "errado";
        platform::NssKeyStore store(tmp / "pdb", source);
        store.load(nullptr);
        EXPECT_FALSE(store.isKeyEntry("Alice"));
        // The store in the block above had no source, so the count still began at 0 and covers
        // this store's attempts alone.
        EXPECT_GE(asked, 1);
        EXPECT_LE(asked, 3);
    }
    {
        asked = 0;
        answer = "segredo";
        platform::NssKeyStore store(tmp / "pdb", source);
        store.load(nullptr);
        EXPECT_EQ(asked, 0);  // listing needs no login
        EXPECT_TRUE(store.isKeyEntry("Alice"));
        auto key = store.getKey("Alice", nullptr);
        ASSERT_NE(key, nullptr);
        // One answer serves both isKeyEntry() and getKey(): the login is kept between them.
        EXPECT_EQ(asked, 1);
        const std::string content = "conteudo";
        testenv::writeFile(tmp / "content", content);
        auto sig = key->sign(platform::SignatureScheme::SHA256_RSA, std::vector<std::uint8_t>(content.begin(), content.end()));
        testenv::writeFile(tmp / "sig", std::string(sig.begin(), sig.end()));
        r = run("cd " + tmp.path().string() + " && openssl dgst -sha256 -verify a.pub -signature sig content");
        EXPECT_EQ(r.status, 0) << r.output;
    }
    {
        // The password given to load() logs in at once; a wrong one fails there.
        asked = 0;
        platform::NssKeyStore store(tmp / "pdb", source);
        platform::Secret right("segredo"), wrong("errado");
        // A failed load leaves the store unloaded, so aliases() throws as it would before any
        // load. The same object can then be loaded with the right password.
        EXPECT_THROW(store.load(&wrong), platform::KeyStoreError);
        EXPECT_THROW(store.aliases(), platform::KeyStoreError);
        store.load(&right);
        EXPECT_NE(store.getKey("Alice", nullptr), nullptr);
        // Still 0 after both loads: the wrong password did not fall back on the source, and the
        // right one left nothing to ask.
        EXPECT_EQ(asked, 0);
    }
}

}  // namespace
