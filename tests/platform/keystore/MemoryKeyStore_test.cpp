/*
 * Sets and removes entries in the in-memory store, then loads it and reads them back. Changes are
 * accepted before load(), while the reads tried there throw KeyStoreError.
 */
#include "platform/keystore/memory/MemoryKeyStore.hpp"

#include <gtest/gtest.h>

#include "platform/keystore/KeyStoreError.hpp"

using platform::keystore::memory::MemoryKeyStore;

namespace {

// Serves only to be compared by pointer; no test here signs with it.
class FakeKey : public platform::PrivateKey {
public:
    std::string algorithm() const override { return "RSA"; }
    std::vector<std::uint8_t> sign(platform::SignatureScheme, std::span<const std::uint8_t>) const override { return {}; }
};

}  // namespace

TEST(MemoryKeyStore, RefusesUseBeforeLoad) {
    MemoryKeyStore store;
    store.setEntry("a", nullptr);
    EXPECT_EQ(store.type(), "Memory");
    EXPECT_THROW(store.size(), platform::KeyStoreError);
    EXPECT_THROW(store.aliases(), platform::KeyStoreError);
    EXPECT_THROW(store.isKeyEntry("a"), platform::KeyStoreError);
    EXPECT_THROW(store.getKey("a", nullptr), platform::KeyStoreError);
}

TEST(MemoryKeyStore, KeepsFirstInsertionOrderAndReplacesInPlace) {
    MemoryKeyStore store;
    auto key = std::make_shared<FakeKey>();
    store.setEntry("zeta", nullptr);
    store.setEntry("alpha", nullptr, key);
    store.setEntry("mid", nullptr);
    // Setting "zeta" again gives it a key but keeps its first place, so the list is zeta, alpha
    // and not alpha, zeta.
    store.setEntry("zeta", nullptr, key);
    store.removeEntry("mid");
    store.load(nullptr);
    EXPECT_EQ(store.aliases(), (std::vector<std::string>{"zeta", "alpha"}));
    EXPECT_EQ(store.size(), 2u);
    EXPECT_TRUE(store.isKeyEntry("zeta"));
    EXPECT_EQ(store.getKey("alpha", nullptr), key);
    // Once loaded, an unknown alias yields false or null, not an exception.
    EXPECT_FALSE(store.isKeyEntry("missing"));
    EXPECT_EQ(store.getKey("missing", nullptr), nullptr);
    EXPECT_EQ(store.getCertificate("missing"), nullptr);
}
