/*
 * Checks what the host hands to a private key for signing and what it makes of the answer.
 * signHash() chooses the algorithm and the bytes from four things: whether the input is a hash or
 * content, whether the key comes from a token or the store, the system name and cryptAlg.
 * RecordingKey keeps what it was given, so the tests compare exact bytes without real RSA. The
 * last test goes through process() instead, with a Host whose lookup is replaced and counted, to
 * show when a key is kept in the cache.
 */
#include <gtest/gtest.h>

#include <openssl/evp.h>

#include "digitalsignatures/extension/CacheManager.hpp"
#include "digitalsignatures/extension/TalvorHostExtension.hpp"
#include "digitalsignatures/extension/pkcs11/PKCS11PrivateKeyAndProvider.hpp"
#include "digitalsignatures/extension/Utils.hpp"
#include "platform/Exception.hpp"
#include "platform/SystemProperties.hpp"
#include "platform/codec/Base64.hpp"
#include "platform/codec/Hex.hpp"
#include "platform/keystore/memory/MemoryKeyStore.hpp"
#include "support/HostLog.hpp"
#include "support/TestEnv.hpp"

using namespace digitalsignatures::extension;
using Bytes = std::vector<std::uint8_t>;

namespace {

// Records what it is asked to sign and answers with fixed bytes.
class RecordingKey : public platform::PrivateKey {
public:
    // The default answer is chosen for its Base64 form, "+/+/AQ==": it has both characters that
    // differ in the URL alphabet and also padding, so "-_-_AQ" proves both conversions.
    explicit RecordingKey(Bytes answer = {0xFB, 0xFF, 0xBF, 0x01}, bool fail = false)
        : answer_(std::move(answer)), fail_(fail) {}
    std::string algorithm() const override { return "RSA"; }
    Bytes sign(platform::SignatureScheme scheme, std::span<const std::uint8_t> data) const override {
        // Recorded before the possible throw, so empty data later means the key was never asked.
        lastAlgorithm = platform::algorithmName(scheme);
        lastData.assign(data.begin(), data.end());
        if (fail_) throw platform::Exception("the token was removed");
        return answer_;
    }
    mutable std::string lastAlgorithm;
    mutable Bytes lastData;

private:
    Bytes answer_;
    bool fail_;
};

// Holds the cache in a base class so that it exists before TalvorHostExtension, whose constructor
// takes it. A plain member of Host would be built only after all the bases.
struct OwnCaches {
    CacheManager ownCaches;
};

// Bases are built in the order written here, so OwnCaches has to stay first.
class Host : private OwnCaches, public TalvorHostExtension {
public:
    explicit Host(std::string os = "Linux")
        : TalvorHostExtension({ownCaches, {}}, std::move(os), [](std::string_view) {
              return std::make_unique<platform::keystore::memory::MemoryKeyStore>();
          }) {}
    // Every lookup finds `key` (a token key when `token`).
    std::shared_ptr<const pkcs11::CertificatePrivateKey> getPrivateKey(const std::string&, bool,
                                                                       ReasonHolder&) override {
        // Tells whether process() came here for a key or used one from the cache.
        ++lookups;
        // Wraps the current `key` on each call, so a replaced key takes effect at the next lookup,
        // but not in an entry that is already cached.
        return std::make_shared<pkcs11::CertificatePrivateKey>(key);
    }
    std::shared_ptr<RecordingKey> key = std::make_shared<RecordingKey>();
    int lookups = 0;
};

// The request's text as the dispatcher parses it.
platform::SignatureScheme alg(const std::string& cryptAlg) { return TalvorHostExtension::parseCryptAlg(cryptAlg); }

std::string hexOf(const Bytes& b) { return platform::hex::encode(b); }

// The buffer has room for the longest digest and is cut to the 32 or 64 bytes written. Hashing
// here on its own keeps the expected values independent of the host's code.
Bytes sha(bool sha512, std::string_view text) {
    Bytes out(EVP_MAX_MD_SIZE);
    unsigned int n = 0;
    EVP_Digest(text.data(), text.size(), out.data(), &n, sha512 ? EVP_sha512() : EVP_sha256(), nullptr);
    out.resize(n);
    return out;
}

// The DER bytes that stand before the digest in a DigestInfo, 19 in all. The second byte counts
// what follows: 0x31 is 49, made of 15 for the algorithm, 2 for the octet string header and 32 for
// the digest. For SHA-512 it is 0x51, or 81, with 64 in place of 32.
const std::string SHA256_PREFIX = "3031300d060960864801650304020105000420";
const std::string SHA512_PREFIX = "3051300d060960864801650304020305000440";

class Signing : public ::testing::Test {
protected:
    testenv::HostLog runtime;
};

}  // namespace

TEST_F(Signing, EachModeAndKeyKindSignsWhatItShould) {
    const std::string content = "conteudo a assinar";
    const std::string contentB64 = platform::base64::encode(content, platform::base64::Layout::Standard);
    const Bytes hash32(32, 0xAB), hash64(64, 0xCD);
    const std::string hash32B64 = platform::base64::encode(hash32, platform::base64::Layout::Standard);
    const std::string hash64B64 = platform::base64::encode(hash64, platform::base64::Layout::Standard);
    const std::string contentHex = hexOf(Bytes(content.begin(), content.end()));

    struct Case {
        // The first four fields are the input; `algorithm` and `signedHex` are what the key must
        // have been given.
        bool onlyEncrypt, token;
        std::string contentB64, cryptAlg, algorithm, signedHex, line;
    };
    // For a hash on a token, identifier and lengths have separate sources. cryptAlg sets the
    // identifier's last byte, 01 or 03, and the hash's size sets the two length bytes. So 32 bytes
    // with SHA512WithRSA give identifier 03 with lengths 0x31 and 0x20.
    const Case cases[] = {
        // Hash from the personal store: always declared SHA-512.
        {true, false, hash64B64, "SHA512WithRSA", "NONEwithRSA", SHA512_PREFIX + hexOf(hash64),
         "Assinando HASH de forma NATIVA no windows - PADES"},
        // Hash on a token: the identifier follows cryptAlg, whatever the length.
        {true, true, hash32B64, "SHA256WithRSA", "NONEwithRSA", SHA256_PREFIX + hexOf(hash32),
         "Using PKCS#11 provider - PADES"},
        {true, true, hash32B64, "SHA512WithRSA", "NONEwithRSA", "3031300d060960864801650304020305000420" + hexOf(hash32),
         "Using PKCS#11 provider - PADES"},
        {true, true, hash64B64, "SHA256WithRSA", "NONEwithRSA", "3051300d060960864801650304020105000440" + hexOf(hash64),
         "Using PKCS#11 provider - PADES"},
        // Content from the store: the engine hashes.
        {false, false, contentB64, "SHA256WithRSA", "SHA256withRSA", contentHex,
         "Assinando HASH de forma NATIVA no windows - CADES"},
        {false, false, contentB64, "SHA512WithRSA", "SHA512withRSA", contentHex,
         "Assinando HASH de forma NATIVA no windows - CADES"},
        // Content on a token: hashed here, DigestInfo signed raw.
        {false, true, contentB64, "SHA256WithRSA", "NONEwithRSA", SHA256_PREFIX + hexOf(sha(false, content)),
         "Using PKCS#11 provider - CADES"},
        {false, true, contentB64, "SHA512WithRSA", "NONEwithRSA", SHA512_PREFIX + hexOf(sha(true, content)),
         "Using PKCS#11 provider - CADES"},
    };
    for (const auto& c : cases) {
        Host host;
        auto key = std::make_shared<RecordingKey>();
        // signHash() gets no token flag; the entry's own class has to tell it, so the pointer's
        // static type is the base for both kinds.
        std::shared_ptr<pkcs11::CertificatePrivateKey> entry =
            c.token ? std::make_shared<pkcs11::PKCS11PrivateKeyAndProvider>(key, nullptr)
                    : std::make_shared<pkcs11::CertificatePrivateKey>(key);
        EXPECT_EQ(host.signHash(c.contentB64, *entry, c.onlyEncrypt, alg(c.cryptAlg)), "-_-_AQ") << c.line;
        EXPECT_EQ(key->lastAlgorithm, c.algorithm) << c.line;
        EXPECT_EQ(hexOf(key->lastData), c.signedHex) << c.line << " " << c.cryptAlg;
        EXPECT_TRUE(runtime.logged(c.line));
    }
    EXPECT_TRUE(runtime.logged("Hash length: 32"));
    // 18 is the size of the content text: in content mode the logged length is that of the decoded
    // input, not of its digest.
    EXPECT_TRUE(runtime.logged("Hash length: 18"));
}

TEST_F(Signing, DigestInfoLengthsAndPrefixesAreExact) {
    Host host;
    auto key = std::make_shared<RecordingKey>();
    pkcs11::PKCS11PrivateKeyAndProvider entry(key, nullptr);
    host.signHash(platform::base64::encode(Bytes(32, 1), platform::base64::Layout::Standard), entry, true,
                  alg("SHA256WithRSA"));
    // 19 bytes of prefix and 32 of hash make 51; the SHA-512 case below makes 19 + 64 = 83.
    EXPECT_EQ(key->lastData.size(), 51u);
    EXPECT_EQ(hexOf(Bytes(key->lastData.begin(), key->lastData.begin() + 19)), SHA256_PREFIX);
    // The lower-case name shows that cryptAlg is read without regard to case.
    host.signHash(platform::base64::encode(Bytes(64, 1), platform::base64::Layout::Standard), entry, true,
                  alg("sha512withrsa"));
    EXPECT_EQ(key->lastData.size(), 83u);
    EXPECT_EQ(hexOf(Bytes(key->lastData.begin(), key->lastData.begin() + 19)), SHA512_PREFIX);
    // A hash too long for a one-byte length still makes sound DER.
    host.signHash(platform::base64::encode(Bytes(200, 1), platform::base64::Layout::Standard), entry, true,
                  alg("SHA256WithRSA"));
    // Lengths above 127 need the extra byte 0x81. The hash's 200 bytes become 81 c8, and the outer
    // length is 15 + 3 + 200 = 218, or 81 da. With both longer headers the prefix grows from 19 to
    // 21 bytes.
    EXPECT_EQ(hexOf(Bytes(key->lastData.begin(), key->lastData.begin() + 21)),
              "3081da300d06096086480165030402010500" "0481c8");
}

TEST_F(Signing, ContentIsReadInEitherAlphabetAcrossLineBreaks) {
    Host host;
    auto key = std::make_shared<RecordingKey>();
    pkcs11::CertificatePrivateKey entry(key);
    // All three texts hold the same five bytes. The first has a space and padding, the second the
    // URL alphabet with a line break, and the third mixes both alphabets within one group.
    for (const char* text : {"++//AB A=", "--__\r\nABA", "-+_/\nABA"}) {
        host.signHash(text, entry, false, alg("SHA256WithRSA"));
        EXPECT_EQ(hexOf(key->lastData), hexOf(Bytes{0xFB, 0xEF, 0xFF, 0x00, 0x10})) << text;
    }
}

TEST_F(Signing, ASignatureIsUrlSafeWithoutPadding) {
    Host host;
    // Standard Base64 of these bytes is "+/+/+w==".
    auto key = std::make_shared<RecordingKey>(Bytes{0xFB, 0xFF, 0xBF, 0xFB});
    pkcs11::CertificatePrivateKey entry(key);
    EXPECT_EQ(host.signHash("QQ==", entry, false, alg("SHA256WithRSA")), "-_-_-w");
}

TEST_F(Signing, AFailedSignatureIsAnErrorTextAndIsLogged) {
    Host host;
    pkcs11::CertificatePrivateKey failing(std::make_shared<RecordingKey>(Bytes{}, true));
    const std::string hash64 = platform::base64::encode(Bytes(64, 9), platform::base64::Layout::Standard);
    // signHash() lets no exception out for a failed signature. The message comes back in the place
    // of the signature, so a caller has to look at the text to tell them apart.
    EXPECT_EQ(host.signHash(hash64, failing, true, alg("SHA256WithRSA")), "ERRO : the token was removed");
    EXPECT_TRUE(runtime.logged("Error while signing : the token was removed"));
    // An entry without a key gives its own message through the same path.
    pkcs11::CertificatePrivateKey empty(nullptr);
    EXPECT_EQ(host.signHash("QQ==", empty, false, alg("SHA256WithRSA")), "ERRO : Private key not available");
}

TEST_F(Signing, AStoreKeySignsOnlyAHashOfSha512sLength) {
    // Only a token key chooses its identifier by cryptAlg; the other rows
    // declare SHA-512, so another length would give a signature nothing verifies.
    for (const std::string os : {"Linux", "Windows 10", "Mac OS X", "SunOS"}) {
        Host host(os);
        auto key = std::make_shared<RecordingKey>();
        pkcs11::CertificatePrivateKey entry(key);
        // Lengths just below and just above 64 test the exact limit, 32 is a plausible SHA-256
        // hash, and 0 is empty input.
        for (std::size_t length : {0u, 32u, 63u, 65u}) {
            EXPECT_EQ(host.signHash(platform::base64::encode(Bytes(length, 3), platform::base64::Layout::Standard),
                                    entry, true, alg("SHA512WithRSA")),
                      "ERRO : Invalid hash length " + std::to_string(length) + " for SHA-512 (64 bytes)")
                << os;
        }
        // Nothing was recorded, so the length is checked before the key is asked.
        EXPECT_TRUE(key->lastData.empty()) << os;
    }
}

// On macOS the system name outweighs the kind of entry. This is a token entry with SHA256WithRSA,
// yet the hash is declared SHA-512, where the same entry on Linux would follow cryptAlg.
TEST_F(Signing, TheMacRowsAskTheEngineTheyName) {
    Host mac("Mac OS X");
    auto key = std::make_shared<RecordingKey>();
    pkcs11::PKCS11PrivateKeyAndProvider entry(key, nullptr);
    mac.signHash(platform::base64::encode(Bytes(64, 7), platform::base64::Layout::Standard), entry, true,
                 alg("SHA256WithRSA"));
    EXPECT_EQ(key->lastAlgorithm, "NONEwithRSA");  // the keychain's raw "RSA" engine
    // 38 hex digits are the 19 bytes of the prefix.
    EXPECT_EQ(hexOf(key->lastData).substr(0, 38), SHA512_PREFIX);
    mac.signHash("QUJD", entry, false, alg("SHA512WithRSA"));
    EXPECT_EQ(key->lastAlgorithm, "SHA512withRSA");
    // "QUJD" is "ABC", and the key gets those three bytes unhashed because the named engine does
    // the hashing.
    EXPECT_EQ(hexOf(key->lastData), "414243");
}

// Follows one serial through failure and recovery. The reply says success even when signedContent
// is an error text, so the lookup count and the cache are what show the difference.
TEST_F(Signing, AKeyThatFailedToSignIsLookedUpAgain) {
    Host host;
    host.key = std::make_shared<RecordingKey>(Bytes{}, true);
    const std::string request = R"({"operation":"sign","serial":"fails-1","contentBase64":"QQ==","id_operation":"7"})";
    EXPECT_EQ(TalvorHostExtension::process(host, request),
              R"({"success":true,"signedContent":"ERRO : the token was removed","id_operation":"7"})");
    EXPECT_FALSE(host.caches().containsCertificate("fails-1"));
    TalvorHostExtension::process(host, request);
    // The failed key was not left in the cache, so each of the two requests had to look it up.
    EXPECT_EQ(host.lookups, 2);

    host.key = std::make_shared<RecordingKey>();
    EXPECT_EQ(TalvorHostExtension::process(host, request),
              R"({"success":true,"signedContent":"-_-_AQ","id_operation":"7"})");
    TalvorHostExtension::process(host, request);
    // The first request with the working key makes the third lookup and leaves the key cached; the
    // request after it finds the key there, so the count stays at 3.
    EXPECT_EQ(host.lookups, 3);
}
