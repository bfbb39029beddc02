// Which providers a process loads, and when (each test is a process of its
// own under ctest, so none sees another's providers).
#include "platform/OpenSsl.hpp"

#include <gtest/gtest.h>

#include <openssl/err.h>
#include <openssl/evp.h>
#include <openssl/provider.h>

namespace ossl = platform::ossl;

namespace {

bool fetches(const char* cipher) {
    EVP_CIPHER* c = EVP_CIPHER_fetch(nullptr, cipher, nullptr);
    EVP_CIPHER_free(c);
    return c != nullptr;
}

}  // namespace

TEST(Providers, TheLegacyOneComesOnlyWhenALegacyAlgorithmIsAskedFor) {
    ossl::ensureProviders();
    EXPECT_TRUE(fetches("AES-256-CBC"));
    EXPECT_TRUE(fetches("DES-EDE3-CBC"));
    EXPECT_FALSE(OSSL_PROVIDER_available(nullptr, "legacy"));

    // Another failure is no call for it.
    ERR_raise(ERR_LIB_EVP, EVP_R_BAD_DECRYPT);
    EXPECT_FALSE(ossl::loadLegacyForUnsupported());
    EXPECT_FALSE(OSSL_PROVIDER_available(nullptr, "legacy"));
    ERR_clear_error();

    ASSERT_FALSE(fetches("RC2-CBC"));
    EXPECT_TRUE(ossl::loadLegacyForUnsupported());
    EXPECT_EQ(ERR_peek_error(), 0u);
    EXPECT_TRUE(fetches("RC2-CBC"));
    EXPECT_TRUE(OSSL_PROVIDER_available(nullptr, "legacy"));

    // Loaded once: a later unsupported algorithm is truly unsupported.
    ASSERT_FALSE(fetches("NO-SUCH-CIPHER"));
    EXPECT_FALSE(ossl::loadLegacyForUnsupported());
    ERR_clear_error();
}

TEST(Providers, EnsuringTheLegacyOneMakesItsCiphersAvailable) {
    ossl::ensureLegacyProvider();
    ossl::ensureLegacyProvider();
    for (const char* cipher : {"DES-ECB", "BF-ECB", "RC4", "AES-128-ECB"}) EXPECT_TRUE(fetches(cipher)) << cipher;
}
