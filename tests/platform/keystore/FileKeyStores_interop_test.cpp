// PKCS#12 and JKS files against their real peers: the openssl command line
// and the JDK's keytool write what we read and read what we write.
#include <gtest/gtest.h>
#include <openssl/evp.h>
#include <openssl/pkcs12.h>
#include <openssl/x509.h>

#include <climits>
#include <ctime>
#include <fstream>
#include <sstream>

#include "platform/IoError.hpp"
#include "platform/X509Certificate.hpp"
#include "platform/keys/SecretKey.hpp"
#include "platform/keys/SoftwarePrivateKey.hpp"
#include "platform/keystore/KeyStoreError.hpp"
#include "platform/keystore/jks/JksKeyStore.hpp"
#include "platform/keystore/pkcs12/Pkcs12KeyStore.hpp"
#include "support/FailingSink.hpp"
#include "support/TestEnv.hpp"

namespace {

using platform::KeyStoreError;
using platform::Secret;
using platform::SignatureScheme;
using platform::keystore::JksKeyStore;
using platform::keystore::Pkcs12KeyStore;
namespace fs = std::filesystem;

// Where a PKCS#12 asks for 2^31-1 iterations: its MAC, its encrypted
// certificates, its shrouded key.
enum class Costly { Mac, Certificates, Key };

// The file with that count put in place. Only counts change and nothing is
// derived with them; the MAC is made again, with the usual count, over what
// changed, so that only the count can refuse the file.
std::string withHugeIterations(const std::string& file, Costly where, const char* password) {
    // d2i_PKCS12 moves the pointer it is given past what it parsed, so it gets this copy.
    const auto* p = reinterpret_cast<const unsigned char*>(file.data());
    std::unique_ptr<PKCS12, decltype(&PKCS12_free)> p12(d2i_PKCS12(nullptr, &p, static_cast<long>(file.size())),
                                                        &PKCS12_free);
    if (!p12) throw std::runtime_error("no PKCS#12");
    if (where == Costly::Mac) {
        // PKCS12_get0_mac lends pointers into p12 itself, so the cast lets the count be changed in
        // place and there is nothing to free. The digest stays as it was, since here the count has
        // to be refused before the digest matters.
        const ASN1_INTEGER* iterations = nullptr;
        PKCS12_get0_mac(nullptr, nullptr, nullptr, &iterations, p12.get());
        ASN1_INTEGER_set(const_cast<ASN1_INTEGER*>(iterations), INT_MAX);
    } else {
        // PBES2 parameters with PBKDF2 at INT_MAX rounds. The null salt and IV make OpenSSL pick
        // random ones, so the old ciphertext no longer matches them; that does no harm, because
        // the count is meant to stop the reader before it decrypts. The caller owns what comes
        // back.
        const auto huge = [] { return PKCS5_pbe2_set_iv(EVP_aes_256_cbc(), INT_MAX, nullptr, 0, nullptr, NID_hmacWithSHA256); };
        // These are decoded copies of the safes. Changes to them reach p12 only through
        // PKCS12_pack_authsafes below.
        STACK_OF(PKCS7)* safes = PKCS12_unpack_authsafes(p12.get());
        for (int i = 0; i < sk_PKCS7_num(safes); ++i) {
            PKCS7* safe = sk_PKCS7_value(safes, i);
            const int type = OBJ_obj2nid(safe->type);
            if (where == Costly::Certificates && type == NID_pkcs7_encrypted) {
                // The safe owns its algorithm: the old one is freed first and the new one is
                // handed over, with no free here.
                X509_ALGOR_free(safe->d.encrypted->enc_data->algorithm);
                safe->d.encrypted->enc_data->algorithm = huge();
            } else if (where == Costly::Key && type == NID_pkcs7_data) {
                STACK_OF(PKCS12_SAFEBAG)* bags = PKCS12_unpack_p7data(safe);
                for (int j = 0; j < sk_PKCS12_SAFEBAG_num(bags); ++j) {
                    // Null for a bag that is not a shrouded key, such as a certificate bag, which
                    // is then left alone.
                    const X509_SIG* sealed = PKCS12_SAFEBAG_get0_pkcs8(sk_PKCS12_SAFEBAG_value(bags, j));
                    if (sealed == nullptr) continue;
                    X509_ALGOR* algorithm = nullptr;
                    // The algorithm is lent from inside the bag and its pointer cannot be swapped,
                    // so the new contents are copied over it and the replacement is freed.
                    X509_SIG_getm(const_cast<X509_SIG*>(sealed), &algorithm, nullptr);
                    X509_ALGOR* replacement = huge();
                    X509_ALGOR_copy(algorithm, replacement);
                    X509_ALGOR_free(replacement);
                }
                // A data safe keeps its bags in encoded form, so the edited bags have to be packed
                // into a new safe. Setting the slot does not free the old one, hence the free that
                // follows.
                sk_PKCS7_set(safes, i, PKCS12_pack_p7data(bags));
                PKCS7_free(safe);
                sk_PKCS12_SAFEBAG_pop_free(bags, PKCS12_SAFEBAG_free);
            }
        }
        // This has to come before the MAC, which is computed over the packed safes.
        PKCS12_pack_authsafes(p12.get(), safes);
        sk_PKCS7_pop_free(safes, PKCS7_free);
        // A length of -1 means the password ends at its null byte, and the null salt asks for a
        // random one. Without a new MAC the reader would fail on integrity and never get to the
        // altered count.
        PKCS12_set_mac(p12.get(), password, -1, nullptr, 0, 2048, EVP_sha256());
    }
    unsigned char* out = nullptr;
    // With a null output pointer i2d_PKCS12 allocates the buffer itself, so it is copied into the
    // string and then released with OPENSSL_free.
    const int length = i2d_PKCS12(p12.get(), &out);
    std::string der(reinterpret_cast<const char*>(out), static_cast<std::size_t>(length));
    OPENSSL_free(out);
    return der;
}

// CPU seconds `f` takes.
template <typename F>
double cpuSeconds(F&& f) {
    // std::clock counts processor time used by this process, so waiting on a busy machine does not
    // push a result over a test's limit.
    const std::clock_t start = std::clock();
    f();
    return static_cast<double>(std::clock() - start) / CLOCKS_PER_SEC;
}

// A CA, Alice's RSA key and certificate under it, all as openssl made them.
class FileStores : public ::testing::Test {
protected:
    // Runs before each test. The leaf is signed by ca.key, so alice.pem and ca.pem form a chain of
    // two, and alice.pub is taken from the certificate. printf writes content without a newline,
    // which expectSigns depends on.
    void SetUp() override {
        sh("openssl req -x509 -newkey rsa:2048 -nodes -keyout ca.key -out ca.pem -subj /CN=Test-CA -days 30"
           " -addext basicConstraints=critical,CA:true 2>/dev/null;"
           " openssl req -newkey rsa:2048 -nodes -keyout alice.key -out alice.csr -subj /CN=Alice 2>/dev/null;"
           " openssl x509 -req -in alice.csr -CA ca.pem -CAkey ca.key -CAcreateserial -out alice.pem -days 30"
           " 2>/dev/null;"
           " openssl x509 -in alice.pem -pubkey -noout > alice.pub; printf 'conteudo' > content");
    }

    void sh(const std::string& script) const {
        // set -e stops a script joined with semicolons at its first failing command; otherwise the
        // status would be that of the last one.
        const auto r = testenv::run("cd " + dir.path().string() + " && set -e; " + script);
        ASSERT_EQ(r.status, 0) << script << "\n" << r.output;
    }
    // Unlike sh, this leaves the status to the caller, for commands whose output is checked or
    // which may fail.
    testenv::CommandResult tryRun(const std::string& command) const {
        return testenv::run("cd " + dir.path().string() + " && " + command);
    }
    platform::X509CertificatePtr cert(const std::string& name) const {
        return platform::X509Certificate::fromPem(testenv::readFile(dir / (name + ".pem")));
    }
    // Has openssl turn the PEM key into unencrypted PKCS#8 DER, the form fromPkcs8 is given. The
    // .p8 file stays in the test's directory.
    platform::SoftwarePrivateKeyPtr key(const std::string& name) const {
        sh("openssl pkcs8 -topk8 -nocrypt -in " + name + ".key -outform DER -out " + name + ".p8");
        const auto der = testenv::readFile(dir / (name + ".p8"));
        return platform::SoftwarePrivateKey::fromPkcs8(std::vector<std::uint8_t>(der.begin(), der.end()));
    }
    template <typename Store>
    void load(Store& store, const std::string& file, const char* password) const {
        std::ifstream in(dir / file, std::ios::binary);
        ASSERT_TRUE(in) << file;
        const Secret secret(password ? password : "");
        // A null password is passed on as a null pointer, which is not the same argument as an
        // empty secret.
        store.loadFrom(in, password ? &secret : nullptr);
    }
    template <typename Store>
    void save(const Store& store, const std::string& file, const char* password) const {
        // The stream is closed when this function returns, so the file is complete before a peer
        // command opens it.
        std::ofstream out(dir / file, std::ios::binary);
        const Secret secret(password);
        store.storeTo(out, &secret);
    }
    // openssl verifies the key's SHA-256 signature with the public key in `pub`.
    void expectSigns(const platform::PrivateKey& k, const std::string& pub) const {
        // The same eight bytes that SetUp wrote to content. The key signs this copy and openssl
        // verifies the file, so the two must change together.
        const std::vector<std::uint8_t> data{'c', 'o', 'n', 't', 'e', 'u', 'd', 'o'};
        const auto sig = k.sign(SignatureScheme::SHA256_RSA, data);
        testenv::writeFile(dir / "sig", std::string(sig.begin(), sig.end()));
        const auto r = tryRun("openssl dgst -sha256 -verify " + pub + " -signature sig content");
        EXPECT_EQ(r.status, 0) << r.output;
    }
    // fromEnd counts from 1, the last byte, and must not exceed the file's size. Flipping one bit
    // keeps the length and is sure to change the byte.
    void flipByte(const std::string& file, std::size_t fromEnd) const {
        auto bytes = testenv::readFile(dir / file);
        bytes[bytes.size() - fromEnd] ^= 0x01;
        testenv::writeFile(dir / file, bytes);
    }

    // googletest builds a new fixture object for each test, so every test has its own directory
    // and file names may repeat between tests.
    testenv::TempDir dir;
};

TEST_F(FileStores, ReadsWhatOpensslExportsDefaultAndLegacy) {
    // Each pass overwrites a.p12, first with openssl's default algorithms and then with the legacy
    // ones.
    for (const char* legacy : {"", " -legacy"}) {
        sh(std::string("openssl pkcs12 -export -in alice.pem -inkey alice.key -certfile ca.pem -name Alice"
                       " -passout pass:segredo -out a.p12") +
           legacy);
        Pkcs12KeyStore store;
        load(store, "a.p12", "segredo");
        // One alias only: the CA added by -certfile belongs to Alice's chain and is no entry of
        // its own. The name keeps the spelling in the file, though lookups ignore case.
        EXPECT_EQ(store.aliases(), std::vector<std::string>{"Alice"}) << legacy;
        EXPECT_TRUE(store.isKeyEntry("alice"));  // any letter case
        const auto chain = store.getCertificateChain("ALICE");
        // Fatal, because the next lines index the chain: the key's own certificate first, then its
        // issuer.
        ASSERT_EQ(chain.size(), 2u);
        EXPECT_EQ(*chain[0], *cert("alice"));
        EXPECT_EQ(*chain[1], *cert("ca"));
        const Secret password("segredo");
        expectSigns(*store.getKey("Alice", &password), "alice.pub");

        Pkcs12KeyStore wrong;
        EXPECT_THROW(load(wrong, "a.p12", "errado"), KeyStoreError) << legacy;
    }
    // a.p12 is now the file from the last pass, the legacy one. The password below is right, so
    // the refusal comes from the changed byte.
    flipByte("a.p12", 40);
    Pkcs12KeyStore altered;
    EXPECT_THROW(load(altered, "a.p12", "segredo"), KeyStoreError);
}

TEST_F(FileStores, OurPkcs12IsReadByOpensslAndKeytoolWithItsOwnKeyPassword) {
    Pkcs12KeyStore store;
    store.load(nullptr);
    // Differs from the store password on purpose, so that the checks below can tell which of the
    // two opens the key.
    const Secret keyPassword("chave-propria");
    store.setKeyEntry("Alice", key("alice"), &keyPassword, {cert("alice"), cert("ca")});
    // The CA is stored twice, in Alice's chain and as a trusted entry, and keytool has to list
    // both entries.
    store.setCertificateEntry("Test CA", cert("ca"));
    save(store, "ours.p12", "loja-senha");

    // With -nokeys the store password is enough, although the key has another one.
    auto r = tryRun("openssl pkcs12 -info -nokeys -in ours.p12 -passin pass:loja-senha");
    EXPECT_EQ(r.status, 0) << r.output;
    EXPECT_NE(r.output.find("friendlyName: Alice"), std::string::npos) << r.output;
    r = tryRun("keytool -list -keystore ours.p12 -storetype PKCS12 -storepass loja-senha");
    EXPECT_EQ(r.status, 0) << r.output;
    // keytool shows aliases in lower case, so the entry set as "Alice" is looked for as "alice,".
    EXPECT_NE(r.output.find("alice,"), std::string::npos) << r.output;
    EXPECT_NE(r.output.find("PrivateKeyEntry"), std::string::npos) << r.output;
    EXPECT_NE(r.output.find("test ca,"), std::string::npos) << r.output;
    EXPECT_NE(r.output.find("trustedCertEntry"), std::string::npos) << r.output;

    // Java unlocks the key with its own password (keytool would take the
    // store's for both), and what it signs openssl verifies.
    sh("STORE_PASSWORD=loja-senha KEY_PASSWORD=chave-propria java " +
       (testenv::fixturesDir() / "java" / "KeyStorePeer.java").string() + " PKCS12 ours.p12 alice content java.sig;"
       " openssl dgst -sha256 -verify alice.pub -signature java.sig content");

    // And ours reads ours: the key only with its own password.
    Pkcs12KeyStore again;
    load(again, "ours.p12", "loja-senha");
    EXPECT_EQ(again.aliases(), (std::vector<std::string>{"Alice", "Test CA"}));
    EXPECT_TRUE(again.isCertificateEntry("test ca"));
    expectSigns(*again.getKey("Alice", &keyPassword), "alice.pub");
    const Secret storePassword("loja-senha");
    // The store password opens the file but must not open the key.
    EXPECT_THROW(again.getKey("Alice", &storePassword), KeyStoreError);
}

TEST_F(FileStores, ReadsWhatKeytoolWrites) {
    for (const char* type : {"JKS", "PKCS12"}) {
        const std::string file = std::string("bob.") + type;
        // keytool keeps one password for a PKCS#12 store and its keys.
        const std::string keyPassword = std::string(type) == "JKS" ? "chave-bob" : "loja-bob";
        // keytool's messages are sent to standard output so that they appear in the failure text.
        // The exported certificate gives bob.pub, the key that later verifies the signature.
        sh("keytool -genkeypair -alias Bob -keyalg RSA -keysize 2048 -dname CN=Bob -validity 30 -keystore " + file +
           " -storetype " + type + " -storepass loja-bob -keypass " + keyPassword + " 2>&1;"
           " keytool -exportcert -rfc -alias bob -keystore " + file + " -storepass loja-bob > bob.pem;"
           " openssl x509 -in bob.pem -pubkey -noout > bob.pub");
        // Loading uses the concrete type; the checks after it go through KeyStore and are the same
        // for both formats.
        std::unique_ptr<platform::KeyStore> store;
        if (std::string(type) == "JKS") {
            auto jks = std::make_unique<JksKeyStore>();
            load(*jks, file, "loja-bob");
            store = std::move(jks);
        } else {
            auto p12 = std::make_unique<Pkcs12KeyStore>();
            load(*p12, file, "loja-bob");
            store = std::move(p12);
        }
        // The entry was created as "Bob" and reads back as "bob" in both formats, yet is still
        // found under either spelling.
        EXPECT_EQ(store->aliases(), std::vector<std::string>{"bob"}) << type;
        EXPECT_EQ(*store->getCertificate("Bob"), *cert("bob")) << type;
        const Secret password(keyPassword);
        expectSigns(*store->getKey("bob", &password), "bob.pub");
    }
}

TEST_F(FileStores, OurJksIsListedAndConvertedByKeytool) {
    JksKeyStore store;
    store.load(nullptr);
    const Secret keyPassword("chave-propria");
    store.setKeyEntry("Alice", key("alice"), &keyPassword, {cert("alice"), cert("ca")});
    store.setCertificateEntry("Test CA", cert("ca"));
    EXPECT_EQ(store.aliases(), (std::vector<std::string>{"alice", "test ca"}));  // as Java writes them
    save(store, "ours.jks", "loja-senha");

    auto r = tryRun("keytool -list -v -keystore ours.jks -storetype JKS -storepass loja-senha");
    EXPECT_EQ(r.status, 0) << r.output;
    EXPECT_NE(r.output.find("Alias name: alice"), std::string::npos) << r.output;
    EXPECT_NE(r.output.find("Certificate chain length: 2"), std::string::npos) << r.output;
    EXPECT_NE(r.output.find("Alias name: test ca"), std::string::npos) << r.output;
    EXPECT_NE(r.output.find("Entry type: trustedCertEntry"), std::string::npos) << r.output;

    // keytool needs the store password to open ours.jks and the key's own password to unlock
    // alice, so the import succeeds only if both were applied as set.
    sh("keytool -importkeystore -noprompt -srckeystore ours.jks -srcstoretype JKS -srcstorepass loja-senha"
       " -srcalias alice -srckeypass chave-propria -destkeystore moved.p12 -deststoretype PKCS12"
       " -deststorepass outra-senha 2>&1;"
       " openssl pkcs12 -in moved.p12 -nocerts -nodes -passin pass:outra-senha | openssl pkey > moved.key;"
       " openssl pkey -in alice.key > alice.norm.key");
    // Both keys went through openssl pkey, so they have the same PEM form and can be compared as
    // text.
    EXPECT_EQ(testenv::readFile(dir / "moved.key"), testenv::readFile(dir / "alice.norm.key"));

    JksKeyStore again;
    load(again, "ours.jks", "loja-senha");
    expectSigns(*again.getKey("ALICE", &keyPassword), "alice.pub");
    // Asking without a password fails; it does not fall back on the one the store was loaded with.
    EXPECT_THROW(again.getKey("alice", nullptr), KeyStoreError);

    JksKeyStore wrong;
    EXPECT_THROW(load(wrong, "ours.jks", "errado"), KeyStoreError);
    flipByte("ours.jks", 30);
    JksKeyStore altered;
    EXPECT_THROW(load(altered, "ours.jks", "loja-senha"), KeyStoreError);
}

TEST_F(FileStores, AKeyTheFileHeldInClearIsWrittenShrouded) {
    sh("openssl pkcs12 -export -in alice.pem -inkey alice.key -name Alice -keypbe NONE -certpbe NONE"
       " -passout pass:segredo -out plain.p12;"
       " openssl pkcs8 -topk8 -nocrypt -in alice.key -outform DER -out alice.p8");
    const std::string pkcs8 = testenv::readFile(dir / "alice.p8");
    // Also proves the search itself: these bytes are found when the key is in clear, so not
    // finding them in saved.p12 means something.
    ASSERT_NE(testenv::readFile(dir / "plain.p12").find(pkcs8), std::string::npos);  // the key in clear

    Pkcs12KeyStore store;
    load(store, "plain.p12", "segredo");
    save(store, "saved.p12", "segredo");
    EXPECT_EQ(testenv::readFile(dir / "saved.p12").find(pkcs8), std::string::npos);
    // Only the password shows the key: without it (the MAC left unchecked) openssl finds none.
    auto r = tryRun("openssl pkcs12 -info -in saved.p12 -nocerts -nodes -nomacver -passin pass:errado 2>&1");
    EXPECT_EQ(r.output.find("PRIVATE KEY"), std::string::npos) << r.output;
    // The same command with the right password does print the key, so its absence above was not
    // due to the command.
    r = tryRun("openssl pkcs12 -info -in saved.p12 -nocerts -nodes -passin pass:segredo 2>&1");
    EXPECT_NE(r.output.find("Shrouded Keybag"), std::string::npos) << r.output;
    EXPECT_NE(r.output.find("PRIVATE KEY"), std::string::npos) << r.output;

    Pkcs12KeyStore again;
    load(again, "saved.p12", "segredo");
    // The key had no password of its own in plain.p12; after saving it opens with the store's.
    const Secret password("segredo");
    expectSigns(*again.getKey("Alice", &password), "alice.pub");
}

TEST_F(FileStores, IterationCountsBeyondTheJdksLimitAreRefusedBeforeAnyDerivation) {
    sh("openssl pkcs12 -export -in alice.pem -inkey alice.key -name Alice -passout pass:segredo -out a.p12");
    const std::string base = testenv::readFile(dir / "a.p12");
    const Secret password("segredo");
    // Costly::Key is handled further down, because there loading has to succeed.
    for (const Costly where : {Costly::Mac, Costly::Certificates}) {
        std::istringstream in(withHugeIterations(base, where, "segredo"));
        Pkcs12KeyStore store;
        std::string message;
        const double seconds = cpuSeconds([&] {
            try {
                // If this does not throw, message stays empty and the comparison below fails.
                store.loadFrom(in, &password);
            } catch (const KeyStoreError& e) {
                message = e.what();
            }
        });
        // Two thousand million rounds would take far longer than a tenth of a second, so staying
        // under it shows that the derivation was not run.
        EXPECT_LT(seconds, 0.1);
        // The text tells which count was refused. For the certificates it also shows that the
        // remade MAC did not stop the load first.
        EXPECT_EQ(message, where == Costly::Mac ? "MAC iteration count too large: 2147483647"
                                                : "cert PBE iteration count too large: 2147483647");
    }
    // Without a password the MAC is still checked with the empty one: refused the same.
    std::istringstream mac(withHugeIterations(base, Costly::Mac, "segredo"));
    Pkcs12KeyStore unchecked;
    EXPECT_THROW(unchecked.loadFrom(mac, nullptr), KeyStoreError);

    // A key is derived only when asked for.
    std::istringstream key(withHugeIterations(base, Costly::Key, "segredo"));
    Pkcs12KeyStore store;
    // Outside the try: an exception here fails the test, as a costly key must not prevent loading.
    store.loadFrom(key, &password);
    EXPECT_TRUE(store.isKeyEntry("alice"));
    const double seconds = cpuSeconds([&] {
        try {
            store.getKey("alice", &password);
            ADD_FAILURE() << "the key was derived";
        } catch (const KeyStoreError& e) {
            EXPECT_STREQ(e.what(), "key PBE iteration count too large: 2147483647");
        }
    });
    EXPECT_LT(seconds, 0.1);
}

TEST_F(FileStores, AStreamThatFailsIsAnIoError) {
    JksKeyStore jks;
    // Loading from null gives an empty store that can take entries; before a load the store
    // refuses to be used.
    jks.load(nullptr);
    jks.setCertificateEntry("ca", cert("ca"));
    Pkcs12KeyStore p12;
    p12.load(nullptr);
    p12.setCertificateEntry("ca", cert("ca"));
    const Secret password("senha");
    // The two addresses have different types, so the casts give the list a single element type.
    for (const platform::KeyStore* store : {static_cast<const platform::KeyStore*>(&jks),
                                            static_cast<const platform::KeyStore*>(&p12)}) {
        for (const auto failure : testenv::kSinkFailures) {
            testenv::FailingSink sink(failure);
            EXPECT_THROW(store->storeTo(sink.out, &password), platform::IoError)
                << store->type() << " " << testenv::nameOf(failure);
        }
        // On Linux /dev/full opens normally and fails writes with "no space left". A small file
        // can sit in the stream's buffer, so the error may appear only at the flush.
        std::ofstream full("/dev/full", std::ios::binary);
        EXPECT_THROW(store->storeTo(full, &password), platform::IoError) << store->type();
    }
}

TEST_F(FileStores, EntriesNeedWhatTheFormatsCanHold) {
    JksKeyStore store;
    EXPECT_THROW(store.aliases(), KeyStoreError);  // never loaded
    store.load(nullptr);
    // An empty chain is a wrong argument and gets a different exception type from the store's own
    // refusals.
    EXPECT_THROW(store.setKeyEntry("a", key("alice"), nullptr, {}), std::invalid_argument);
    // Sixteen bytes is a valid AES key length, so it is the kind of entry that JKS refuses.
    EXPECT_THROW(store.setSecretKeyEntry("s", platform::SecretKey("AES", std::vector<std::uint8_t>(16, 1)), nullptr),
                 KeyStoreError);
    store.setKeyEntry("a", key("alice"), nullptr, {cert("alice")});
    EXPECT_THROW(store.setCertificateEntry("A", cert("ca")), KeyStoreError);  // a key keeps its chain
    // No key password is the empty one.
    const Secret empty("");
    EXPECT_NE(store.getKey("a", &empty), nullptr);
    store.deleteEntry("A");
    // "A" removed the entry set as "a". A size of zero also shows that the refused calls above
    // left nothing behind.
    EXPECT_EQ(store.size(), 0u);

    std::istringstream garbage("not a key store at all");
    EXPECT_THROW(store.loadFrom(garbage, nullptr), KeyStoreError);
    // A second stream, because the first load has already read from the other one.
    std::istringstream alsoGarbage("not a key store at all");
    Pkcs12KeyStore p12;
    EXPECT_THROW(p12.loadFrom(alsoGarbage, nullptr), KeyStoreError);
}

}  // namespace
