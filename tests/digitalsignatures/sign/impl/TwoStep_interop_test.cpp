/*
 * Exercises signing in two steps: the signer yields the attribute bytes to sign, openssl signs
 * them with the fixture key, and the signer packs the result into a CMS package. Both steps
 * rebuild the attributes from their arguments, so date, content and certificate must be the same
 * in each. The packages are then judged by openssl, by the signer's own check and by the P7S
 * validator, while other tests read the DER directly. The signer and the tests share one
 * parameters object, and files pass between helpers through a temporary directory.
 */
#include "digitalsignatures/sign/impl/BouncyCastlePKCS7Signer.hpp"

#include <gtest/gtest.h>

#include <chrono>

#include "digitalsignatures/sign/SignerException.hpp"
#include "digitalsignatures/util/P7SValidatorUtil.hpp"
#include "platform/Der.hpp"
#include "platform/DigestAlgorithm.hpp"
#include "platform/cms/Attribute.hpp"
#include "platform/cms/SignedData.hpp"
#include "support/IcpPki.hpp"
#include "support/TestEnv.hpp"

using digitalsignatures::sign::PKCS7SignatureParameters;
using digitalsignatures::sign::SignerException;
using digitalsignatures::sign::impl::BouncyCastlePKCS7Signer;
namespace cms = platform::cms;
namespace der = platform::der;
using Bytes = std::vector<std::uint8_t>;

namespace {

Bytes bytesOf(const std::string& s) { return {s.begin(), s.end()}; }
std::string textOf(const Bytes& b) { return {b.begin(), b.end()}; }

// Takes seconds since the epoch, negative before 1970, and scales them to the milliseconds
// DateValue is built from.
platform::DateValue at(std::int64_t seconds) {
    return platform::DateValue(std::chrono::milliseconds(seconds * 1000));
}

class TwoStepTest : public ::testing::Test {
protected:
    // One file serves twice: openssl gets it as -CAfile, and the validator reads its trust anchors
    // from it.
    void SetUp() override {
        testenv::writeFile(dir / "chain.pem", testenv::readFile(testenv::icpPki() / "issuing.pem") +
                                                  testenv::readFile(testenv::icpPki() / "root.pem"));
    }

    // The bytes signed elsewhere: openssl dgst with the person's key.
    Bytes externalSignature(const Bytes& toSign, const std::string& digest = "sha512") {
        // The attribute bytes go out whole, not as a digest, because openssl dgst hashes the file
        // itself before signing.
        testenv::writeFile(dir / "tbs.der", textOf(toSign));
        auto r = testenv::run("openssl dgst -" + digest + " -sign " + (testenv::icpPki() / "person.key").string() +
                              " -out " + (dir / "sig.bin").string() + " " + (dir / "tbs.der").string() + " 2>&1");
        EXPECT_EQ(r.status, 0) << r.output;
        return bytesOf(testenv::readFile(dir / "sig.bin"));
    }

    // Returns openssl's exit status, 0 when the package verifies. The content it extracts lands in
    // out.bin, so a test that reads that file must call this first. With -binary the bytes escape
    // newline translation, and -cades adds the check of the signing certificate attribute.
    int opensslVerify(const Bytes& package) {
        testenv::writeFile(dir / "p.der", textOf(package));
        return testenv::run("openssl cms -verify -binary -cades -inform DER -in " + (dir / "p.der").string() +
                            " -CAfile " + (dir / "chain.pem").string() + " -out " + (dir / "out.bin").string() +
                            " 2>&1")
            .status;
    }

    // Shared with the signer below, so a setter called in a test affects its next call. Members
    // initialise in declaration order: this one must precede signer, and person must precede when,
    // which reads its validity.
    std::shared_ptr<PKCS7SignatureParameters> parameters = std::make_shared<PKCS7SignatureParameters>();
    BouncyCastlePKCS7Signer signer{parameters};
    platform::X509CertificatePtr person = platform::X509Certificate::fromDer(testenv::icpDer("person"));
    // A signing time within the certificate's validity, whenever the fixture
    // was made; on a whole minute, so that a second later moves one digit.
    const platform::DateValue when = std::chrono::floor<std::chrono::minutes>(person->getNotBefore()) + std::chrono::hours(1);
    testenv::TempDir dir;
    // The explicit length carries the content past its embedded NUL, where a plain C string would
    // end. The literal has 35 characters, so 36 also takes in its closing NUL.
    const Bytes content = bytesOf(std::string("conteudo assinado em dois passos\n\x00\xff", 36));
};

TEST_F(TwoStepTest, ExternalSha512SignatureMakesAPackageOpensslVerifies) {
    const Bytes toSign = signer.getBytesToSign(when, content, *person);
    const Bytes package = signer.generateCMSPackage(when, content, *person, externalSignature(toSign));
    // A fatal check, since the next line reads the file that a successful run writes.
    ASSERT_EQ(opensslVerify(package), 0);
    EXPECT_EQ(testenv::readFile(dir / "out.bin"), textOf(content));
    EXPECT_TRUE(signer.verify(content, package));

    const auto view = cms::SignedDataView::read(package);
    ASSERT_EQ(view.certificates().size(), 1u);  // the signer's certificate, not its chain
    EXPECT_TRUE(view.crls().empty());
    // The package signs exactly the bytes of step one.
    EXPECT_EQ(view.signerInfo(0).signedAttributesAsSigned(), std::optional(toSign));

    // The package carries the signer's certificate alone: its CA is an anchor.
    const auto anchors = platform::TrustAnchors::fromFile((dir / "chain.pem").string());
    const auto result = digitalsignatures::util::P7SValidatorUtil::validateP7S(package, std::nullopt, nullptr, anchors);
    EXPECT_TRUE(result.getSignatures().at(0).isSignatureValid());
    // No policy was set on the parameters, so this is the one the signer picks by default.
    EXPECT_EQ(result.getSignatures().at(0).getPolitica()->getId(), std::optional<std::string>("2.16.76.1.7.1.1.2.3"));
}

TEST_F(TwoStepTest, Sha256SignatureIsWrittenAndRefused) {
    const Bytes toSign = signer.getBytesToSign(when, content, *person);
    // The attributes are the same as for SHA-512, but the signature covers their SHA-256 digest.
    // Packing does not compare the two, so the mismatch shows only on verification.
    const Bytes package = signer.generateCMSPackage(when, content, *person, externalSignature(toSign, "sha256"));
    EXPECT_NE(opensslVerify(package), 0);
    EXPECT_FALSE(signer.verify(content, package));
}

TEST_F(TwoStepTest, BytesToSignHoldTheFiveAttributes) {
    const Bytes toSign = signer.getBytesToSign(when, content, *person);
    // 0x31 is the DER tag of a SET. CMS signs the attributes in this form, although the package
    // stores them under a context tag.
    ASSERT_EQ(toSign.front(), 0x31);
    const auto set = der::readSingle(toSign);
    EXPECT_EQ(set.elements().size(), 5u);
    EXPECT_EQ(cms::octetStringValue(*cms::findAttributeValue(set, cms::oid::MessageDigest)),
              platform::digest(platform::DigestAlgorithm::SHA512, content));
    EXPECT_EQ(cms::findAttributeValue(set, cms::oid::SigningTime)->raw()[0], der::tag::UtcTime);
    EXPECT_EQ(cms::findAttributeValue(set, cms::oid::SigningTime)->time(), when);

    // SigningCertificateV2 { { ESSCertIDv2 { {sha512}, hash, issuerSerial } } }
    const auto certId = cms::findAttributeValue(set, cms::oid::SigningCertificateV2)->elements().at(0).elements().at(0);
    const auto parts = certId.elements();
    // Three parts means the hash algorithm is written out; ESSCertIDv2 lets it be left out only
    // when it is SHA-256.
    ASSERT_EQ(parts.size(), 3u);
    EXPECT_EQ(parts[0].elements().size(), 1u);  // no parameters
    EXPECT_EQ(parts[0].elements()[0].oid(), "2.16.840.1.101.3.4.2.3");
    EXPECT_EQ(cms::octetStringValue(parts[1]), platform::digest(platform::DigestAlgorithm::SHA512, person->getEncoded()));
    const auto issuerSerial = parts[2].elements();
    // Context tag 4 is the directoryName choice of GeneralName; the certificate's serial number
    // follows the issuer names.
    EXPECT_TRUE(issuerSerial.at(0).elements().at(0).isContext(4));
    EXPECT_EQ(issuerSerial.at(1).raw()[0], der::tag::Integer);

    // The same date gives the same bytes; a second later only the signing time moves.
    EXPECT_EQ(signer.getBytesToSign(when, content, *person), toSign);
    const Bytes later = signer.getBytesToSign(when + std::chrono::seconds(1), content, *person);
    // Equal sizes are required before the loop, which indexes both arrays by the length of the
    // first.
    ASSERT_EQ(later.size(), toSign.size());
    std::size_t differ = 0;
    for (std::size_t i = 0; i < later.size(); ++i) differ += later[i] != toSign[i] ? 1 : 0;
    EXPECT_EQ(differ, 1u);

    // cryptAlg plays no part.
    parameters->setCryptAlg(std::string(BouncyCastlePKCS7Signer::CMS_CRYPT_ALG_SHA256WITHRSA));
    EXPECT_EQ(signer.getBytesToSign(when, content, *person), toSign);
}

TEST_F(TwoStepTest, PolicyFollowsTheTimeStampFlags) {
    struct Case {
        bool useTimestamp;
        bool forAdrb;
        std::string policy;
    };
    // The ADRB flag matters here together with the time stamp flag: with both set, the policy is
    // again the one used with neither. Each round sets both flags, so nothing carries over from
    // the previous case.
    for (const auto& c : std::vector<Case>{{false, false, "2.16.76.1.7.1.1.2.3"},
                                           {true, false, "2.16.76.1.7.1.2.2.3"},
                                           {true, true, "2.16.76.1.7.1.1.2.3"}}) {
        parameters->setUseTimestamp(c.useTimestamp);
        parameters->setUseTimestampForADRB(c.forAdrb);
        const Bytes toSign = signer.getBytesToSign(when, content, *person);
        const auto value = cms::findAttributeValue(der::readSingle(toSign), "1.2.840.113549.1.9.16.2.15");
        ASSERT_TRUE(value);
        EXPECT_EQ(value->elements().at(0).oid(), c.policy) << c.useTimestamp << c.forAdrb;
        // No token is asked for or attached.
        const Bytes package = signer.generateCMSPackage(when, content, *person, externalSignature(toSign));
        EXPECT_FALSE(cms::SignedDataView::read(package).signerInfo(0).unsignedAttributes());
    }
}

TEST_F(TwoStepTest, DatesAUtcTimeCannotHoldAreRefused) {
    // 1949-12-31T23:59:59Z, 2050-01-01T00:00:00Z; the edges themselves pass.
    EXPECT_THROW(signer.getBytesToSign(at(-631152001), content, *person), SignerException);
    EXPECT_THROW(signer.getBytesToSign(at(2524608000), content, *person), SignerException);
    // Step two checks the date on its own account, so it refuses even when step one was never
    // called; the signature is only filler.
    EXPECT_THROW(signer.generateCMSPackage(at(2524608000), content, *person, Bytes(256, 1)), SignerException);
    // These are 1950-01-01T00:00:00Z and 2049-12-31T23:59:59Z, the ends of the range that
    // UTCTime's two-digit year can express in certificates and CMS.
    EXPECT_NO_THROW(signer.getBytesToSign(at(-631152000), content, *person));
    EXPECT_NO_THROW(signer.getBytesToSign(at(2524607999), content, *person));
}

}  // namespace
