/*
 * Signature parameters bring together the key aliases, the store holding the keys, the provider
 * name and descriptive texts. They are built either from an alias and a store, or from a key
 * holder, which is first turned into a memory store with a single entry. The tests cover the
 * defaults, the provider fallback and how the holder's key and chain survive that conversion.
 */
#include "digitalsignatures/sign/PKCS7SignatureParameters.hpp"

#include <gtest/gtest.h>

#include "digitalsignatures/store/MemoryStore.hpp"
#include "platform/keys/KeyPair.hpp"
#include "support/IcpPki.hpp"

using digitalsignatures::Alias;
using digitalsignatures::cert::PrivateKeyHolder;
using digitalsignatures::sign::PKCS7SignatureParameters;
using digitalsignatures::store::MemoryStore;
using digitalsignatures::store::PrivateKeyEntry;
using digitalsignatures::store::StoreEntryType;

namespace {

// Makes a new EC key on every call and pairs it with two fixed certificates, end entity first and
// issuer second. The key does not belong to the certificate, which is enough here because nothing
// is signed or verified.
PrivateKeyHolder holder(std::string alias) {
    auto key = platform::generateKeyPair(platform::KeyAlgorithm::EC, 256).privateKey;
    return PrivateKeyHolder(key, {platform::X509Certificate::fromDer(testenv::icpDer("person")),
                                  platform::X509Certificate::fromDer(testenv::icpDer("issuing"))},
                            std::move(alias));
}

}  // namespace

TEST(PKCS7SignatureParameters, ProviderNameIsBcUnlessAnotherIsSet) {
    PKCS7SignatureParameters parameters(std::make_shared<Alias>("a"), std::make_shared<MemoryStore>());
    EXPECT_EQ(parameters.getProviderName(), "BC");
    // Setting an empty name brings the default back, so "BC" cannot be replaced by an empty
    // string.
    parameters.setProviderName("");
    EXPECT_EQ(parameters.getProviderName(), "BC");
    parameters.setProviderName("SunPKCS11-token");
    EXPECT_EQ(parameters.getProviderName(), "SunPKCS11-token");
    // Only a truly empty name falls back; spaces count as a name and are returned unchanged.
    parameters.setProviderName("  ");
    EXPECT_EQ(parameters.getProviderName(), "  ");
    ASSERT_EQ(parameters.getAliases().size(), 1u);
    EXPECT_EQ(parameters.getAliases()[0]->getName(), "a");
}

TEST(PKCS7SignatureParameters, AHolderBecomesAOneKeyMemoryStore) {
    // Kept in a variable because a second call would generate a different key and the comparisons
    // below would fail.
    const auto key1 = holder("key1");
    // The constructor writes a line to standard output, so capturing has to begin before the
    // object is built.
    testing::internal::CaptureStdout();
    const PKCS7SignatureParameters parameters(key1);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "Added alias 'key1' to keystore\n");
    ASSERT_EQ(parameters.getAliases().size(), 1u);
    EXPECT_EQ(parameters.getAliases()[0]->getName(), "key1");
    // The store hands out entries by their base type; the cast yields null for any other kind of
    // entry, which the assertion below catches before it is dereferenced.
    const auto entry = std::dynamic_pointer_cast<const PrivateKeyEntry>(
        parameters.getStore()->get(parameters.getAliases()[0], StoreEntryType::PRIVATE_KEY));
    ASSERT_TRUE(entry);
    EXPECT_EQ(entry->getValue(), key1.getPrivateKey());
    ASSERT_TRUE(entry->getChain());
    ASSERT_EQ(entry->getChain()->size(), 2u);
    // Comparing the second certificate's encoding shows that the chain keeps its order, with the
    // issuer still behind the end entity.
    EXPECT_EQ((*entry->getChain())[1]->getEncoded(), key1.getChain()[1]->getEncoded());

    // A blank alias is taken over as it is, without the Alias check.
    testing::internal::CaptureStdout();
    const PKCS7SignatureParameters blank(holder(""));
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "Added alias '' to keystore\n");
    // The empty alias is both the store key and the listed name, so it remains usable for looking
    // up the entry.
    EXPECT_EQ(blank.getAliases()[0]->getName(), "");
}

// Passing name, reason, location and contact fills only those texts; both timestamp flags stay
// false, and the algorithm and timestamp client stay unset until given separately.
TEST(PKCS7SignatureParameters, DescribedConstructorsLeaveTheFlags) {
    const PKCS7SignatureParameters parameters(std::make_shared<Alias>("a"), std::make_shared<MemoryStore>(), "n", "r",
                                              "l", "c", nullptr);
    EXPECT_FALSE(parameters.isUseTimestamp());
    EXPECT_FALSE(parameters.isUseTimestampForADRB());
    EXPECT_FALSE(parameters.getCryptAlg());
    EXPECT_FALSE(parameters.getTimeStampClient());
    EXPECT_EQ(parameters.getName(), "n");
    EXPECT_EQ(parameters.getReason(), "r");
    EXPECT_EQ(parameters.getLocation(), "l");
    EXPECT_EQ(parameters.getContactInfo(), "c");
}
