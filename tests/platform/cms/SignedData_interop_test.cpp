/*
 * Builds CMS SignedData packages for the openssl command to verify, and reads packages that
 * openssl has signed. A SignedDataBuilder collects content, signers and certificates until encode
 * turns them into bytes; a SignedDataView reads such bytes, and its pieces can go into a new
 * builder to co-sign a package. Content has to be set before addSigner, because the signed
 * attributes include its digest. The fixture's temporary directory carries files between the tests
 * and the commands, and content.bin in it is what packages without content are verified against.
 */
#include "platform/cms/SignedData.hpp"

#include <gtest/gtest.h>

#include <openssl/pem.h>

#include <algorithm>

#include "platform/DerWriter.hpp"
#include "platform/keys/SoftwarePrivateKey.hpp"
#include "platform/keystore/pkcs11/Pkcs11KeyStore.hpp"
#include "support/IcpPki.hpp"
#include "support/SoftHsm.hpp"
#include "support/TestEnv.hpp"

using namespace platform;
using namespace platform::cms;
using Bytes = std::vector<std::uint8_t>;

namespace {

Bytes bytesOf(const std::string& s) { return {s.begin(), s.end()}; }
std::string textOf(const Bytes& b) { return {b.begin(), b.end()}; }

std::shared_ptr<const SoftwarePrivateKey> pkiKey(const std::string& name) {
    const std::string pem = testenv::readFile(testenv::icpPki() / (name + ".key"));
    // The BIO reads straight from pem without copying it, so pem has to live until the key has
    // been parsed.
    ossl::BioPtr bio(BIO_new_mem_buf(pem.data(), static_cast<int>(pem.size())));
    return std::make_shared<SoftwarePrivateKey>(
        ossl::EvpPkeyPtr(PEM_read_bio_PrivateKey(bio.get(), nullptr, nullptr, nullptr)));
}

X509CertificatePtr pkiCert(const std::string& name) { return X509Certificate::fromDer(testenv::icpDer(name)); }

// With signingTime left out the setup holds nullopt, and the other fields of SignerSetup keep
// their defaults.
SignerSetup setupOf(X509CertificatePtr certificate, DigestAlgorithm digest = DigestAlgorithm::SHA256,
                  std::optional<DateValue> signingTime = std::nullopt) {
    SignerSetup setup;
    setup.certificate = std::move(certificate);
    setup.digest = digest;
    setup.signingTime = signingTime;
    return setup;
}

// Looks for one unbroken run of bytes, so a piece that had been encoded anew with, say, another
// form of length would not be found.
bool contains(const Bytes& haystack, std::span<const std::uint8_t> needle) {
    return std::search(haystack.begin(), haystack.end(), needle.begin(), needle.end()) != haystack.end();
}

class SignedDataTest : public ::testing::Test {
protected:
    // Both CA certificates go into the file passed as -CAfile, so openssl can build the chain even
    // though the packages made here carry just the signers' own certificates.
    void SetUp() override {
        testenv::writeFile(dir / "chain.pem", testenv::readFile(testenv::icpPki() / "issuing.pem") +
                                                  testenv::readFile(testenv::icpPki() / "root.pem"));
    }

    // openssl cms -verify of a DER package: the exit status, and the
    // content it gives back in `content`.
    int opensslVerify(const Bytes& package, std::string* content = nullptr, const std::string& extra = "") {
        testenv::writeFile(dir / "p.der", textOf(package));
        // Removes the output of an earlier call, so that old content cannot be read as the result
        // of this one.
        std::filesystem::remove(dir / "out.bin");
        auto r = testenv::run("openssl cms -verify -binary -inform DER -in " + (dir / "p.der").string() +
                              " -CAfile " + (dir / "chain.pem").string() + " -out " + (dir / "out.bin").string() +
                              " " + extra);
        if (r.status != 0) ADD_FAILURE() << r.output;
        // On failure content keeps its former value, so callers check the status as well.
        if (content && r.status == 0) *content = testenv::readFile(dir / "out.bin");
        return r.status;
    }

    // Signs the fixture's content with the company key. It leaves content.bin in the directory,
    // which later verification of a detached package relies on.
    Bytes opensslSign(const std::string& options) {
        const auto pki = testenv::icpPki();
        testenv::writeFile(dir / "content.bin", content);
        // With -binary the bytes are signed as they are; without it openssl would first turn the
        // LF in the content into CR LF.
        auto r = testenv::run("openssl cms -sign -binary -outform DER -in " + (dir / "content.bin").string() +
                              " -signer " + (pki / "company.pem").string() + " -inkey " +
                              (pki / "company.key").string() + " " + options + " -out " + (dir / "os.der").string());
        EXPECT_EQ(r.status, 0) << r.output;
        return bytesOf(testenv::readFile(dir / "os.der"));
    }

    testenv::TempDir dir;
    // The length is given because the literal holds a NUL: 17 characters of text, then LF, 00 and
    // FF make 20 bytes. Without it the string would end after the LF.
    const std::string content = std::string("conteudo assinado\n\x00\xff", 20);
};

TEST_F(SignedDataTest, AKeySignsTheSignedAttributesAndOpensslVerifies) {
    const auto key = pkiKey("person");
    for (const auto digest : {DigestAlgorithm::SHA1, DigestAlgorithm::SHA256, DigestAlgorithm::SHA512}) {
        SCOPED_TRACE(std::string(algorithmName(digest)));
        SignedDataBuilder b;
        b.setContent(bytesOf(content));
        // The time carries 123 milliseconds, while a CMS signing time is written in whole seconds.
        const SignerSetup setup =
            setupOf(pkiCert("person"), digest, DateValue(std::chrono::milliseconds(1'700'000'000'123)));
        // What addSigner returns is the encoded SignerInfo, compared further down with the one
        // found in the package.
        const Bytes signerInfo = b.addSigner(setup, *key);
        b.addCertificate(*setup.certificate);
        const Bytes package = b.encode();
        std::string back;
        ASSERT_EQ(opensslVerify(package, &back), 0);
        EXPECT_EQ(back, content);

        // Read back: version 1, the signer as added, its signed attributes what was signed.
        const auto view = SignedDataView::read(package);
        EXPECT_EQ(view.version(), 1);
        ASSERT_EQ(view.signerInfos().size(), 1u);
        EXPECT_TRUE(std::ranges::equal(view.signerInfos()[0].raw(), signerInfo));
        const auto si = view.signerInfo(0);
        EXPECT_TRUE(si.sidMatches(*setup.certificate));
        EXPECT_EQ(si.digestAlgorithmOid(), oidOf(digest));
        // The attributes are worked out a second time from the same setup and content, so this
        // also requires signedAttributesFor to give the same bytes on each call.
        EXPECT_EQ(*si.signedAttributesAsSigned(), signedAttributesFor(setup, oid::Data, bytesOf(content)));
    }
}

TEST_F(SignedDataTest, ATokenKeySignsWithoutLeavingTheToken) {
    testenv::SoftHsm hsm;
    hsm.token("tok", "1234");
    hsm.keyCert("tok", "1234", "rsa");
    hsm.keyCert("tok", "1234", "ec", testenv::SoftHsm::A3_POLICY, {.algorithm = "ec"});
    // The first slot in the module's list is used, so the token and its keys are set up before the
    // store opens the module.
    Pkcs11KeyStore store("name = t\nlibrary = " + hsm.module() + "\nslotListIndex = 0\n");
    Secret pin("1234");
    store.load(&pin);
    for (const std::string name : {"rsa", "ec"}) {
        SCOPED_TRACE(name);
        // The PIN goes to load alone; the keys are then fetched without a password of their own.
        const auto key = store.getKey(name, nullptr);
        ASSERT_TRUE(key);
        SignedDataBuilder b;
        b.setContent(bytesOf(content));
        const SignerSetup setup = setupOf(store.getCertificate(name), DigestAlgorithm::SHA1);
        b.addSigner(setup, *key);
        b.addCertificate(*setup.certificate);
        testenv::writeFile(dir / "p.der", textOf(b.encode()));
        // With -noverify openssl leaves out the check of the certificate's chain, but still
        // verifies the signature and the digest of the content.
        auto r = testenv::run("openssl cms -verify -binary -inform DER -noverify -in " + (dir / "p.der").string() +
                              " -out " + (dir / "out.bin").string());
        EXPECT_EQ(r.status, 0) << r.output;
        EXPECT_EQ(testenv::readFile(dir / "out.bin"), content);
    }
}

TEST_F(SignedDataTest, ASignatureMadeElsewhereFitsThePreparedAttributes) {
    const SignerSetup setup =
        setupOf(pkiCert("person"), DigestAlgorithm::SHA512, DateValue(std::chrono::milliseconds(1'709'658'429'000)));
    const Bytes toSign = signedAttributesFor(setup, oid::Data, bytesOf(content));
    // 0x31 is the tag of a SET. CMS signs the attributes in this form, although inside the
    // SignerInfo they carry the tag [0], 0xA0, so signing the embedded bytes as they stand would
    // give a signature that does not verify.
    ASSERT_EQ(toSign[0], 0x31);
    testenv::writeFile(dir / "attrs.der", textOf(toSign));
    // The command hashes the whole attribute file with SHA-512 and signs that hash with the RSA
    // key, which is what the algorithm identifier passed to signerInfoFor has to declare.
    auto r = testenv::run("openssl dgst -sha512 -sign " + (testenv::icpPki() / "person.key").string() + " -out " +
                          (dir / "sig.bin").string() + " " + (dir / "attrs.der").string());
    ASSERT_EQ(r.status, 0) << r.output;
    const Bytes signature = bytesOf(testenv::readFile(dir / "sig.bin"));

    SignedDataBuilder b;
    b.setContent(bytesOf(content));
    b.addSignerInfo(signerInfoFor(setup, toSign, signatureAlgorithmIdentifier("RSA", setup.digest), signature));
    b.addCertificate(*setup.certificate);
    std::string back;
    EXPECT_EQ(opensslVerify(b.encode(), &back), 0);
    EXPECT_EQ(back, content);

    // A signature over other bytes is written all the same and refused by openssl.
    Bytes wrong = signature;
    // One flipped bit leaves the length as it was, so the package stays well formed and the
    // signature alone is what openssl can object to.
    wrong[10] ^= 1;
    SignedDataBuilder bad;
    bad.setContent(bytesOf(content));
    bad.addSignerInfo(signerInfoFor(setup, toSign, signatureAlgorithmIdentifier("RSA", setup.digest), wrong));
    bad.addCertificate(*setup.certificate);
    testenv::writeFile(dir / "bad.der", textOf(bad.encode()));
    // Runs the command directly, because opensslVerify records a test failure whenever openssl
    // refuses a package.
    EXPECT_NE(testenv::run("openssl cms -verify -binary -inform DER -in " + (dir / "bad.der").string() +
                           " -CAfile " + (dir / "chain.pem").string() + " -out /dev/null")
                  .status,
              0);
}

// Signers, certificates and CRLs of openssl's packages (DER, and BER as
// written in streaming mode) travel verbatim beside a new signer.
TEST_F(SignedDataTest, CoSigningCopiesTheExistingPiecesByteForByte) {
    for (const std::string options : {"-nodetach -cades", "-nodetach -stream"}) {
        SCOPED_TRACE(options);
        const Bytes existing = opensslSign(options);
        // The view can point into existing instead of owning its bytes, so existing must outlive
        // it.
        const auto old = SignedDataView::read(existing);
        ASSERT_TRUE(old.content());
        ASSERT_EQ(Bytes(old.content()->begin(), old.content()->end()), bytesOf(content));
        // A DER content is viewed where it lies; BER segments are gathered.
        const bool inPlace = old.content()->data() >= existing.data() &&
                             old.content()->data() < existing.data() + existing.size();
        EXPECT_EQ(inPlace, options == "-nodetach -cades");

        SignedDataBuilder b;
        b.setContent(*old.content());
        b.addSigner(setupOf(pkiCert("person"), DigestAlgorithm::SHA256, DateValue{}), *pkiKey("person"));
        b.addCertificate(*pkiCert("person"));
        b.addAllFrom(old);
        b.addCertificate(*pkiCert("company"));  // already there: kept once
        const Bytes package = b.encode();
        for (const auto& piece : old.signerInfos()) EXPECT_TRUE(contains(package, piece.raw()));
        for (const auto& piece : old.certificates()) EXPECT_TRUE(contains(package, piece.raw()));
        const auto view = SignedDataView::read(package);
        // One signer from openssl and one added here. Three certificates were offered besides
        // openssl's copying (person, the copied company, company again counted once), and two must
        // remain.
        EXPECT_EQ(view.signerInfos().size(), 2u);
        EXPECT_EQ(view.certificates().size(), 2u);
        std::string back;
        EXPECT_EQ(opensslVerify(package, &back), 0);  // both signers
        EXPECT_EQ(back, content);
    }
}

// Without its content a package keeps every other part as encoded and
// verifies against the content handed apart.
TEST_F(SignedDataTest, WithoutItsContentAPackageVerifiesAgainstTheContentApart) {
    // With no option openssl leaves the content out by itself, so the last case calls
    // withoutContent on a package that has none to remove.
    for (const std::string options : {"-nodetach -cades", "-nodetach -stream", ""}) {
        SCOPED_TRACE(options);
        const Bytes existing = opensslSign(options);
        const auto old = SignedDataView::read(existing);
        const Bytes detached = old.withoutContent();
        const auto view = SignedDataView::read(detached);
        EXPECT_FALSE(view.content());
        EXPECT_EQ(view.contentType(), old.contentType());
        EXPECT_EQ(view.version(), old.version());
        // Copies each element's bytes into a vector, since spans have no equality operator and the
        // two views point into different buffers.
        const auto raws = [](const std::vector<der::Element>& elements) {
            std::vector<Bytes> out;
            for (const auto& e : elements) out.emplace_back(e.raw().begin(), e.raw().end());
            return out;
        };
        EXPECT_EQ(raws(view.digestAlgorithms()), raws(old.digestAlgorithms()));
        EXPECT_EQ(raws(view.certificates()), raws(old.certificates()));
        EXPECT_EQ(raws(view.signerInfos()), raws(old.signerInfos()));
        // content.bin was written by opensslSign earlier in this pass and holds exactly the bytes
        // that were signed.
        EXPECT_EQ(opensslVerify(detached, nullptr, "-content " + (dir / "content.bin").string()), 0);
    }
}

TEST_F(SignedDataTest, AnUnsignedAttributeJoinsOneSignerAndTheRestStays) {
    const Bytes existing = opensslSign("-nodetach");
    const auto old = SignedDataView::read(existing);
    const auto signer = old.signerInfo(0);
    // A sequence with a single OID is enough, since the test looks at where the attribute goes and
    // not at a time stamp's meaning.
    const Attribute token{std::string(oid::SignatureTimeStampToken), {der::sequence({der::oid("1.2.3")})}};
    const Bytes once = signer.withAddedUnsignedAttribute(token);
    const Attribute other{"1.2.3.4", {der::null()}};
    // Starts from the result of the first call, so this one has to extend an existing set of
    // unsigned attributes, whereas the first had to create it.
    const Bytes twice = SignerInfoView::read(once).withAddedUnsignedAttribute(other);

    const auto stamped = SignerInfoView::read(twice);
    ASSERT_TRUE(stamped.unsignedAttributes());
    EXPECT_TRUE(findAttributeValue(*stamped.unsignedAttributes(), oid::SignatureTimeStampToken));
    EXPECT_TRUE(findAttributeValue(*stamped.unsignedAttributes(), "1.2.3.4"));
    // Everything before the unsigned attributes is the old SignerInfo's content.
    EXPECT_TRUE(contains(twice, der::readSingle(signer.raw()).content()));
    // Unsigned attributes lie outside the bytes that are signed, so adding them must leave both
    // the signature and the signed attributes untouched.
    EXPECT_EQ(stamped.signature(), signer.signature());
    EXPECT_EQ(*stamped.signedAttributesAsSigned(), *signer.signedAttributesAsSigned());

    SignedDataBuilder b;
    b.setContent(*old.content());
    b.addAllFrom(old);
    // Index 0 is the signer that addAllFrom brought in, so the replacement has to come after that
    // call.
    b.replaceSignerInfo(0, twice);
    EXPECT_EQ(opensslVerify(b.encode()), 0);

    // Replacing drops what was there.
    const Bytes replaced = stamped.withUnsignedAttributes({other});
    const auto r = SignerInfoView::read(replaced);
    EXPECT_FALSE(findAttributeValue(*r.unsignedAttributes(), oid::SignatureTimeStampToken));
    // An empty list removes the whole field instead of writing an empty set, because CMS requires
    // at least one attribute where the field is present.
    EXPECT_FALSE(SignerInfoView::read(r.withUnsignedAttributes({})).unsignedAttributes());
}

TEST_F(SignedDataTest, DetachedPackagesAndTheVersionRule) {
    SignedDataBuilder b;
    // The builder needs the content for its digest, but the encoded package does not include it.
    b.setDetachedContent(bytesOf(content));
    b.addSigner(setupOf(pkiCert("person")), *pkiKey("person"));
    b.addCertificate(*pkiCert("person"));
    const Bytes package = b.encode();
    EXPECT_FALSE(SignedDataView::read(package).content());
    testenv::writeFile(dir / "content.bin", content);
    EXPECT_EQ(opensslVerify(package, nullptr, "-content " + (dir / "content.bin").string()), 0);

    SignedDataBuilder tst(std::string(oid::TstInfo));
    tst.setContent(bytesOf(content));
    tst.addSigner(setupOf(pkiCert("person")), *pkiKey("person"));
    const Bytes tstPackage = tst.encode();
    // CMS asks for version 3 when the content type is anything but Data; the same kind of signer
    // over Data gives version 1.
    EXPECT_EQ(SignedDataView::read(tstPackage).version(), 3);

    SignedDataBuilder none;
    // No content has been set, so there is nothing to take the message digest of.
    EXPECT_THROW(none.addSigner(setupOf(pkiCert("person")), *pkiKey("person")), CmsError);
    // These bytes are sound DER, a SEQUENCE of three bytes holding the INTEGER 1, but the fields
    // that follow a SignerInfo's version are absent.
    EXPECT_THROW(none.addSignerInfo(bytesOf("\x30\x03\x02\x01\x01")), Exception);
}

TEST(SignedDataView, RefusesWhatIsNotASignedData) {
    // In order: no input, an empty SEQUENCE, a package of type Data, a SignedData that ends after
    // its version, and an indefinite-length SEQUENCE whose OID announces nine bytes and has none.
    const std::vector<Bytes> bad = {
        {},
        {0x30, 0x00},
        der::sequence({der::oid(oid::Data), der::explicitTag(0, der::octetString(bytesOf("x")))}),
        der::sequence({der::oid(oid::SignedData), der::explicitTag(0, der::sequence({der::integer(1)}))}),
        {0x30, 0x80, 0x06, 0x09},
    };
    for (const auto& b : bad) EXPECT_THROW(SignedDataView::read(b), Exception) << b.size();
}

}  // namespace
