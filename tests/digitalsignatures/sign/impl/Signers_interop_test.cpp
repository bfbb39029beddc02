// The plain signers over every signature type with RSA-2048, DSA-2048 and
// P-256 keys made by openssl: openssl verifies our signatures and we verify
// its; readable signatures that do not match are false, unreadable ones and
// keys of another type are SignerException; the JDK's engines agree.
#include <gtest/gtest.h>

#include <map>
#include <memory>

#include "digitalsignatures/sign/SignerException.hpp"
#include "digitalsignatures/sign/impl/AsStringSigner.hpp"
#include "digitalsignatures/sign/impl/Base64Signer.hpp"
#include "digitalsignatures/sign/impl/CertificateSigner.hpp"
#include "digitalsignatures/sign/impl/HexSigner.hpp"
#include "digitalsignatures/sign/impl/KeyPairSigner.hpp"
#include "digitalsignatures/sign/impl/PrivateKeySigner.hpp"
#include "digitalsignatures/sign/impl/PublicKeySigner.hpp"
#include "digitalsignatures/util/AssertionFailedException.hpp"
#include "platform/UnsupportedOperationError.hpp"
#include "platform/keys/SoftwarePrivateKey.hpp"
#include "support/ParamNames.hpp"
#include "support/TestEnv.hpp"

using namespace digitalsignatures::sign;
using namespace digitalsignatures::sign::impl;
using digitalsignatures::crypt::KeyPairType;

namespace {

using Bytes = std::vector<std::uint8_t>;

Bytes bytes(std::string_view s) { return {s.begin(), s.end()}; }
std::string text(const Bytes& b) { return {b.begin(), b.end()}; }

// One openssl-made key per algorithm in one folder: NAME.pem (private),
// NAME.pub.pem, NAME.pub.der (SubjectPublicKeyInfo), NAME.p8 (PKCS#8 DER).
struct Key {
    std::string name;
    platform::SoftwarePrivateKeyPtr privateKey;
    platform::PublicKeyPtr publicKey;
};

// Makes the keys once for a whole suite, since DSA parameters take long to generate. The tests of
// a suite share the folder and the keys, so they overwrite files of the same name and must not
// count on what an earlier test left. EveryType inherits the set-up and, being a suite of its own,
// gets its own folder and keys.
class Keys : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        dir_ = new testenv::TempDir;
        keys_ = new std::map<KeyPairType, Key>;
        const std::pair<KeyPairType, std::string> made[] = {
            {KeyPairType::RSA, "openssl genpkey -algorithm RSA -pkeyopt rsa_keygen_bits:2048 -out rsa.pem"},
            {KeyPairType::DSA, "openssl genpkey -genparam -algorithm DSA -pkeyopt dsa_paramgen_bits:2048 -out dsa.param"
                               " && openssl genpkey -paramfile dsa.param -out dsa.pem"},
            {KeyPairType::EC, "openssl genpkey -algorithm EC -pkeyopt ec_paramgen_curve:P-256 -out ec.pem"}};
        for (const auto& [type, command] : made) {
            const std::string name = type == KeyPairType::RSA ? "rsa" : type == KeyPairType::DSA ? "dsa" : "ec";
            const auto r = sh(command + " && openssl pkey -in " + name + ".pem -pubout -out " + name +
                              ".pub.pem && openssl pkey -in " + name + ".pem -pubout -outform DER -out " + name +
                              ".pub.der && openssl pkcs8 -topk8 -nocrypt -in " + name + ".pem -outform DER -out " +
                              name + ".p8");
            ASSERT_EQ(r.status, 0) << r.output;
            keys_->emplace(type, Key{name, platform::SoftwarePrivateKey::fromPkcs8(bytes(file(name + ".p8"))),
                                     platform::PublicKey::fromX509(bytes(file(name + ".pub.der")))});
        }
    }
    static void TearDownTestSuite() {
        delete keys_;
        delete dir_;
    }

    static testenv::CommandResult sh(const std::string& command) {
        // Runs inside the key folder, so commands and tests use bare file names. A failed cd stops
        // the rest through the &&.
        return testenv::run("cd '" + dir_->path().string() + "' && " + command + " 2>&1");
    }
    static std::string file(const std::string& name) { return testenv::readFile(dir_->path() / name); }
    static void put(const std::string& name, const Bytes& content) { testenv::writeFile(dir_->path() / name, text(content)); }
    static const Key& key(KeyPairType type) { return keys_->at(type); }
    // RSA gets the EC key; DSA and EC get the RSA key. The result thus has another type for each
    // of the three.
    static const Key& otherKey(KeyPairType type) { return key(type == KeyPairType::RSA ? KeyPairType::EC : KeyPairType::RSA); }

    static testenv::TempDir* dir_;
    static std::map<KeyPairType, Key>* keys_;
};
testenv::TempDir* Keys::dir_ = nullptr;
std::map<KeyPairType, Key>* Keys::keys_ = nullptr;

// What each row signs: a message, or for the NONE rows a hash of the size
// their engines take.
Bytes dataFor(SignatureType type) {
    // These engines do not hash, so the row supplies what stands for a hash: 20 bytes for DSA, 32
    // for ECDSA. The bytes must be the same on each call, because TheJdkAgrees asks again when it
    // checks the JDK's signatures, and there must be at least four, because a test alters index 3.
    if (type == SignatureType::NONE_DSA) return Bytes(20, 0x5a);
    if (type == SignatureType::NONE_ECDSA) return Bytes(32, 0xa5);
    return bytes("conteudo a assinar, com acentuação");
}

std::string opensslDigest(SignatureType type) {
    // Needs a type that has a digest. The raw types have none, and dereferencing the empty
    // optional would be undefined, so callers ask isRaw first.
    switch (*getDigestType(type)) {
        case digitalsignatures::digest::DigestType::MD5: return "-md5";
        case digitalsignatures::digest::DigestType::SHA_1: return "-sha1";
        case digitalsignatures::digest::DigestType::SHA_256: return "-sha256";
        case digitalsignatures::digest::DigestType::SHA_512: return "-sha512";
    }
    return "";
}

bool isRaw(SignatureType type) { return !getDigestType(type); }

class EveryType : public Keys, public ::testing::WithParamInterface<SignatureType> {};

template <class F>
void expectSignerException(F&& f, const std::string& what) {
    EXPECT_THROW(f(), SignerException) << what;
}

}  // namespace

// Rows come from the enum itself, so a signature type added there is tested without a change here,
// named after its algorithm.
INSTANTIATE_TEST_SUITE_P(Rows, EveryType, ::testing::ValuesIn(platform::enums::values<SignatureType>()),
                         testenv::caseNameBy([](SignatureType t) { return std::string(getAlgorithm(t)); }));

TEST_P(EveryType, OpensslVerifiesOursAndWeVerifyOpenssls) {
    const SignatureType type = GetParam();
    const Key& k = key(getKeyPairType(type));
    const KeyPairSigner signer(k.privateKey, k.publicKey, type);
    const Bytes data = dataFor(type);
    put("data", data);

    const Bytes ours = signer.sign(data);
    put("sig", ours);
    // pkeyutl takes the input as it is, which suits the raw types; dgst hashes the file first and
    // is given the digest by name.
    const std::string verify = isRaw(type)
        ? "openssl pkeyutl -verify -pubin -inkey " + k.name + ".pub.pem -in data -sigfile sig"
        : "openssl dgst " + opensslDigest(type) + " -verify " + k.name + ".pub.pem -signature sig data";
    const auto checked = sh(verify);
    EXPECT_EQ(checked.status, 0) << checked.output;

    const std::string sign = isRaw(type) ? "openssl pkeyutl -sign -inkey " + k.name + ".pem -in data -out theirs"
                                         : "openssl dgst " + opensslDigest(type) + " -sign " + k.name +
                                               ".pem -out theirs data";
    const auto signed_ = sh(sign);
    ASSERT_EQ(signed_.status, 0) << signed_.output;
    const Bytes theirs = bytes(file("theirs"));
    const PublicKeySigner verifier(k.publicKey, type);
    EXPECT_TRUE(verifier.verify(data, theirs));
    EXPECT_TRUE(signer.verify(data, theirs));

    // Readable but not matching: false. An altered last byte stays inside
    // the last INTEGER of a DSA/ECDSA value.
    Bytes otherData = data;
    // One flipped bit keeps the size, which matters for the raw types: a wrong size raises, as
    // RawInputLimits shows, and would not give false.
    otherData[3] ^= 1;
    EXPECT_FALSE(verifier.verify(otherData, ours));
    Bytes altered = ours;
    altered.back() ^= 0x01;
    EXPECT_FALSE(verifier.verify(data, altered));

    // Unreadable: a truncated value, and no bytes at all.
    expectSignerException([&] { verifier.verify(data, Bytes(ours.begin(), ours.end() - 1)); }, "truncated");
    expectSignerException([&] { verifier.verify(data, Bytes{}); }, "empty");

    // A key of another type neither signs nor verifies under this name.
    const Key& wrong = otherKey(getKeyPairType(type));
    // Construction and use are both inside the lambda, so the test does not settle which of the
    // two refuses the key.
    expectSignerException([&] { PrivateKeySigner(wrong.privateKey, type).sign(data); }, "wrong key signs");
    expectSignerException([&] { PublicKeySigner(wrong.publicKey, type).verify(data, ours); }, "wrong key verifies");
}

TEST_F(Keys, RawInputLimits) {
    const Key& dsa = key(KeyPairType::DSA);
    const Key& ec = key(KeyPairType::EC);
    const KeyPairSigner noneDsa(dsa.privateKey, dsa.publicKey, SignatureType::NONE_DSA);
    const KeyPairSigner noneEcdsa(ec.privateKey, ec.publicKey, SignatureType::NONE_ECDSA);
    const Bytes good = noneDsa.sign(Bytes(20, 1));
    // DSA takes exactly 20 bytes: one less, one more, none at all and 32 are refused. On verify
    // the size is judged too, so a wrong one raises even with a readable signature, and does not
    // come out as a mismatch.
    for (std::size_t size : {0u, 19u, 21u, 32u}) {
        expectSignerException([&] { noneDsa.sign(Bytes(size, 1)); }, "NONEwithDSA sign " + std::to_string(size));
        expectSignerException([&] { noneDsa.verify(Bytes(size, 1), good); }, "NONEwithDSA verify " + std::to_string(size));
    }
    // For ECDSA the limit is an upper bound: 64 bytes still sign and verify, and 65 raise in both
    // directions.
    const Bytes longest = noneEcdsa.sign(Bytes(64, 1));
    EXPECT_TRUE(noneEcdsa.verify(Bytes(64, 1), longest));
    expectSignerException([&] { noneEcdsa.sign(Bytes(65, 1)); }, "NONEwithECDSA sign 65");
    expectSignerException([&] { noneEcdsa.verify(Bytes(65, 1), longest); }, "NONEwithECDSA verify 65");
}

// A DSA/ECDSA value must be exactly one DER SEQUENCE of two INTEGERs.
TEST_F(Keys, EcdsaValuesThatAreNoDerPairRaise) {
    const Key& ec = key(KeyPairType::EC);
    const KeyPairSigner signer(ec.privateKey, ec.publicKey, SignatureType::SHA256_ECDSA);
    const Bytes data = bytes("dados");
    const Bytes sig = signer.sign(data);
    ASSERT_TRUE(signer.verify(data, sig));
    // The two INTEGERs of a P-256 signature take at most 35 bytes each, 70 together, so the length
    // fits in the single byte sig[1]. The edits below read and write that byte as the whole length
    // and would go wrong with a longer form.
    ASSERT_LT(sig[1], 0x80);  // short-form length

    Bytes trailing = sig;
    trailing.push_back(0);
    // The same length in two bytes, 0x81 and the value. BER allows this, but DER demands the
    // shortest form, so it takes a strict reader to reject it.
    Bytes longForm{0x30, 0x81, sig[1]};
    longForm.insert(longForm.end(), sig.begin() + 2, sig.end());
    Bytes octets = sig;
    octets[0] = 0x04;
    Bytes three = sig;  // a third INTEGER inside the SEQUENCE
    // The added INTEGER takes three bytes, tag, length and value, so the outer length grows by 3,
    // for example from 0x46 to 0x49. Without that the extra bytes would lie outside the SEQUENCE
    // and repeat the trailing byte case.
    three.insert(three.end(), {0x02, 0x01, 0x01});
    three[1] = static_cast<std::uint8_t>(three[1] + 3);
    const Bytes rawPair(64, 0x11);
    for (const auto& [bad, what] : {std::pair{trailing, "trailing byte"}, std::pair{longForm, "BER length"},
                                    std::pair{octets, "OCTET STRING"}, std::pair{three, "three INTEGERs"},
                                    std::pair{rawPair, "r || s"}})
        expectSignerException([&] { signer.verify(data, bad); }, what);

    // Well-formed integers that are no signature: false.
    EXPECT_FALSE(signer.verify(data, Bytes{0x30, 0x06, 0x02, 0x01, 0x01, 0x02, 0x01, 0x01}));
}

TEST_F(Keys, CertificateKeyUsageBindsOnlyWhenCritical) {
    const Key& rsa = key(KeyPairType::RSA);
    const Bytes data = bytes("dados");
    // One signature serves the four rows, because each certificate is made over the same RSA key.
    const Bytes sig = PrivateKeySigner(rsa.privateKey, SignatureType::SHA256_RSA).sign(data);
    // The bool says whether verify accepts the certificate. The first two rows differ in
    // criticality alone: keyEncipherment without digitalSignature bars verification when the
    // extension is critical. The last row requests no key usage extension.
    const std::pair<std::string, bool> rows[] = {{"critical,keyEncipherment", false},
                                                 {"keyEncipherment", true},
                                                 {"critical,digitalSignature,keyEncipherment", true},
                                                 {"", true}};
    for (const auto& [usage, accepted] : rows) {
        const std::string ext = usage.empty() ? "" : " -addext 'keyUsage=" + usage + "'";
        const auto r = sh("openssl req -new -x509 -key rsa.pem -subj /CN=teste -days 1 -outform DER -out cert.der" + ext);
        ASSERT_EQ(r.status, 0) << r.output;
        const CertificateSigner signer(platform::X509Certificate::fromDer(bytes(file("cert.der"))),
                                       SignatureType::SHA256_RSA);
        if (accepted) {
            EXPECT_TRUE(signer.verify(data, sig)) << usage;
        } else {
            expectSignerException([&] { signer.verify(data, sig); }, usage);
        }
        // A certificate holds no private key, so signing is unsupported whatever its usage says.
        EXPECT_THROW(signer.sign(data), platform::UnsupportedOperationError);
    }
}

TEST_F(Keys, DecoratorsCarrySignaturesAsText) {
    const Key& rsa = key(KeyPairType::RSA);
    const auto inner = std::make_shared<KeyPairSigner>(rsa.privateKey, rsa.publicKey, SignatureType::SHA1_RSA);
    const Bytes data = bytes("dados");
    const Bytes raw = inner->sign(data);

    const HexSigner hex(inner);
    const Bytes hexSig = hex.sign(data);
    EXPECT_EQ(hexSig.size(), 2 * raw.size());
    EXPECT_EQ(text(hexSig).find_first_not_of("0123456789abcdef"), std::string::npos);
    // Verify takes blanks and line ends around the text, and upper-case digits further down,
    // although sign writes lower case with nothing around it.
    EXPECT_TRUE(hex.verify(data, bytes("  " + text(hexSig) + "\r\n")));
    Bytes upper = hexSig;
    for (auto& c : upper) c = static_cast<std::uint8_t>(std::toupper(c));
    EXPECT_TRUE(hex.verify(data, upper));
    EXPECT_THROW(hex.verify(data, bytes("   ")), SignerException);  // no bytes: no RSA value

    const auto base64 = std::make_shared<Base64Signer>(inner);
    const Bytes b64 = base64->sign(data);
    EXPECT_EQ(text(b64).substr(76, 2), "\r\n");  // 256 bytes: lines of 76
    EXPECT_TRUE(base64->verify(data, b64));

    const AsStringSigner asText(base64);
    EXPECT_TRUE(asText.verifyAsString(data, asText.signAsString(data)));
    EXPECT_FALSE(asText.verifyAsString(bytes("outros"), asText.signAsString(data)));

    // Decorators nest and keep the inner verdicts.
    const HexSigner hexOverBase64(base64);
    // The inner text, line breaks included, is written in hex, and verify undoes the two layers
    // from the outside in before the RSA check.
    EXPECT_TRUE(hexOverBase64.verify(data, hexOverBase64.sign(data)));
}

TEST_F(Keys, OneWaySignersAndAbsentArguments) {
    const Key& ec = key(KeyPairType::EC);
    EXPECT_THROW(PrivateKeySigner(ec.privateKey, SignatureType::SHA256_ECDSA).verify(Bytes{1}, Bytes{1}),
                 platform::UnsupportedOperationError);
    EXPECT_THROW(PublicKeySigner(ec.publicKey, SignatureType::SHA256_ECDSA).sign(Bytes{1}),
                 platform::UnsupportedOperationError);
    // Returns the exception text, or the word built when the constructor went through, so a
    // missing check shows up as a readable difference between two strings.
    const auto absent = [](auto&& make) {
        try {
            make();
            return std::string("built");
        } catch (const digitalsignatures::util::AssertionFailedException& e) {
            return std::string(e.what());
        }
    };
    EXPECT_EQ(absent([] { PrivateKeySigner(nullptr, SignatureType::SHA1_RSA); }), "error.notNull");
    EXPECT_EQ(absent([] { PublicKeySigner(nullptr, SignatureType::SHA1_RSA); }), "error.notNull");
    EXPECT_EQ(absent([] { CertificateSigner(nullptr, SignatureType::SHA1_RSA); }), "error.notNull");
    EXPECT_EQ(absent([&] { KeyPairSigner(ec.privateKey, nullptr, SignatureType::SHA1_ECDSA); }), "error.notNull");
    EXPECT_EQ(absent([] { Base64Signer(nullptr); }), "error.notNull");
}

// The JDK's engines over the same keys: they accept each of our signatures,
// we accept each of theirs, and both sides refuse the same broken inputs.
// One difference stays on purpose: the JDK will not make SHA1withDSA
// signatures with a 2048-bit DSA key (it still verifies them); we do.
TEST_F(Keys, TheJdkAgrees) {
    if (testenv::run("java -version").status != 0) GTEST_SKIP() << "no java on PATH";
    // Request lines for the Java program. Answers come back one per line in the same order, so an
    // append here must go with an append to expected; otherwise later answers are compared with
    // the wrong entry.
    std::string cases;
    std::vector<std::pair<std::string, std::string>> expected;  // answer, what
    const auto keyAlg = [](SignatureType t) { return std::string(digitalsignatures::crypt::getAlgorithm(getKeyPairType(t))); };
    // Numbers the files of a type: d for data, s for our signature, t truncated, a altered, j for
    // what the JDK signs. The second loop counts the same way to find j again.
    int n = 0;
    for (const SignatureType type : platform::enums::values<SignatureType>()) {
        const Key& k = key(getKeyPairType(type));
        const std::string alg(getAlgorithm(type));
        const Bytes data = dataFor(type);
        const KeyPairSigner signer(k.privateKey, k.publicKey, type);
        const Bytes ours = signer.sign(data);
        const std::string id = std::to_string(n++);
        put("d" + id, data);
        put("s" + id, ours);
        Bytes truncated(ours.begin(), ours.end() - 1);
        put("t" + id, truncated);
        Bytes altered = ours;
        altered.back() ^= 1;
        put("a" + id, altered);
        const std::string head = " " + alg + " " + keyAlg(type) + " ";
        cases += "verify" + head + k.name + ".pub.der d" + id + " s" + id + "\n";
        expected.emplace_back("true", alg + " ours");
        cases += "verify" + head + k.name + ".pub.der d" + id + " a" + id + "\n";
        // The expected answer is what our verifier says to the same bytes, so this row tests
        // agreement between the two sides and not a fixed result.
        expected.emplace_back(signer.verify(data, altered) ? "true" : "false", alg + " altered");
        cases += "verify" + head + k.name + ".pub.der d" + id + " t" + id + "\n";
        expected.emplace_back("SignatureException", alg + " truncated");
        cases += "sign" + head + k.name + ".p8 d" + id + " j" + id + "\n";
        const bool jdkRefuses = type == SignatureType::SHA1_DSA;
        expected.emplace_back(jdkRefuses ? "InvalidKeyException" : "signed", alg + " JDK signs");
    }
    // Raw inputs outside the limits, on the verifying side of the JDK.
    put("h19", Bytes(19, 1));
    put("h65", Bytes(65, 1));
    // Uses the signature file of the NONE_DSA row by its enum ordinal, which fits as long as
    // values() lists the types in ordinal order.
    cases += "verify NONEwithDSA DSA dsa.pub.der h19 s" + std::to_string(platform::enums::ordinal(SignatureType::NONE_DSA)) + "\n";
    expected.emplace_back("SignatureException", "NONEwithDSA 19 bytes");
    // A genuine signature over 64 bytes, so that what the JDK objects to is the 65-byte input and
    // not the signature.
    put("e64", key(KeyPairType::EC).privateKey->sign(platform::SignatureScheme::NONE_ECDSA, Bytes(64, 1)));
    cases += "verify NONEwithECDSA EC ec.pub.der h65 e64\n";
    expected.emplace_back("ArrayIndexOutOfBoundsException", "NONEwithECDSA 65 bytes");
    testenv::writeFile(dir_->path() / "cases", cases);

    // The source file is run directly, without a compile step, in the key folder, so the names in
    // the cases resolve. Standard error is mixed in, and an extra line from it fails the count
    // below.
    const auto r = sh("java '" + (testenv::fixturesDir() / "java" / "SignerPeer.java").string() + "' cases");
    ASSERT_EQ(r.status, 0) << r.output;
    std::vector<std::string> answers;
    std::size_t start = 0;
    // Cuts the output at line feeds; text after the last one is dropped, so the program must end
    // its last line.
    for (std::size_t end; (end = r.output.find('\n', start)) != std::string::npos; start = end + 1)
        answers.push_back(r.output.substr(start, end - start));
    ASSERT_EQ(answers.size(), expected.size()) << r.output;
    for (std::size_t i = 0; i < answers.size(); ++i) EXPECT_EQ(answers[i], expected[i].first) << expected[i].second;

    // What the JDK signed verifies here.
    n = 0;
    for (const SignatureType type : platform::enums::values<SignatureType>()) {
        // The number advances before the skip. Were the skipped type not counted, the types after
        // it would read the j file of a neighbour.
        const std::string id = std::to_string(n++);
        if (type == SignatureType::SHA1_DSA) continue;
        const Key& k = key(getKeyPairType(type));
        EXPECT_TRUE(PublicKeySigner(k.publicKey, type).verify(dataFor(type), bytes(file("j" + id)))) << getAlgorithm(type);
    }
}
