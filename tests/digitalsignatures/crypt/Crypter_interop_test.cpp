#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "digitalsignatures/crypt/AsyncCrypter.hpp"
#include "digitalsignatures/crypt/CrypterException.hpp"
#include "digitalsignatures/crypt/CrypterHelper.hpp"
#include "digitalsignatures/crypt/SyncCrypter.hpp"
#include "platform/codec/Hex.hpp"
#include "support/TestEnv.hpp"

using digitalsignatures::crypt::AsyncCrypter;
using digitalsignatures::crypt::CrypterException;
using digitalsignatures::crypt::CrypterHelper;
using digitalsignatures::crypt::KeyPairType;
using digitalsignatures::crypt::SyncCrypter;
using Bytes = std::vector<std::uint8_t>;

namespace {

struct KeyCase {
    const char* algorithm;  // as the key reports it
    const char* opensslCipher;
    std::size_t keyLength;
    bool legacy;  // in OpenSSL's legacy provider
    // `openssl enc -K` pads a key to the cipher's default length, so keys of
    // other lengths are checked against the JDK alone.
    bool opensslTakesIt = true;
};

// Every key kind the crypters make or read, with the cipher `openssl enc`
// names for the same defaults (ECB, PKCS#5 padding; RC4 as a stream).
const KeyCase kKeys[] = {
    {"ARCFOUR", "rc4", 16, true},         {"DES", "des-ecb", 8, true},
    {"DESede", "des-ede3", 24, true},     {"AES", "aes-128-ecb", 16, false},
    {"AES", "aes-192-ecb", 24, false},    {"AES", "aes-256-ecb", 32, false},
    {"Blowfish", "bf-ecb", 16, true},     {"Blowfish", "bf-ecb", 7, true, false},
    {"ARCFOUR", "rc4", 5, true, false},
};
const std::size_t kSizes[] = {0, 1, 15, 16, 17, 1000};

Bytes pattern(std::size_t n, unsigned seed) {
    Bytes out(n);
    for (std::size_t i = 0; i < n; ++i) out[i] = static_cast<std::uint8_t>(i * 31 + seed * 7 + 3);
    return out;
}

Bytes readBytes(const std::filesystem::path& file) {
    const std::string text = testenv::readFile(file);
    return {text.begin(), text.end()};
}

void writeBytes(const std::filesystem::path& file, const Bytes& bytes) {
    testenv::writeFile(file, std::string(bytes.begin(), bytes.end()));
}

std::string quoted(const std::filesystem::path& p) { return "'" + p.string() + "'"; }

// Runs the JDK peer over a batch of "<op> <algorithm> <key hex> <data hex>"
// lines and gives one answer line per case.
std::vector<std::string> javaPeer(const testenv::TempDir& dir, const std::vector<std::string>& cases) {
    std::string batch;
    for (const auto& c : cases) batch += c + "\n";
    testenv::writeFile(dir / "cases.txt", batch);
    auto result = testenv::run("java " + quoted(testenv::fixturesDir() / "java" / "CrypterPeer.java") + " " +
                               quoted(dir / "cases.txt"));
    EXPECT_EQ(result.status, 0) << result.output;
    std::vector<std::string> lines;
    std::istringstream in(result.output);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

}  // namespace

TEST(SyncCrypterInterop, EveryKeyKindAgreesWithOpensslEncAndTheJdk) {
    testenv::TempDir dir;
    std::vector<std::string> javaCases;
    std::vector<Bytes> ours;
    std::vector<Bytes> plain;
    unsigned seed = 0;
    for (const KeyCase& k : kKeys) {
        const Bytes keyBytes = pattern(k.keyLength, ++seed);
        const SyncCrypter crypter(platform::SecretKey(k.algorithm, keyBytes));
        const std::string keyHex = platform::hex::encode(keyBytes);
        const std::string providers = k.legacy ? " -provider legacy -provider default" : "";
        for (std::size_t size : kSizes) {
            SCOPED_TRACE(std::string(k.opensslCipher) + " over " + std::to_string(size) + " bytes");
            const Bytes data = pattern(size, seed + static_cast<unsigned>(size));
            const Bytes cipherText = crypter.encrypt(data);
            writeBytes(dir / "data", data);
            writeBytes(dir / "ours", cipherText);
            javaCases.push_back("encrypt " + std::string(k.algorithm) + " " + keyHex + " " + platform::hex::encode(data));
            javaCases.push_back("decrypt " + std::string(k.algorithm) + " " + keyHex + " " +
                                platform::hex::encode(cipherText));
            ours.push_back(cipherText);
            plain.push_back(data);
            if (size == 0) {
                // Empty cipher text: the JDK gives nothing back, and so do we.
                javaCases.push_back("decrypt " + std::string(k.algorithm) + " " + keyHex + " ");
                javaCases.push_back("decrypt " + std::string(k.algorithm) + " " + keyHex + " ");
                ours.push_back(crypter.decrypt(Bytes{}));
                plain.push_back(Bytes{});
            }
            if (!k.opensslTakesIt) continue;

            auto dec = testenv::run("openssl enc -d -nosalt -" + std::string(k.opensslCipher) + " -K " + keyHex +
                                    providers + " -in " + quoted(dir / "ours") + " -out " + quoted(dir / "back"));
            ASSERT_EQ(dec.status, 0) << dec.output;
            EXPECT_EQ(readBytes(dir / "back"), data);

            auto enc = testenv::run("openssl enc -e -nosalt -" + std::string(k.opensslCipher) + " -K " + keyHex +
                                    providers + " -in " + quoted(dir / "data") + " -out " + quoted(dir / "theirs"));
            ASSERT_EQ(enc.status, 0) << enc.output;
            const Bytes theirs = readBytes(dir / "theirs");
            EXPECT_EQ(theirs, cipherText);  // ECB and RC4 leave nothing to chance
            EXPECT_EQ(crypter.decrypt(theirs), data);
        }
    }
    const auto answers = javaPeer(dir, javaCases);
    ASSERT_EQ(answers.size(), javaCases.size());
    for (std::size_t i = 0; i < ours.size(); ++i) {
        SCOPED_TRACE(javaCases[2 * i]);
        EXPECT_EQ(answers[2 * i], platform::hex::encode(ours[i]));
        EXPECT_EQ(answers[2 * i + 1], platform::hex::encode(plain[i]));
    }
}

TEST(AsyncCrypterInterop, PrivateEncryptionRecoversWithOpensslAndTheJdkBothWays) {
    testenv::TempDir dir;
    const AsyncCrypter crypter(KeyPairType::RSA);
    {
        std::ofstream priv(dir / "private.pem", std::ios::binary);
        CrypterHelper::writePrivate(*crypter.getPrivateKey(), priv);
        std::ofstream pub(dir / "public.pem", std::ios::binary);
        CrypterHelper::writePublic(*crypter.getPublicKey(), pub);
    }
    const std::string pkcs8 = platform::hex::encode(crypter.getPrivateKey()->getEncoded());
    const std::string x509 = platform::hex::encode(crypter.getPublicKey()->getEncoded());
    std::vector<std::string> javaCases;
    std::vector<Bytes> ours;
    std::vector<Bytes> plain;
    for (std::size_t size : {0, 1, 16, 100, 245}) {  // 245: the most a 2048-bit type-1 block carries
        SCOPED_TRACE(size);
        const Bytes data = pattern(size, 5);
        const Bytes signature = crypter.encrypt(data);
        ASSERT_EQ(signature.size(), 256u);
        writeBytes(dir / "data", data);
        writeBytes(dir / "ours", signature);
        auto recovered = testenv::run("openssl pkeyutl -verifyrecover -pubin -inkey " + quoted(dir / "public.pem") +
                                      " -in " + quoted(dir / "ours") + " -out " + quoted(dir / "back"));
        ASSERT_EQ(recovered.status, 0) << recovered.output;
        EXPECT_EQ(readBytes(dir / "back"), data);

        // pkeyutl takes no more than a hash's length without a digest; rsautl
        // makes the same type-1 block for any length.
        auto signedByThem = testenv::run("openssl rsautl -sign -inkey " + quoted(dir / "private.pem") + " -in " +
                                         quoted(dir / "data") + " -out " + quoted(dir / "theirs"));
        ASSERT_EQ(signedByThem.status, 0) << signedByThem.output;
        const Bytes theirs = readBytes(dir / "theirs");
        EXPECT_EQ(theirs, signature);  // type-1 padding is deterministic
        EXPECT_EQ(crypter.decrypt(theirs), data);

        javaCases.push_back("encrypt RSA " + pkcs8 + " " + platform::hex::encode(data));
        javaCases.push_back("decrypt RSA " + x509 + " " + platform::hex::encode(signature));
        ours.push_back(signature);
        plain.push_back(data);
    }
    const auto answers = javaPeer(dir, javaCases);
    ASSERT_EQ(answers.size(), javaCases.size());
    for (std::size_t i = 0; i < ours.size(); ++i) {
        EXPECT_EQ(answers[2 * i], platform::hex::encode(ours[i]));
        EXPECT_EQ(answers[2 * i + 1], platform::hex::encode(plain[i]));
    }

    // One byte more than a block carries: a failure of the cipher, two levels deep.
    try {
        crypter.encrypt(pattern(246, 5));
        ADD_FAILURE() << "an oversize block was encrypted";
    } catch (const CrypterException& e) {
        ASSERT_TRUE(e.cause());
        EXPECT_THROW(std::rethrow_exception(e.cause()), CrypterException);
    }
}

TEST(KeyTextInterop, OurBlocksAreOpensslsKeysAndOpensslsPemReadsBack) {
    testenv::TempDir dir;
    struct Case {
        platform::KeyAlgorithm algorithm;
        int bits;
        KeyPairType type;
        const char* genpkey;  // the same kind made by openssl
    } cases[] = {
        {platform::KeyAlgorithm::RSA, 2048, KeyPairType::RSA, "-algorithm RSA"},
        {platform::KeyAlgorithm::EC, 256, KeyPairType::EC, "-algorithm EC -pkeyopt ec_paramgen_curve:P-256"},
        {platform::KeyAlgorithm::DSA, 2048, KeyPairType::DSA, "-paramfile dsa.pem"},
    };
    ASSERT_EQ(testenv::run("cd " + quoted(dir.path()) + " && openssl genpkey -genparam -algorithm DSA -pkeyopt "
                           "dsa_paramgen_bits:2048 -out dsa.pem").status, 0);
    for (const Case& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.algorithm));
        const platform::KeyPair pair = platform::generateKeyPair(c.algorithm, c.bits);
        {
            std::ofstream out(dir / "pair.pem", std::ios::binary);
            CrypterHelper::save(pair, out);
            std::ofstream pub(dir / "public.pem", std::ios::binary);
            CrypterHelper::writePublic(*pair.publicKey, pub);
        }
        // Our CR LF, 76-column text is a key to openssl, the same key.
        auto der = testenv::run("openssl pkcs8 -topk8 -nocrypt -outform DER -in " + quoted(dir / "pair.pem") +
                                " -out " + quoted(dir / "pkcs8.der"));
        ASSERT_EQ(der.status, 0) << der.output;
        EXPECT_EQ(readBytes(dir / "pkcs8.der"), pair.privateKey->getEncoded());
        auto pkey = testenv::run("openssl pkey -in " + quoted(dir / "pair.pem") + " -noout");
        EXPECT_EQ(pkey.status, 0) << pkey.output;
        auto pub = testenv::run("openssl pkey -pubin -in " + quoted(dir / "public.pem") + " -outform DER -out " +
                                quoted(dir / "public.der"));
        ASSERT_EQ(pub.status, 0) << pub.output;
        EXPECT_EQ(readBytes(dir / "public.der"), pair.publicKey->getEncoded());

        // OpenSSL's own PEM (LF, 64 columns), private then public, reads back.
        const std::string in = quoted(dir / "theirs.pem");
        ASSERT_EQ(testenv::run("cd " + quoted(dir.path()) + " && openssl genpkey " + c.genpkey + " -out theirs.pem")
                      .status,
                  0);
        ASSERT_EQ(testenv::run("openssl pkey -in " + in + " -pubout -out " + quoted(dir / "theirs.pub")).status, 0);
        ASSERT_EQ(testenv::run("openssl pkcs8 -topk8 -nocrypt -outform DER -in " + in + " -out " +
                               quoted(dir / "theirs.der")).status,
                  0);
        ASSERT_EQ(testenv::run("openssl pkey -in " + in + " -pubout -outform DER -out " + quoted(dir / "theirs.pubder"))
                      .status,
                  0);
        std::istringstream text(testenv::readFile(dir / "theirs.pem") + testenv::readFile(dir / "theirs.pub"));
        const platform::KeyPair back = CrypterHelper::load(text, c.type);
        ASSERT_TRUE(back.privateKey && back.publicKey);
        EXPECT_EQ(back.privateKey->getEncoded(), readBytes(dir / "theirs.der"));
        EXPECT_EQ(back.publicKey->getEncoded(), readBytes(dir / "theirs.pubder"));
    }
}
