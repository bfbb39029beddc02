/*
 * Makes two self-signed certificates with the openssl command, puts both in an in-memory store and
 * checks that Utils finds one of them by its SHA-1 thumbprint. The public-key text it returns, and
 * the SHA-256 of that text, must equal what openssl prints. A thumbprint without a match and a
 * store that was not loaded give an empty text, or its digest, rather than an exception. The
 * openssl command must be present where the test runs.
 */
#include <gtest/gtest.h>

#include <algorithm>

#include "digitalsignatures/extension/Utils.hpp"
#include "platform/SystemProperties.hpp"
#include "platform/X509Certificate.hpp"
#include "platform/keystore/memory/MemoryKeyStore.hpp"
#include "support/TestEnv.hpp"

using digitalsignatures::extension::Utils;

namespace {

// Turns AB:CD with its line end into abcd, the form in which Utils writes a thumbprint.
std::string lowerHexOnly(std::string text) {
    std::string out;
    for (char c : text)
        if (std::isxdigit(static_cast<unsigned char>(c))) out += static_cast<char>(std::tolower(c));
    return out;
}

}  // namespace

// openssl is the reference for the thumbprint and the public-key PEM text.
TEST(UtilsPublicKey, MatchesOpenSslForTheCertificateWithTheThumbprint) {
    testenv::TempDir dir;
    platform::SystemProperties::set("talvor-dir", dir.path().string());
    Utils::setUp();
    const std::string d = dir.path().string();
    for (const char* name : {"a", "b"}) {
        auto made = testenv::run("openssl req -x509 -newkey ec -pkeyopt ec_paramgen_curve:P-256 -nodes -keyout " + d +
                                 "/" + name + ".key -subj /CN=" + name + " -days 2 -out " + d + "/" + name + ".pem");
        ASSERT_EQ(made.status, 0) << made.output;
    }
    auto fingerprint = testenv::run("openssl x509 -in " + d + "/b.pem -noout -fingerprint -sha1");
    // Written to a file first, so the text compared and the bytes hashed are the same.
    auto pubkey = testenv::run("openssl x509 -in " + d + "/b.pem -noout -pubkey > " + d + "/b.pub && cat " + d + "/b.pub");
    auto digest = testenv::run("openssl dgst -sha256 -r " + d + "/b.pub");
    ASSERT_EQ(fingerprint.status | pubkey.status | digest.status, 0);
    const std::string thumbprint = lowerHexOnly(fingerprint.output.substr(fingerprint.output.find('=') + 1));

    platform::keystore::memory::MemoryKeyStore store;
    // The certificate that must not be picked.
    store.setEntry("a", platform::X509Certificate::fromPem(testenv::readFile(dir / "a.pem")));
    auto b = platform::X509Certificate::fromPem(testenv::readFile(dir / "b.pem"));
    store.setEntry("b", b);
    // Without this call getPublicKey would find the store uninitialized, as it does for the one
    // below.
    store.load(nullptr);

    EXPECT_EQ(Utils::getThumbPrint(*b), thumbprint);
    EXPECT_EQ(Utils::getPublicKey(store, thumbprint, false), pubkey.output);
    // With -r the digest comes first: 32 bytes as 64 hex digits, then the file name.
    EXPECT_EQ(Utils::getPublicKey(store, thumbprint, true), digest.output.substr(0, 64));
    EXPECT_EQ(Utils::getPublicKey(store, "00", false), "");
    // Hashed with no match: the digest of the empty text.
    EXPECT_EQ(Utils::getPublicKey(store, "00", true),
              "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855");

    platform::keystore::memory::MemoryKeyStore unloaded;
    EXPECT_EQ(Utils::getPublicKey(unloaded, thumbprint, false), "");
    EXPECT_NE(testenv::readFile(dir / "hostlog.txt").find("ERROR ==> Method (getPublicKey)Uninitialized keystore"),
              std::string::npos);
    platform::SystemProperties::remove("talvor-dir");
}
