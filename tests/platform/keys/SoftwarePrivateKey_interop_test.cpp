// Software keys against the openssl command line: every scheme of a key's
// algorithm verifies there, and the encodings are the ones openssl derives.
#include "platform/keys/SoftwarePrivateKey.hpp"

#include <gtest/gtest.h>

#include <map>
#include <stdexcept>

#include <openssl/pem.h>

#include "platform/Exception.hpp"
#include "platform/keys/InvalidKeyError.hpp"
#include "platform/keys/KeyPair.hpp"
#include "support/TestEnv.hpp"

using platform::KeyAlgorithm;
using platform::KeyPair;
using platform::SignatureScheme;

namespace {

using Bytes = std::vector<std::uint8_t>;

// These two convert byte for byte, zeros included, because the test support writes and reads files
// as strings.
std::string text(const Bytes& b) { return {b.begin(), b.end()}; }
Bytes bytes(const std::string& s) { return {s.begin(), s.end()}; }

// Writes the public key in the PEM form that the openssl commands take as pub.pem.
std::string publicPem(const platform::PublicKey& key) {
    platform::ossl::BioPtr bio(BIO_new(BIO_s_mem()));
    PEM_write_bio_PUBKEY(bio.get(), key.native());
    // The pointer will refer to memory owned by the BIO, so the returned string must copy it
    // before the BIO is freed at the end of the function.
    char* data = nullptr;
    const long n = BIO_get_mem_data(bio.get(), &data);
    return {data, static_cast<std::size_t>(n)};
}

// One key of each signing algorithm, made once: DSA parameters take a while.
class SoftwareKeys : public ::testing::Test {
protected:
    // Runs once before the first test of a suite. The keys are shared by its tests, which
    // therefore get them only as const references from pair().
    static void SetUpTestSuite() {
        keys_ = new std::map<KeyAlgorithm, KeyPair>{
            {KeyAlgorithm::RSA, platform::generateKeyPair(KeyAlgorithm::RSA, 2048)},
            {KeyAlgorithm::DSA, platform::generateKeyPair(KeyAlgorithm::DSA, 2048)},
            {KeyAlgorithm::EC, platform::generateKeyPair(KeyAlgorithm::EC, 256)},
        };
    }
    static void TearDownTestSuite() {
        delete keys_;
        keys_ = nullptr;
    }
    // Only the three signing algorithms are in the map, so asking for DH makes at() throw.
    static const KeyPair& pair(KeyAlgorithm a) { return keys_->at(a); }
    static std::map<KeyAlgorithm, KeyPair>* keys_;
};
std::map<KeyAlgorithm, KeyPair>* SoftwareKeys::keys_ = nullptr;

// One row of the signing table: the scheme and the number of message bytes to generate for it.
struct SchemeCase {
    SignatureScheme scheme;
    std::size_t dataSize;
};

// GoogleTest finds this by argument-dependent lookup and prints it for a failing row in place of a
// raw byte dump.
void PrintTo(const SchemeCase& c, std::ostream* os) {
    *os << platform::algorithmName(c.scheme) << " over " << c.dataSize << " bytes";
}

// The parameter comes in through WithParamInterface because SoftwareKeys already derives from
// Test. TestWithParam would bring in a second Test base.
class SchemeTable : public SoftwareKeys, public ::testing::WithParamInterface<SchemeCase> {};

// Maps a scheme to the key that can sign with it. A name other than RSA or DSA falls through to
// EC, so a scheme for a new key type needs its own branch here.
KeyAlgorithm keyOf(SignatureScheme s) {
    const auto name = platform::keyAlgorithmOf(s);
    return name == "RSA" ? KeyAlgorithm::RSA : name == "DSA" ? KeyAlgorithm::DSA : KeyAlgorithm::EC;
}

}  // namespace

// Digest rows go to `openssl dgst -verify`, the NONE rows (data signed as
// given) to `openssl pkeyutl -verify`; NONEwithRSA gets a real DigestInfo.
TEST_P(SchemeTable, OpensslVerifiesOurSignature) {
    const auto [scheme, size] = GetParam();
    const KeyPair& keys = pair(keyOf(scheme));
    Bytes data(size);
    // Gives 1, 8, 15 and so on, cut to a byte. As 7 is odd, the pattern repeats only after 256
    // bytes, so misplaced or dropped blocks change the message.
    for (std::size_t i = 0; i < size; ++i) data[i] = static_cast<std::uint8_t>(i * 7 + 1);
    // The row for this scheme has size 0, so the digest is that of empty input. Wrapped as a
    // DigestInfo it is 51 bytes long: a 19-byte prefix and the 32-byte hash. The same bytes are
    // then both signed and written to the data file.
    if (scheme == SignatureScheme::NONE_RSA) data = platform::digestInfo(platform::DigestAlgorithm::SHA256,
                                                                         platform::digest(platform::DigestAlgorithm::SHA256, data));

    // The signature is made by our code and only checked by openssl, so an error shared by our own
    // signing and verifying could not hide.
    const Bytes signature = keys.privateKey->sign(scheme, data);

    testenv::TempDir dir;
    testenv::writeFile(dir / "pub.pem", publicPem(*keys.publicKey));
    testenv::writeFile(dir / "data", text(data));
    testenv::writeFile(dir / "sig", text(signature));
    std::string command = "cd '" + dir.path().string() + "' && ";
    if (const auto digest = platform::digestOf(scheme)) {
        // at() throws for a digest that is not listed, so a new digest in the table of cases needs
        // a name here as well.
        const std::map<platform::DigestAlgorithm, std::string> names{{platform::DigestAlgorithm::MD5, "md5"},
                                                                     {platform::DigestAlgorithm::SHA1, "sha1"},
                                                                     {platform::DigestAlgorithm::SHA256, "sha256"},
                                                                     {platform::DigestAlgorithm::SHA512, "sha512"}};
        command += "openssl dgst -" + names.at(*digest) + " -verify pub.pem -signature sig data 2>&1";
    } else {
        command += "openssl pkeyutl -verify -pubin -inkey pub.pem -in data -sigfile sig 2>&1";
    }
    const auto result = testenv::run(command);
    EXPECT_EQ(result.status, 0) << result.output;
    // Both commands print a line with "Verified" on success, so one check serves both branches.
    EXPECT_NE(result.output.find("Verified"), std::string::npos) << result.output;
}

// The sizes cover the edges: an empty message, a single byte, and raw input of the lengths the
// engines take. A raw ECDSA input of 64 bytes is longer than the 32-byte order of the 256-bit
// curve, so both sides must shorten it the same way.
INSTANTIATE_TEST_SUITE_P(
    EveryScheme, SchemeTable,
    ::testing::Values(SchemeCase{SignatureScheme::MD5_RSA, 1000}, SchemeCase{SignatureScheme::SHA1_RSA, 1000},
                      SchemeCase{SignatureScheme::SHA256_RSA, 0}, SchemeCase{SignatureScheme::SHA512_RSA, 1000},
                      SchemeCase{SignatureScheme::NONE_RSA, 0}, SchemeCase{SignatureScheme::SHA1_DSA, 1000},
                      SchemeCase{SignatureScheme::NONE_DSA, 20}, SchemeCase{SignatureScheme::SHA1_ECDSA, 1000},
                      SchemeCase{SignatureScheme::SHA256_ECDSA, 1000}, SchemeCase{SignatureScheme::SHA512_ECDSA, 1},
                      SchemeCase{SignatureScheme::NONE_ECDSA, 32}, SchemeCase{SignatureScheme::NONE_ECDSA, 64}),
    [](const auto& p) {
        // The size is part of the name because test names must be unique and NONE_ECDSA occurs
        // twice, with 32 and with 64 bytes.
        return std::string(platform::enums::name(p.param.scheme)) + "_" + std::to_string(p.param.dataSize);
    });

// The limits are probed one byte past what is accepted. Raw DSA takes exactly 20 bytes, so 19 and
// 21 both fail, and raw ECDSA stops at 64. For RSA the modulus has 256 bytes and the padding needs
// at least 11, which leaves 245, so 246 fails.
TEST_F(SoftwareKeys, RefusesSchemesOfAnotherAlgorithmAndRawInputTheEnginesRefuse) {
    const Bytes data(20, 0x5a);
    EXPECT_THROW(pair(KeyAlgorithm::RSA).privateKey->sign(SignatureScheme::SHA256_ECDSA, data), platform::Exception);
    EXPECT_THROW(pair(KeyAlgorithm::EC).privateKey->sign(SignatureScheme::SHA1_DSA, data), platform::Exception);
    EXPECT_THROW(pair(KeyAlgorithm::DSA).privateKey->sign(SignatureScheme::NONE_RSA, data), platform::Exception);
    EXPECT_THROW(pair(KeyAlgorithm::DSA).privateKey->sign(SignatureScheme::NONE_DSA, Bytes(21)), platform::Exception);
    EXPECT_THROW(pair(KeyAlgorithm::DSA).privateKey->sign(SignatureScheme::NONE_DSA, Bytes(19)), platform::Exception);
    EXPECT_THROW(pair(KeyAlgorithm::EC).privateKey->sign(SignatureScheme::NONE_ECDSA, Bytes(65)), platform::Exception);
    // Too long for a 2048-bit modulus with PKCS#1 padding.
    EXPECT_THROW(pair(KeyAlgorithm::RSA).privateKey->sign(SignatureScheme::NONE_RSA, Bytes(246)), platform::Exception);
}

// The PKCS#8 form is what openssl reads, and the public key is the one openssl
// derives from it.
TEST_F(SoftwareKeys, Pkcs8FormReadsBackThroughOpensslToTheSamePublicKey) {
    for (const auto& [algorithm, keys] : *keys_) {
        // Names the algorithm in failures, which would otherwise look alike for each pass of the
        // loop.
        SCOPED_TRACE(std::string(platform::nameOf(algorithm)));
        testenv::TempDir dir;
        testenv::writeFile(dir / "key.der", text(keys.privateKey->getEncoded()));
        const auto result = testenv::run("openssl pkey -inform DER -in '" + (dir / "key.der").string() +
                                         "' -pubout -outform DER -out '" + (dir / "pub.der").string() + "' 2>&1");
        // A failure here ends the test, since the comparison below needs the pub.der that openssl
        // should have written.
        ASSERT_EQ(result.status, 0) << result.output;
        EXPECT_EQ(bytes(testenv::readFile(dir / "pub.der")), keys.publicKey->getEncoded());

        const auto again = platform::SoftwarePrivateKey::fromPkcs8(keys.privateKey->getEncoded(), algorithm);
        EXPECT_EQ(again->algorithm(), platform::nameOf(algorithm));
        // Decoding and encoding again must give identical bytes, not merely an equivalent key.
        EXPECT_EQ(again->getEncoded(), keys.privateKey->getEncoded());
    }
}

TEST_F(SoftwareKeys, DecodersRefuseAnotherAlgorithmTrailingBytesAndGarbage) {
    const auto& rsa = pair(KeyAlgorithm::RSA);
    // The encoding itself is valid. Only the expected algorithm differs, so the decoder has to
    // compare it with the one found inside.
    EXPECT_THROW(platform::SoftwarePrivateKey::fromPkcs8(rsa.privateKey->getEncoded(), KeyAlgorithm::EC),
                 platform::InvalidKeyError);
    EXPECT_THROW(platform::PublicKey::fromX509(rsa.publicKey->getEncoded(), KeyAlgorithm::DSA), platform::InvalidKeyError);
    Bytes longer = rsa.publicKey->getEncoded();
    // The DER structure is complete before this extra zero, so a decoder that ignored what was
    // left over would accept the input.
    longer.push_back(0);
    EXPECT_THROW(platform::PublicKey::fromX509(longer), platform::InvalidKeyError);
    // Well-formed DER, but only a sequence holding the integer 0. It has the version of a PKCS#8
    // structure without the algorithm and the key.
    EXPECT_THROW(platform::SoftwarePrivateKey::fromPkcs8(Bytes{0x30, 0x03, 0x02, 0x01, 0x00}), platform::InvalidKeyError);
    // A public key is no private key.
    EXPECT_THROW(platform::SoftwarePrivateKey::fromPkcs8(rsa.publicKey->getEncoded()), platform::InvalidKeyError);
}

namespace {

// A key algorithm and the size to request for it, in bits.
struct SizeCase {
    KeyAlgorithm algorithm;
    int bits;
};

void PrintTo(const SizeCase& c, std::ostream* os) { *os << platform::nameOf(c.algorithm) << " " << c.bits; }

// Each case makes its own key, so this suite doesn't use the shared keys of SoftwareKeys.
class GeneratedSizes : public ::testing::TestWithParam<SizeCase> {};

}  // namespace

TEST_P(GeneratedSizes, KeysHaveTheAskedSize) {
    const auto [algorithm, bits] = GetParam();
    const KeyPair keys = platform::generateKeyPair(algorithm, bits);
    EXPECT_EQ(keys.privateKey->keyAlgorithm(), algorithm);
    EXPECT_EQ(keys.publicKey->keyAlgorithm(), algorithm);
    // OpenSSL reports the modulus size for RSA, the prime size for DSA and DH and the order size
    // for EC, so one call fits all the rows.
    EXPECT_EQ(EVP_PKEY_get_bits(keys.publicKey->native()), bits);
}

// DH appears only here because it can't sign. The 521-bit curve is a size that is not a multiple
// of eight, so rounding to whole bytes would show.
INSTANTIATE_TEST_SUITE_P(Sizes, GeneratedSizes,
                         ::testing::Values(SizeCase{KeyAlgorithm::RSA, 1024}, SizeCase{KeyAlgorithm::RSA, 3072},
                                           SizeCase{KeyAlgorithm::EC, 384}, SizeCase{KeyAlgorithm::EC, 521},
                                           SizeCase{KeyAlgorithm::DSA, 1024}, SizeCase{KeyAlgorithm::DH, 2048}),
                         [](const auto& p) {
                             return std::string(platform::nameOf(p.param.algorithm)) +
                                    std::to_string(p.param.bits);
                         });

// An unsupported size must be refused and not rounded to a near one: 255 would be next to the
// 256-bit curve, and 1536 lies between the DSA sizes 1024 and 2048. The DH case also shows that
// limits differ by algorithm, since DSA accepts 1024.
TEST(KeyGeneration, SizesWithoutAFormAreInvalidArguments) {
    EXPECT_THROW(platform::generateKeyPair(KeyAlgorithm::EC, 255), std::invalid_argument);
    EXPECT_THROW(platform::generateKeyPair(KeyAlgorithm::DSA, 1536), std::invalid_argument);
    EXPECT_THROW(platform::generateKeyPair(KeyAlgorithm::DH, 1024), std::invalid_argument);
    EXPECT_THROW(platform::generateKeyPair(KeyAlgorithm::RSA, 256), std::invalid_argument);
}
