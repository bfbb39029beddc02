/*
 * Turns a store type name and optional settings into a key store, or into a KeyStoreError whose
 * exact message is checked. Both tests depend on the provider list that the whole process shares:
 * the first fills it and empties it again, and the second expects to find it empty.
 */
#include "platform/keystore/KeyStoreFactory.hpp"

#include <gtest/gtest.h>

#include "platform/Exception.hpp"
#include "platform/Providers.hpp"
#include "platform/keystore/KeyStoreError.hpp"
#include "platform/keystore/pkcs11/Pkcs11KeyStore.hpp"

namespace {

using platform::keystore::openKeyStore;

TEST(KeyStoreFactory, OpensEachTypeItKnowsInAnyLetterCase) {
    EXPECT_EQ(openKeyStore("Windows-MY")->type(), "Windows-MY");
    EXPECT_EQ(openKeyStore("windows-my")->type(), "Windows-MY");
    platform::keystore::StoreSettings token;
    // No load() is called, so opening has to succeed without a module at this path.
    token.pkcs11Config = "library = /nowhere/module.so\n";
    EXPECT_EQ(openKeyStore("pkcs11", token)->type(), "PKCS11");
    EXPECT_EQ(openKeyStore("PKCS12")->type(), "PKCS12");
    EXPECT_EQ(openKeyStore("jks")->type(), "JKS");

    // Without a configuration, the first token provider's.
    platform::Providers::add({"token-a", "library = /nowhere/a.so\n"});
    platform::Providers::add({"token-b", "library = /nowhere/b.so\n"});
    // A name already in the list is refused and its first entry stays: the store opened next
    // reports /nowhere/a.so.
    EXPECT_FALSE(platform::Providers::add({"token-a", "library = /elsewhere.so\n"}));
    auto store = openKeyStore("PKCS11");
    EXPECT_EQ(dynamic_cast<platform::Pkcs11KeyStore&>(*store).config().library, "/nowhere/a.so");
    platform::Providers::remove("token-a");
    platform::Providers::remove("token-b");
    EXPECT_FALSE(platform::Providers::firstPkcs11());
}

TEST(KeyStoreFactory, RefusesWhatThisPlatformLacks) {
    const std::pair<const char*, const char*> cases[] = {
        {"Windows-ROOT", "Windows-ROOT not available on this platform"},
        {"KeychainStore", "KeychainStore not available on this platform"},
        {"JCEKS", "JCEKS not supported"},
        {"BKS", "BKS not found"},
        {"PKCS11", "PKCS11 not found"},  // no configuration and no token provider
    };
    for (const auto& [type, message] : cases) {
        try {
            openKeyStore(type);
            // Reached only when openKeyStore() returns. An exception of a type not caught below
            // ends the test, leaving later cases unchecked.
            ADD_FAILURE() << type;
        } catch (const platform::KeyStoreError& e) {
            EXPECT_STREQ(e.what(), message);
        }
    }
}

}  // namespace
