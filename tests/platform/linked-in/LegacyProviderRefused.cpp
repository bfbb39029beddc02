// A program with libcrypto linked into it, as the host is outside the
// sanitizer builds: asked for a legacy algorithm, it refuses with a clear
// error instead of loading the provider module and, through it, the
// system's shared libcrypto as a second copy.
#include <gtest/gtest.h>

#include <fstream>
#include <string>

#include <openssl/err.h>
#include <openssl/evp.h>

#include "platform/Exception.hpp"
#include "platform/OpenSsl.hpp"

namespace ossl = platform::ossl;

namespace {

// Mapped files whose name holds `what`.
int mapped(const std::string& what) {
    std::ifstream maps("/proc/self/maps");
    int n = 0;
    for (std::string line; std::getline(maps, line);)
        if (line.find(what) != std::string::npos) ++n;
    return n;
}

const std::string REFUSAL =
    "The legacy algorithms (DES, RC2, RC4, Blowfish) are not available in this program: it is built with its own "
    "libcrypto, and OpenSSL's legacy provider would load a second one";

}  // namespace

TEST(LinkedInLibcrypto, RefusesTheLegacyProvider) {
    ASSERT_EQ(mapped("libcrypto.so"), 0) << "libcrypto is not linked in";
    ossl::ensureProviders();
    EVP_CIPHER* aes = EVP_CIPHER_fetch(nullptr, "AES-128-CBC", nullptr);
    EXPECT_NE(aes, nullptr);
    EVP_CIPHER_free(aes);

    try {
        ossl::ensureLegacyProvider();
        FAIL() << "loaded";
    } catch (const platform::Exception& e) {
        EXPECT_EQ(std::string(e.what()), REFUSAL);
    }
    // The same where a file meets an algorithm that only the legacy provider has.
    ASSERT_EQ(EVP_CIPHER_fetch(nullptr, "RC2-CBC", nullptr), nullptr);
    try {
        (void)ossl::loadLegacyForUnsupported();
        FAIL() << "loaded";
    } catch (const platform::Exception& e) {
        EXPECT_EQ(std::string(e.what()), REFUSAL);
    }
    EXPECT_EQ(mapped("libcrypto.so"), 0);
    EXPECT_EQ(mapped("ossl-modules"), 0);
}
