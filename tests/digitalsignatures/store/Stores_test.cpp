// The store model over memory and over in-process JKS/PKCS#12 streams.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <map>
#include <sstream>
#include <typeinfo>

#include "digitalsignatures/store/ImmutableStore.hpp"
#include "digitalsignatures/store/JCAStore.hpp"
#include "digitalsignatures/store/KeyStoreType.hpp"
#include "digitalsignatures/store/MemoryStore.hpp"
#include "digitalsignatures/store/PasswordAlias.hpp"
#include "digitalsignatures/store/StoreException.hpp"
#include "digitalsignatures/store/utils/StoreUtils.hpp"
#include "digitalsignatures/util/AssertionFailedException.hpp"
#include "platform/IoError.hpp"
#include "platform/UnsupportedOperationError.hpp"
#include "platform/keys/KeyPair.hpp"
#include "platform/keystore/KeyStoreFactory.hpp"
#include "support/FailingSink.hpp"
#include "support/IcpPki.hpp"

namespace {

using namespace digitalsignatures::store;
using digitalsignatures::Alias;
using digitalsignatures::store::utils::StoreUtils;
using digitalsignatures::util::AssertionFailedException;
using platform::UnsupportedOperationError;

// A plain alias carries no password. Where a store guards a key by password, this form stands for
// the empty one.
AliasPtr alias(const char* name) { return std::make_shared<Alias>(name); }
AliasPtr alias(const char* name, std::optional<std::string_view> password) {
    return std::make_shared<PasswordAlias>(name, password);
}

// Runs the callable and hands back the assertion's message so a test can compare it exactly. Other
// exception types pass through and fail the test. When nothing is thrown the marker text comes
// back, so the mismatch shows up readably in the failure output.
template <typename F>
std::string assertionOf(F&& f) {
    try {
        f();
    } catch (const AssertionFailedException& e) {
        return e.what();
    }
    return "<no failure>";
}

// Sorted, so a comparison does not depend on the order in which a store lists its aliases.
// Duplicates are kept on purpose: a name held under two kinds must show twice.
std::vector<std::string> names(const std::vector<AliasPtr>& aliases) {
    std::vector<std::string> out;
    for (const auto& a : aliases) out.push_back(*a->getName());
    std::sort(out.begin(), out.end());
    return out;
}

class StoreModel : public ::testing::Test {
protected:
    // Runs once for the suite, which spares a key generation per test. The private key is made
    // afresh and therefore does not match the public key in the certificate, so entries built from
    // the two suit stores that do not compare them.
    static void SetUpTestSuite() {
        certificate = platform::X509Certificate::fromDer(testenv::icpDer("person"));
        issuer = platform::X509Certificate::fromDer(testenv::icpDer("issuing"));
        key = platform::generateKeyPair(platform::KeyAlgorithm::EC, 256).privateKey;
    }
    // The members are static and would otherwise live until the program's static destruction.
    static void TearDownTestSuite() {
        certificate.reset();
        issuer.reset();
        key.reset();
    }
    // The chain starts with the holder's certificate and goes on to its issuer, so index 1 is the
    // issuer. The JCA test relies on that position after a round trip.
    static StoreEntryPtr keyEntry(const AliasPtr& a) {
        return std::make_shared<PrivateKeyEntry>(a, key, CertificateChain{certificate, issuer});
    }
    static StoreEntryPtr certEntry(const AliasPtr& a) { return std::make_shared<CertificateEntry>(a, certificate); }
    static StoreEntryPtr secretEntry(const AliasPtr& a) {
        return std::make_shared<SecretKeyEntry>(
            a, std::make_shared<platform::SecretKey>("AES", std::vector<std::uint8_t>(16, 7)));
    }

    // Static because the framework builds a new fixture object for each test, while these values
    // are set once by SetUpTestSuite.
    static inline CertificatePtr certificate;
    static inline CertificatePtr issuer;
    static inline PrivateKeyPtr key;
};

// A store that answers get() with fixed entries and counts what it is asked.
class RecordingStore : public Store {
public:
    // Keyed by name and kind together, so one name can hold a private key and a certificate side
    // by side. The match is exact, including letter case.
    std::map<std::pair<std::string, StoreEntryType>, StoreEntryPtr> held;
    // Mutable because get() is const and still has to count its calls.
    mutable int gets = 0;
    std::vector<StoreEntryPtr> added;
    int reads = 0;

    bool add(const StoreEntryPtr& entry) override {
        added.push_back(entry);
        return true;
    }
    std::vector<AliasPtr> aliases() const override { return {}; }
    StoreEntryPtr get(const AliasPtr& a, StoreEntryType type) const override {
        ++gets;
        auto it = held.find({*a->getName(), type});
        // Absence is a null pointer, not an exception. A hit returns the very pointer that was put
        // in, which lets a test check identity.
        return it == held.end() ? nullptr : it->second;
    }
    void read(std::istream*, std::optional<std::string_view>) override { ++reads; }
    bool remove(const AliasPtr&) override {
        // Reports a failure without stopping the test. The ImmutableStore test leans on this to
        // show that a refused removal goes no further than the wrapper.
        ADD_FAILURE() << "remove reached the wrapped store";
        return true;
    }
    std::shared_ptr<platform::KeyStore> toKeyStore() override { return nullptr; }
    void write(std::ostream*, std::optional<std::string_view>) const override {}
};

TEST_F(StoreModel, TypesAliasesAndEntries) {
    EXPECT_EQ(getType(KeyStoreType::WINDOWS_ROOT), "Windows-ROOT");
    EXPECT_EQ(getType(KeyStoreType::WINDOWS_MY), "Windows-MY");
    EXPECT_EQ(getType(KeyStoreType::JKS), "JKS");

    // A name of blanks and tabs counts as empty. A missing password, by contrast, is accepted just
    // below.
    EXPECT_EQ(assertionOf([] { PasswordAlias(" \t", "x"); }), "Objeto sem Conteudo");
    const PasswordAlias noPassword("a", std::nullopt);
    EXPECT_FALSE(noPassword.getPassword().has_value());
    EXPECT_EQ(noPassword.toString(), "a");

    const PrivateKeyEntry bare(alias("k"), key);
    EXPECT_FALSE(bare.getChain().has_value());
    EXPECT_EQ(bare.getType(), StoreEntryType::PRIVATE_KEY);
    EXPECT_EQ(bare.toString(), "EC private key");
    const CertificateEntry empty(alias("c"), nullptr);
    // rfind with position 0 tests for a prefix. What follows the @ is not fixed, so it is not
    // compared, and the entry must still print although its certificate is null.
    EXPECT_EQ(empty.toString().rfind("CertificateEntry@", 0), 0u) << empty.toString();
    // Secret material never shows in the text.
    EXPECT_EQ(secretEntry(alias("s"))->toString(), "AES secret key");
}

TEST_F(StoreModel, MapStoreKeepsOneValuePerNameAndKind) {
    MemoryStore store;
    EXPECT_TRUE(store.add(certEntry(alias("dual"))));
    EXPECT_TRUE(store.add(keyEntry(alias("dual", "senha"))));
    EXPECT_TRUE(store.add(secretEntry(alias("secret"))));
    // Three adds give three aliases: the second "dual" did not replace the first because the kinds
    // differ.
    EXPECT_EQ(names(store.aliases()), (std::vector<std::string>{"dual", "dual", "secret"}));

    // Found by name, each by its kind, carrying the caller's alias.
    const auto plain = alias("dual");
    // The cast gives null both for a missing entry and for one of another kind, so the assertion
    // after it covers both before the pointer is used.
    const auto found = std::dynamic_pointer_cast<const PrivateKeyEntry>(store.get(plain, StoreEntryType::PRIVATE_KEY));
    ASSERT_NE(found, nullptr);
    // Compares pointers, not names. The key was added under a PasswordAlias, and the entry that
    // comes back holds the alias used for the lookup instead.
    EXPECT_EQ(found->getAlias(), plain);
    EXPECT_EQ(found->getValue(), key);
    EXPECT_EQ(found->getChain()->size(), 2u);
    EXPECT_NE(store.get(plain, StoreEntryType::CERTIFICATE), nullptr);
    EXPECT_EQ(store.get(plain, StoreEntryType::PUBLIC_KEY), nullptr);
    EXPECT_EQ(store.get(alias("nobody"), StoreEntryType::CERTIFICATE), nullptr);

    // One removal by name takes both kinds of "dual" with it; otherwise the alias list below would
    // not be empty. Removing a name that was never held also answers true.
    EXPECT_TRUE(store.remove(plain));
    EXPECT_TRUE(store.remove(alias("secret")));
    EXPECT_TRUE(store.remove(alias("never-there")));
    EXPECT_TRUE(store.aliases().empty());

    EXPECT_EQ(assertionOf([&] { store.add(nullptr); }), "error.notNull");
    EXPECT_EQ(assertionOf([&] { store.add(std::make_shared<CertificateEntry>(nullptr, certificate)); }),
              "error.notNull");
    // A CertificateEntry can be built around a null certificate, as the entries test does. It is
    // add() that refuses it.
    EXPECT_EQ(assertionOf([&] { store.add(std::make_shared<CertificateEntry>(alias("c"), nullptr)); }),
              "error.notNull");
    EXPECT_EQ(assertionOf([&] { store.get(nullptr, StoreEntryType::CERTIFICATE); }), "error.notNull");
}

TEST_F(StoreModel, MemoryStoreHasNoStreamsAndImmutableStoreRefusesChanges) {
    MemoryStore memory;
    std::stringstream stream;
    // Tries a null stream and a real one, since the refusal must not depend on the argument.
    for (auto* in : {static_cast<std::istream*>(nullptr), static_cast<std::istream*>(&stream)}) {
        try {
            memory.read(in, "x");
            ADD_FAILURE() << "read accepted";
        } catch (const UnsupportedOperationError& e) {
            EXPECT_FALSE(e.hasMessage());
        }
    }
    EXPECT_THROW(memory.write(nullptr, std::nullopt), UnsupportedOperationError);

    EXPECT_EQ(assertionOf([] { ImmutableStore(nullptr); }), "error.notNull");
    auto wrapped = std::make_shared<RecordingStore>();
    const auto entry = certEntry(alias("c"));
    wrapped->held[{"c", StoreEntryType::CERTIFICATE}] = entry;
    ImmutableStore view(wrapped);
    // The wrapper passes the lookup on and returns the same entry object, not a rebuilt one.
    EXPECT_EQ(view.get(alias("c"), StoreEntryType::CERTIFICATE), entry);
    EXPECT_THROW(view.add(entry), UnsupportedOperationError);
    EXPECT_THROW(view.remove(alias("c")), UnsupportedOperationError);
    EXPECT_TRUE(wrapped->added.empty());
    // Unlike add and remove, read is let through to the wrapped store, which counts it.
    view.read(nullptr, std::nullopt);
    EXPECT_EQ(wrapped->reads, 1);
}

// "both" is held as a private key and as a certificate, and the private key wins. An alias found
// under no kind is skipped without an error.
TEST_F(StoreModel, CopyTakesTheFirstKindFoundPerAlias) {
    auto from = std::make_shared<RecordingStore>();
    auto to = std::make_shared<RecordingStore>();
    const auto both = alias("both");
    from->held[{"both", StoreEntryType::PRIVATE_KEY}] = keyEntry(both);
    from->held[{"both", StoreEntryType::CERTIFICATE}] = certEntry(both);
    from->held[{"secret", StoreEntryType::SECRET_KEY}] = secretEntry(alias("secret"));

    const std::vector<AliasPtr> none;
    EXPECT_EQ(assertionOf([&] { StoreUtils::copy(from, to, none); }), "Objeto sem Conteudo");
    // Still zero, so the empty alias list was refused before the source was asked for anything.
    EXPECT_EQ(from->gets, 0);
    EXPECT_EQ(assertionOf([&] { StoreUtils::copy(nullptr, to, std::vector{both}); }), "error.notNull");
    EXPECT_EQ(assertionOf([&] { StoreUtils::copy(from, nullptr, std::vector{both}); }), "error.notNull");

    StoreUtils::copy(from, to, std::vector{both, alias("missing"), alias("secret")});
    // Three aliases go in and two entries come out: one for "both", none for "missing", one for
    // "secret". Copying both kinds of "both" would make it three.
    ASSERT_EQ(to->added.size(), 2u);
    EXPECT_EQ(to->added[0]->getType(), StoreEntryType::PRIVATE_KEY);
    EXPECT_EQ(to->added[1]->getType(), StoreEntryType::SECRET_KEY);
}

TEST_F(StoreModel, JcaStoreKeepsEachKeyUnderItsAliasPassword) {
    for (const auto type : {KeyStoreType::JKS, KeyStoreType::PKCS12}) {
        SCOPED_TRACE(std::string(getType(type)));
        JCAStore store(type);
        // "chave" guards this key alone; the whole file is written further down under a different
        // password. The two must be told apart when reading back.
        store.add(keyEntry(alias("guarded", "chave")));
        store.add(keyEntry(alias("open")));
        store.add(certEntry(alias("trusted")));
        std::stringstream file;
        store.write(&file, " loja ");

        JCAStore again(type);
        // The stream still stands at its start for reading, because the write moved only the write
        // position.
        again.read(&file, " loja ");
        EXPECT_EQ(names(again.aliases()), (std::vector<std::string>{"guarded", "open", "trusted"}));
        // The key password is the alias's; a plain alias is the empty one.
        EXPECT_THROW(again.get(alias("guarded"), StoreEntryType::PRIVATE_KEY), StoreException);
        // The upper-case name finds the entry added in lower case, so lookup in these two formats
        // ignores letter case. MemoryStore is not tested for that.
        const auto withPassword = alias("GUARDED", "chave");
        const auto found =
            std::dynamic_pointer_cast<const PrivateKeyEntry>(again.get(withPassword, StoreEntryType::PRIVATE_KEY));
        ASSERT_NE(found, nullptr);
        EXPECT_EQ(found->getAlias(), withPassword);
        // Compares certificate contents, not pointers, because this one was parsed again from the
        // stream.
        EXPECT_EQ(*found->getChain()->at(1), *issuer);
        EXPECT_NE(again.get(alias("open"), StoreEntryType::PRIVATE_KEY), nullptr);
        EXPECT_NE(again.get(alias("open", "   "), StoreEntryType::PRIVATE_KEY), nullptr);  // blank: none
        // A certificate entry asked for as a private key gives null, the same as an unknown name.
        // Asking for a public key is different and throws, as shown below.
        EXPECT_EQ(again.get(alias("trusted"), StoreEntryType::PRIVATE_KEY), nullptr);
        EXPECT_EQ(again.get(alias("nobody"), StoreEntryType::PRIVATE_KEY), nullptr);
        EXPECT_NE(again.get(alias("trusted"), StoreEntryType::CERTIFICATE), nullptr);
        EXPECT_THROW(again.get(alias("open"), StoreEntryType::PUBLIC_KEY), std::bad_cast);

        // The store password is passed with its spaces.
        file.clear();
        // Rewinds so the same bytes can be read a second time. The state flags are cleared first
        // because a stream left in a failed state would refuse to read.
        file.seekg(0);
        JCAStore trimmed(type);
        EXPECT_THROW(trimmed.read(&file, "loja"), StoreException);
        // One altered byte.
        std::string altered = file.str();
        // Flips the lowest bit of the middle byte; in a store of 2000 bytes that is index 1000.
        // The length stays the same, and the password is the right one, so the altered content is
        // what makes the load fail.
        altered[altered.size() / 2] ^= 0x01;
        std::istringstream alteredFile(altered);
        JCAStore tampered(type);
        EXPECT_THROW(tampered.read(&alteredFile, " loja "), StoreException);

        EXPECT_TRUE(again.remove(alias("Open")));
        EXPECT_EQ(again.get(alias("open"), StoreEntryType::PRIVATE_KEY), nullptr);
        // Holds for both formats in the loop, though a MemoryStore takes the same kind of entry.
        EXPECT_THROW(again.add(secretEntry(alias("s"))), StoreException);
        // A private key needs its chain here. The failure is invalid_argument rather than
        // StoreException, so callers that catch only the latter will not see it.
        EXPECT_THROW(again.add(std::make_shared<PrivateKeyEntry>(alias("nochain"), key)), std::invalid_argument);
    }
}

TEST_F(StoreModel, JcaStoreBlankStorePasswordIsNone) {
    JCAStore store(KeyStoreType::JKS);
    store.add(certEntry(alias("trusted")));
    std::stringstream file;
    store.write(&file, std::nullopt);
    // A store written without a password must open with none and with a blank one. Blank means
    // none, but a password with other characters keeps its surrounding spaces.
    for (const std::optional<std::string_view> password : {std::optional<std::string_view>(), std::optional<std::string_view>("  \t")}) {
        file.clear();
        file.seekg(0);
        JCAStore again(KeyStoreType::JKS);
        again.read(&file, password);
        EXPECT_EQ(again.aliases().size(), 1u);
    }
}

TEST_F(StoreModel, JcaStoreFailuresAreStoreExceptions) {
    // The type is refused in the constructor, so a JCAStore of these kinds never exists. The
    // messages are compared whole.
    const std::pair<KeyStoreType, const char*> refused[] = {
        {KeyStoreType::WINDOWS_ROOT, "Windows-ROOT not available on this platform"},
        {KeyStoreType::JCEKS, "JCEKS not supported"},
    };
    for (const auto& [type, message] : refused) {
        try {
            JCAStore store(type);
            ADD_FAILURE() << message;
        } catch (const StoreException& e) {
            EXPECT_STREQ(e.what(), message);
        }
    }

    JCAStore store(KeyStoreType::PKCS12);
    std::istringstream garbage("no key store here");
    EXPECT_THROW(store.read(&garbage, "x"), StoreException);
    EXPECT_EQ(assertionOf([] { JCAStore(std::shared_ptr<platform::KeyStore>()); }), "error.notNull");
    // A null target is a caller's mistake and is reported apart from StoreException.
    EXPECT_THROW(store.write(nullptr, "x"), std::invalid_argument);
    // A stream that cannot take the store is the platform's I/O failure, unwrapped.
    for (const auto failure : testenv::kSinkFailures) {
        testenv::FailingSink sink(failure);
        EXPECT_THROW(store.write(&sink.out, "x"), platform::IoError) << testenv::nameOf(failure);
    }
    // On Linux this device opens normally and fails writes as if the disk were full, so the error
    // arises during write() and not at opening.
    std::ofstream full("/dev/full", std::ios::binary);
    EXPECT_THROW(store.write(&full, "x"), platform::IoError);

    // A platform store never loaded refuses until read() loads it.
    JCAStore unloaded(std::shared_ptr<platform::KeyStore>(platform::keystore::openKeyStore("JKS")));
    EXPECT_THROW(unloaded.aliases(), StoreException);
    // Reading from a null stream is allowed here and sets up an empty store, after which the
    // aliases can be listed.
    unloaded.read(nullptr, std::nullopt);
    EXPECT_TRUE(unloaded.aliases().empty());
}

TEST_F(StoreModel, MapStoreExportsAJksStore) {
    MemoryStore empty;
    const auto none = empty.toKeyStore();
    EXPECT_EQ(none->type(), "JKS");
    EXPECT_EQ(none->size(), 0u);

    MemoryStore store;
    // The alias password does not travel into the export: further down the key opens with an empty
    // secret.
    store.add(keyEntry(alias("signer", "not kept")));
    store.add(certEntry(alias("root")));
    const auto exported = store.toKeyStore();
    EXPECT_TRUE(exported->isCertificateEntry("root"));
    ASSERT_TRUE(exported->isKeyEntry("signer"));
    const platform::Secret blank;
    EXPECT_NE(exported->getKey("signer", &blank), nullptr);
    EXPECT_EQ(exported->getCertificateChain("signer").size(), 2u);

    // One secret key makes the whole export fail; it is not left out silently. The two entries
    // exported before are still held.
    store.add(secretEntry(alias("secret")));
    EXPECT_THROW(store.toKeyStore(), StoreException);
}

}  // namespace
