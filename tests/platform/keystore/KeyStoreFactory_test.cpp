#include "platform/keystore/KeyStoreFactory.hpp"

#include <gtest/gtest.h>

#include "platform/Exception.hpp"
#include "platform/keystore/KeyStoreError.hpp"

namespace {

using platform::keystore::openKeyStore;

TEST(KeyStoreFactory, OpensEachTypeItKnowsInAnyLetterCase) {
    EXPECT_EQ(openKeyStore("Windows-MY")->type(), "Windows-MY");
    EXPECT_EQ(openKeyStore("windows-my")->type(), "Windows-MY");
    platform::keystore::StoreSettings token;
    token.pkcs11Config = "library = /nowhere/module.so\n";
    EXPECT_EQ(openKeyStore("pkcs11", token)->type(), "PKCS11");
}

TEST(KeyStoreFactory, RefusesWhatThisPlatformLacks) {
    const std::pair<const char*, const char*> cases[] = {
        {"Windows-ROOT", "Windows-ROOT not available on this platform"},
        {"KeychainStore", "KeychainStore not available on this platform"},
        {"JCEKS", "JCEKS not supported"},
        {"BKS", "BKS not found"},
        {"PKCS11", "Missing keyword: library"},  // a token store needs its configuration
    };
    for (const auto& [type, message] : cases) {
        try {
            openKeyStore(type);
            ADD_FAILURE() << type;
        } catch (const platform::KeyStoreError& e) {
            EXPECT_STREQ(e.what(), message);
        }
    }
}

}  // namespace
