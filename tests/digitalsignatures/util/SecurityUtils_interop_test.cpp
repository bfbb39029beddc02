// The file readers against what the openssl command line writes.
#include "digitalsignatures/util/SecurityUtils.hpp"

#include <gtest/gtest.h>

#include <sstream>
#include <streambuf>

#include "digitalsignatures/util/AssertionFailedException.hpp"
#include "platform/keys/InvalidKeyError.hpp"
#include "support/ParamNames.hpp"
#include "support/TestEnv.hpp"
#include "support/Trickle.hpp"

using digitalsignatures::cert::CertificateType;
using digitalsignatures::crypt::KeyPairType;
using digitalsignatures::crypt::KeyType;
using digitalsignatures::util::AssertionFailedException;
using digitalsignatures::util::SecurityUtils;

namespace {

using Bytes = std::vector<std::uint8_t>;

Bytes bytes(const std::string& s) { return {s.begin(), s.end()}; }

using testenv::Trickle;

// One key of each algorithm and a certificate, written by openssl in PEM
// and DER.
class FileReaders : public ::testing::Test {
protected:
    // Runs once per suite, not per test, because generating keys is slow. KeyFiles inherits it and
    // is a suite of its own, so the files are made again for it.
    static void SetUpTestSuite() {
        dir_ = new testenv::TempDir();
        // With set -e the script stops at the first failing command, so the status checked below
        // covers each step.
        const std::string script = "cd '" + dir_->path().string() + "' && set -e\n"
            "openssl genpkey -algorithm RSA -pkeyopt rsa_keygen_bits:2048 -out rsa.pem\n"
            "openssl genpkey -algorithm EC -pkeyopt ec_paramgen_curve:P-256 -out ec.pem\n"
            "openssl genpkey -genparam -algorithm DSA -pkeyopt dsa_paramgen_bits:2048 -out dsa.param\n"
            "openssl genpkey -paramfile dsa.param -out dsa.pem\n"
            "for k in rsa ec dsa; do\n"
            "  openssl pkcs8 -topk8 -nocrypt -in $k.pem -outform DER -out $k.der\n"
            "  openssl pkey -in $k.pem -pubout -out $k.pub.pem\n"
            "  openssl pkey -in $k.pem -pubout -outform DER -out $k.pub.der\n"
            "done\n"
            "openssl pkcs8 -topk8 -in rsa.pem -passout pass:secret -out rsa.enc.pem\n"
            "openssl pkey -in rsa.pem -traditional -out rsa.trad.pem\n"
            "openssl req -x509 -key rsa.pem -subj /CN=Leitura -days 30 -out cert.pem\n"
            "openssl x509 -in cert.pem -outform DER -out cert.der\n"
            "openssl x509 -in cert.pem -text -out cert.txt\n";
        // The quoted heredoc marker keeps the outer shell from expanding $k; the inner bash does
        // that in its loop.
        const auto r = testenv::run("bash -c \"$(cat <<'EOS'\n" + script + "EOS\n)\" 2>&1");
        ASSERT_EQ(r.status, 0) << r.output;
    }
    // Deletes the directory before the next suite creates its own, and clears the pointer so that
    // no stale one remains.
    static void TearDownTestSuite() {
        delete dir_;
        dir_ = nullptr;
    }
    static std::string file(const std::string& name) { return testenv::readFile(dir_->path() / name); }
    static testenv::TempDir* dir_;
};
testenv::TempDir* FileReaders::dir_ = nullptr;

// name selects the files, so "rsa" leads to rsa.pem, rsa.der and the rsa.pub files; other is an
// algorithm the key does not have.
struct KeyCase {
    std::string name;  // file stem
    KeyPairType type;
    KeyPairType other;
};

void PrintTo(const KeyCase& c, std::ostream* os) { *os << c.name; }

class KeyFiles : public FileReaders, public ::testing::WithParamInterface<KeyCase> {};

}  // namespace

TEST_P(KeyFiles, ReadBothFormsToOpensslsEncodings) {
    const auto& c = GetParam();
    // openssl's DER output is the reference for both forms: a key read from PEM must encode to the
    // same bytes as one read from DER.
    const Bytes pkcs8 = bytes(file(c.name + ".der"));
    const Bytes spki = bytes(file(c.name + ".pub.der"));
    for (const std::string form : {".pem", ".der"}) {
        SCOPED_TRACE(form);
        // For "rsa" the loop reads rsa.pem and rsa.der here, and rsa.pub.pem and rsa.pub.der for
        // the public key.
        const auto key = SecurityUtils::getPrivateKeyFromPKCS8File(bytes(file(c.name + form)), c.type);
        EXPECT_EQ(key->keyAlgorithm(), getKeyAlgorithm(c.type));
        EXPECT_EQ(key->getEncoded(), pkcs8);
        const auto pub = SecurityUtils::getPublicKeyFromX509File(bytes(file(c.name + ".pub" + form)), c.type);
        EXPECT_EQ(pub->getEncoded(), spki);
    }
}

// The requested type is checked against the key in the data and does not merely label it.
// DIFFIE_HELLMAN must be refused as well, whichever of the three keys is given.
TEST_P(KeyFiles, KeyOfAnotherAlgorithmIsInvalidKeyData) {
    const auto& c = GetParam();
    EXPECT_THROW(SecurityUtils::getPrivateKeyFromPKCS8File(bytes(file(c.name + ".der")), c.other),
                 platform::InvalidKeyError);
    EXPECT_THROW(SecurityUtils::getPublicKeyFromX509File(bytes(file(c.name + ".pub.pem")), c.other),
                 platform::InvalidKeyError);
    EXPECT_THROW(SecurityUtils::getPrivateKeyFromPKCS8File(bytes(file(c.name + ".der")), KeyPairType::DIFFIE_HELLMAN),
                 platform::InvalidKeyError);
}

TEST_P(KeyFiles, StreamsAreReadToTheirEndOneByteAtATime) {
    const auto& c = GetParam();
    // A single read may deliver less than the whole file, so the readers have to continue to the
    // end of the stream. The private key goes through as DER and the public one as PEM, which
    // covers both forms.
    Trickle priv(file(c.name + ".der")), pub(file(c.name + ".pub.pem"));
    EXPECT_EQ(SecurityUtils::getPrivateKeyFromPKCS8File(priv.in, c.type)->getEncoded(), bytes(file(c.name + ".der")));
    EXPECT_EQ(SecurityUtils::getPublicKeyFromX509File(pub.in, c.type)->getEncoded(), bytes(file(c.name + ".pub.der")));
}

INSTANTIATE_TEST_SUITE_P(Algorithms, KeyFiles,
                         ::testing::Values(KeyCase{"rsa", KeyPairType::RSA, KeyPairType::EC},
                                           KeyCase{"ec", KeyPairType::EC, KeyPairType::RSA},
                                           KeyCase{"dsa", KeyPairType::DSA, KeyPairType::EC}),
                         testenv::caseName);

TEST_F(FileReaders, OnlyUnencryptedPkcs8IsAPrivateKeyFile) {
    // An encrypted PKCS#8 key, the traditional RSA form, a public key and a certificate: each is a
    // valid file of another kind, yet all give the same error.
    for (const char* name : {"rsa.enc.pem", "rsa.trad.pem", "rsa.pub.der", "cert.der"}) {
        SCOPED_TRACE(name);
        EXPECT_THROW(SecurityUtils::getPrivateKeyFromPKCS8File(bytes(file(name)), KeyPairType::RSA),
                     platform::InvalidKeyError);
    }
    // The reverse mix-up, a private key where a public one is expected, fails in the same way.
    EXPECT_THROW(SecurityUtils::getPublicKeyFromX509File(bytes(file("rsa.der")), KeyPairType::RSA),
                 platform::InvalidKeyError);
}

TEST_F(FileReaders, CertificateInPemDerOrAfterItsDumpReadsToTheSameCertificate) {
    // The certificate read from DER is the reference for the other forms.
    const auto der = SecurityUtils::getCertificateFromFile(bytes(file("cert.der")), CertificateType::X509);
    EXPECT_EQ(der->getSubjectCommonName(), "Leitura");
    // cert.txt has openssl's readable dump in front of the PEM block, so the reader must skip text
    // before the BEGIN line.
    for (const char* name : {"cert.pem", "cert.txt"}) {
        SCOPED_TRACE(name);
        EXPECT_EQ(*SecurityUtils::getCertificateFromFile(bytes(file(name)), CertificateType::X509), *der);
        // Repeats the check through the stream overload, which must agree with the one taking
        // bytes.
        Trickle in(file(name));
        EXPECT_EQ(*SecurityUtils::getCertificateFromFile(in.in, CertificateType::X509), *der);
    }
    Trickle in(file("cert.der"));
    EXPECT_EQ(*SecurityUtils::getCertificateFromFile(in.in, CertificateType::X509), *der);
}

TEST_F(FileReaders, DataThatIsNoCertificateIsTheParsingFailure) {
    for (const char* name : {"rsa.der", "rsa.pem"}) {
        SCOPED_TRACE(name);
        EXPECT_THROW(SecurityUtils::getCertificateFromFile(bytes(file(name)), CertificateType::X509),
                     platform::CertificateParsingError);
    }
    // An empty stream counts as unparsable certificate data, while an empty byte vector already
    // fails the argument check in the test below.
    std::istringstream empty;
    EXPECT_THROW(SecurityUtils::getCertificateFromFile(empty, CertificateType::X509), platform::CertificateParsingError);
}

TEST(SecurityUtils, EmptyBytesAndEmptyKeyStreamsFailTheArgumentCheck) {
    const Bytes none;
    // Each call gets a stream of its own, so the first read cannot affect the second.
    std::istringstream empty1, empty2;
    // Runs the call and compares the exact message. An exception of another type is not caught
    // here and fails the test.
    const auto expectEmpty = [](const auto& call) {
        try {
            call();
            ADD_FAILURE() << "no failure";
        } catch (const AssertionFailedException& e) {
            EXPECT_STREQ(e.what(), "Objeto sem Conteudo");
        }
    };
    expectEmpty([&] { SecurityUtils::getCertificateFromFile(none, CertificateType::X509); });
    expectEmpty([&] { SecurityUtils::getPrivateKeyFromPKCS8File(none, KeyPairType::RSA); });
    expectEmpty([&] { SecurityUtils::getPublicKeyFromX509File(none, KeyPairType::RSA); });
    expectEmpty([&] { SecurityUtils::getSecretKeyFromFile(none, KeyType::AES); });
    // Key streams differ from certificate streams: when empty, they fail the argument check like
    // empty bytes.
    expectEmpty([&] { SecurityUtils::getPrivateKeyFromPKCS8File(empty1, KeyPairType::RSA); });
    expectEmpty([&] { SecurityUtils::getPublicKeyFromX509File(empty2, KeyPairType::EC); });
}

// A secret key file has no structure to parse: its raw bytes become the key, and the type supplies
// only the algorithm name.
TEST(SecurityUtils, SecretKeyIsTheBytesUnderTheTypesAlgorithm) {
    const Bytes raw{1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16};
    const auto key = SecurityUtils::getSecretKeyFromFile(raw, KeyType::AES);
    EXPECT_EQ(key.algorithm(), "AES");
    EXPECT_EQ(key.getEncoded(), raw);
    // Not compared with what the algorithm takes.
    EXPECT_EQ(SecurityUtils::getSecretKeyFromFile(Bytes(3, 9), KeyType::DESEDE).algorithm(), "DESede");
}
