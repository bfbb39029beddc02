/*
 * Builds signed CMS packages, with the project's own builder and with the openssl program, then
 * merges and validates them and compares the verdicts with openssl's. P7sTest supplies the pieces:
 * ours() signs and optionally stamps, opensslSign() makes foreign packages, and anchors() is the
 * root that trust is measured against. Most tests take a package through
 * P7SValidatorUtil::validateP7S and look at the report for each signer, while others run the
 * console programs and check exit status and text. Stamps are added after signing, because a token
 * covers the signature value. Signing times derive from the fixture certificate's validity, so the
 * expected dates hold whenever the fixture was generated.
 */
#include "digitalsignatures/util/P7SValidatorUtil.hpp"
#include "digitalsignatures/util/P7sUtil.hpp"

#include <gtest/gtest.h>

#include <openssl/pem.h>
#include <openssl/x509.h>

#include <algorithm>
#include <chrono>
#include <functional>
#include <mutex>
#include <sstream>

#include "digitalsignatures/cert/CertificateException.hpp"
#include "digitalsignatures/cert/impl/CRLCertificateVerifier.hpp"
#include "digitalsignatures/sign/SignaturePolicyIdentifierAttribute.hpp"
#include "digitalsignatures/sign/SigningCertificateAttribute.hpp"
#include "platform/DateText.hpp"
#include "platform/DerWriter.hpp"
#include "platform/DigestAlgorithm.hpp"
#include "platform/cms/Attribute.hpp"
#include "platform/cms/SignedData.hpp"
#include "platform/keys/SoftwarePrivateKey.hpp"
#include "platform/tsp/TimeStampMessages.hpp"
#include "support/IcpPki.hpp"
#include "support/IntlGuard.hpp"
#include "support/LoopbackHttpServer.hpp"
#include "support/OpensslTs.hpp"
#include "support/ParamNames.hpp"
#include "support/TestEnv.hpp"

using namespace digitalsignatures::util;
using digitalsignatures::sign::SignaturePolicyIdentifierAttribute;
using digitalsignatures::sign::SigningCertificateAttribute;
namespace cms = platform::cms;
using Bytes = std::vector<std::uint8_t>;

namespace {

// Goes by the string's length and not by a terminator, so content with a zero byte survives the
// conversion in both directions.
Bytes bytesOf(const std::string& s) { return {s.begin(), s.end()}; }
std::string textOf(std::span<const std::uint8_t> b) { return {b.begin(), b.end()}; }

// The BIO reads straight from the string's memory without copying it, so the string has to live
// until the key is parsed. Text that holds no key gives a null pointer.
platform::ossl::EvpPkeyPtr pemKey(const std::filesystem::path& path) {
    const std::string pem = testenv::readFile(path);
    platform::ossl::BioPtr bio(BIO_new_mem_buf(pem.data(), static_cast<int>(pem.size())));
    return platform::ossl::EvpPkeyPtr(PEM_read_bio_PrivateKey(bio.get(), nullptr, nullptr, nullptr));
}

platform::X509CertificatePtr pkiCert(const std::string& name) {
    return platform::X509Certificate::fromDer(testenv::icpDer(name));
}

// A signing time within the fixture certificates' validity, and one before
// they were made, whenever the fixture was made.
platform::DateValue signingTime() {
    // Cut to whole seconds because the CMS signing time carries no fraction, and the tests compare
    // this value with the date read back from the package.
    return std::chrono::floor<std::chrono::seconds>(pkiCert("person")->getNotBefore()) + std::chrono::hours(1);
}
platform::DateValue beforeTheFixture() {
    return std::chrono::floor<std::chrono::seconds>(pkiCert("person")->getNotBefore()) - std::chrono::days(1);
}

// A CRL of the issuing CA, told apart by its lastUpdate.
Bytes crlOf(int lastUpdateOffsetDays) {
    // The issuer name comes from the issuing certificate and the signature from its key, so the
    // list belongs to that CA. Different offsets give different dates and so different bytes, by
    // which the merge test recognises each list.
    const auto issuer = pkiCert("issuing");
    const auto key = pemKey(testenv::icpPki() / "issuing.key");
    std::unique_ptr<X509_CRL, decltype(&X509_CRL_free)> crl(X509_CRL_new(), X509_CRL_free);
    // Version numbers are stored from zero, so 1 means a version 2 list.
    X509_CRL_set_version(crl.get(), 1);
    X509_CRL_set_issuer_name(crl.get(), X509_get_subject_name(issuer->native()));
    // With no time passed in, X509_time_adj_ex counts from now and allocates the result, which the
    // unique_ptr then owns. An offset of 2 puts lastUpdate two days back.
    std::unique_ptr<ASN1_TIME, decltype(&ASN1_TIME_free)> last(X509_time_adj_ex(nullptr, -lastUpdateOffsetDays, 0, nullptr),
                                                               ASN1_TIME_free);
    std::unique_ptr<ASN1_TIME, decltype(&ASN1_TIME_free)> next(X509_time_adj_ex(nullptr, 30, 0, nullptr), ASN1_TIME_free);
    // The set1 functions copy the time, so both pointers keep their ownership and free their own
    // object.
    X509_CRL_set1_lastUpdate(crl.get(), last.get());
    X509_CRL_set1_nextUpdate(crl.get(), next.get());
    // Signing comes last because the signature covers the dates and the issuer set above.
    EXPECT_GT(X509_CRL_sign(crl.get(), key.get(), EVP_sha256()), 0);
    // A null pointer makes i2d_X509_CRL allocate the buffer, which has to go back through
    // OPENSSL_free once its bytes are copied.
    unsigned char* out = nullptr;
    const int n = i2d_X509_CRL(crl.get(), &out);
    Bytes der(out, out + n);
    OPENSSL_free(out);
    return der;
}

// The RB policies are satisfied by the signature alone, while the RT ones also need a time stamp
// that holds. None leaves the policy attribute out, and such a signer is not reported as fully
// valid.
enum class Policy { None, RB21, RT21, RB23, RT23 };

std::vector<cms::Attribute> policyAttributes(Policy policy) {
    switch (policy) {
        case Policy::None: return {};
        case Policy::RB21: return {SignaturePolicyIdentifierAttribute::getPolicyIdentifierAttributeV21RB()};
        case Policy::RT21: return {SignaturePolicyIdentifierAttribute::getPolicyIdentifierAttributeV21RT()};
        case Policy::RB23: return {SignaturePolicyIdentifierAttribute::getPolicyIdentifierAttributeV23RB_V2()};
        case Policy::RT23: return {SignaturePolicyIdentifierAttribute::getPolicyIdentifierAttributeV23RT_V2()};
    }
    // The switch covers each enumerator; this return gives the function a value on the path after
    // it.
    return {};
}

// Token is a genuine stamp over the signer's own signature value, and OtherSignature a genuine one
// over different bytes. Garbage puts a value in the attribute that is no token at all.
enum class Stamp { None, Token, Garbage, OtherSignature };

class P7sTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The issuing certificate goes in beside the root so that openssl can build the path even
        // for packages that do not carry it.
        testenv::writeFile(dir / "chain.pem", testenv::readFile(testenv::icpPki() / "issuing.pem") +
                                                  testenv::readFile(testenv::icpPki() / "root.pem"));
        testenv::writeFile(dir / "content.bin", content);
    }

    // One of our signers (the person's key) under a policy, with a stamp.
    Bytes ours(Policy policy, Stamp stamp = Stamp::None, const std::vector<Bytes>& crls = {},
               platform::DateValue when = signingTime(), const std::string& signer = "person") {
        const auto cert = pkiCert(signer);
        const platform::SoftwarePrivateKey key(pemKey(testenv::icpPki() / (signer + ".key")));
        cms::SignerSetup setup;
        setup.certificate = cert;
        setup.signingTime = when;
        setup.signedAttributes = policyAttributes(policy);
        // Binds the signature to this one certificate through a hash among the signed attributes,
        // so another certificate with the same key cannot take its place.
        setup.signedAttributes.push_back(SigningCertificateAttribute::getSigningCertificateV24CADESAttribute(*cert));
        cms::SignedDataBuilder builder;
        builder.setContent(bytesOf(content));
        const Bytes signerInfo = builder.addSigner(setup, key);
        builder.addCertificate(*cert);
        builder.addCertificate(*pkiCert("issuing"));
        for (const auto& crl : crls) builder.addCrl(crl);
        // The stamp can be made only now, since it covers the signature value that addSigner has
        // just produced. It goes into the unsigned attributes, which the signature does not cover,
        // so replacing the signer info leaves the signature intact.
        if (stamp != Stamp::None) {
            const auto view = cms::SignerInfoView::read(signerInfo);
            Bytes token;
            if (stamp == Stamp::Garbage) {
                token = {0x30, 0x03, 0x02, 0x01, 0x01};
            } else {
                const Bytes over = stamp == Stamp::Token ? view.signature() : bytesOf("another signature");
                // The query hashes the given bytes with SHA-256 and asks for the authority's
                // certificate, so that the token carries what is needed to check it.
                const auto reply = tsa().reply(testenv::opensslTsQuery(textOf(over), "-sha256 -cert"));
                token = platform::tsp::TimeStampResponse::read(reply).token()->encoded();
            }
            builder.replaceSignerInfo(
                0, view.withAddedUnsignedAttribute({std::string(cms::oid::SignatureTimeStampToken), {token}}));
        }
        return builder.encode();
    }

    // The fixture's root: the set's certificates and its time-stamp authority chain to it.
    static const platform::TrustAnchors& anchors() {
        // Built on the first call and shared by the tests that follow in the same process.
        static const platform::TrustAnchors root({pkiCert("root")});
        return root;
    }

    const testenv::OpensslTsa& tsa() {
        // One authority serves the whole run; it is set up when a test first asks for a stamp, so
        // tests without stamps do not pay for it.
        static const testenv::OpensslTsa instance;
        return instance;
    }

    // Signs content.bin as the company. The options go into the command line as they are, so a
    // further -signer and -inkey pair adds a second signer, and without -nodetach the package
    // comes out detached. Each call overwrites os.der, which is why the bytes are returned.
    Bytes opensslSign(const std::string& options) {
        const auto pki = testenv::icpPki();
        auto r = testenv::run("openssl cms -sign -binary -outform DER -in " + (dir / "content.bin").string() +
                              " -signer " + (pki / "company.pem").string() + " -inkey " +
                              (pki / "company.key").string() + " " + options + " -out " + (dir / "os.der").string());
        EXPECT_EQ(r.status, 0) << r.output;
        return bytesOf(testenv::readFile(dir / "os.der"));
    }

    // The same package with one more CRL.
    static Bytes withCrl(const Bytes& package, const Bytes& crl) {
        const auto view = cms::SignedDataView::read(package);
        cms::SignedDataBuilder builder;
        // A detached package has no content to hand over. The signer infos are copied and not
        // signed again, so their signatures stay as they were.
        if (view.content()) builder.setContent(*view.content());
        builder.addAllFrom(view);
        builder.addCrl(crl);
        return builder.encode();
    }

    testenv::TempDir dir;
    // The length is given because the text holds a zero byte, at which a plain C string would end:
    // 17 letters and blanks, a line feed, 0x00 and 0xFF make 20. Such bytes also show up any
    // conversion of the content as text.
    const std::string content = std::string("conteudo assinado\n\x00\xff", 20);
};

// Puts together an attached package of ours, an attached one and a detached one from openssl, and
// the first again, each with its own CRL. The result must be readable by this project's own reader
// and by openssl.
TEST_F(P7sTest, MergedPackageVerifiesInOpensslWithEverySignerAndEveryCrl) {
    const Bytes crl1 = crlOf(1), crl2 = crlOf(2), crl3 = crlOf(3);
    const Bytes a = ours(Policy::RB21, Stamp::None, {crl1});
    const Bytes b = withCrl(opensslSign("-nodetach -cades"), crl2);
    const Bytes c = withCrl(opensslSign(""), crl3);  // detached
    const Bytes merged = P7sUtil::mergeP7s(bytesOf(content), {a, b, c, a});

    const auto view = cms::SignedDataView::read(merged);
    ASSERT_TRUE(view.content());
    EXPECT_EQ(textOf(*view.content()), content);
    // Signers are kept one for each input, while certificates and CRLs are merged by their bytes.
    // The repeated input therefore adds a fourth signer but no further CRL.
    EXPECT_EQ(view.signerInfos().size(), 4u);  // the repeated input's signer stays
    std::vector<Bytes> crls;
    for (const auto& e : view.crls()) crls.emplace_back(e.raw().begin(), e.raw().end());
    // Compares the order as well: the lists stand in the order in which the inputs first brought
    // them.
    EXPECT_EQ(crls, (std::vector<Bytes>{crl1, crl2, crl3}));
    // person, issuing, company: each certificate once.
    EXPECT_EQ(view.certificates().size(), 3u);

    testenv::writeFile(dir / "m.der", textOf(merged));
    auto r = testenv::run("openssl cms -verify -binary -inform DER -in " + (dir / "m.der").string() + " -CAfile " +
                          (dir / "chain.pem").string() + " -out " + (dir / "out.bin").string() + " 2>&1");
    ASSERT_EQ(r.status, 0) << r.output;
    EXPECT_EQ(testenv::readFile(dir / "out.bin"), content);
    // Validated without content, so this also shows that the merged package carries the content,
    // including for the signer whose own package was detached.
    for (std::size_t i = 0; i < 4; ++i) EXPECT_TRUE(P7SValidatorUtil::validateP7S(merged).getSignatures()[i].isValid());
}

// An empty list must fail with CmsError itself. For input that cannot be read, any exception will
// do, even when the package before it is a good one.
TEST_F(P7sTest, MergeRefusesWhatIsNoSignedData) {
    EXPECT_THROW(P7sUtil::mergeP7s(bytesOf(content), {}), cms::CmsError);
    EXPECT_ANY_THROW(P7sUtil::mergeP7s(bytesOf(content), {ours(Policy::RB21), bytesOf("not a package")}));
}

// One package and the report expected for it. The field valid says that the signature holds for
// the content and the certificate's period; signatureValid also asks for a policy and, where that
// policy needs it, a good time stamp.
struct ValidationCase {
    std::string name;
    Policy policy;
    Stamp stamp;
    bool detached;          // the package without its content
    bool passContent;       // the content given beside it
    bool tampered;          // other content given
    bool early;             // signed before the certificate's validity
    bool valid;
    // True as soon as the stamp attribute is present, even when its value is no token.
    bool timestamped;
    // True when the attribute's value could be read as a token, whether or not it covers this
    // signature.
    bool tokenRead;
    bool signatureValid;
};

class P7sValidationTest : public P7sTest, public ::testing::WithParamInterface<ValidationCase> {};

TEST_P(P7sValidationTest, ReportsEachSigner) {
    const auto& c = GetParam();
    // An early signature is made a day before the certificate begins. The signature itself is
    // mathematically right, so only the date can make the row invalid.
    Bytes package = ours(c.policy, c.stamp, {}, c.early ? beforeTheFixture() : signingTime());
    if (c.detached) {
        const auto view = cms::SignedDataView::read(package);
        cms::SignedDataBuilder builder;
        // The builder learns the content without embedding it, and the signer is copied from the
        // attached package, so the same signature is judged in both forms.
        builder.setDetachedContent(bytesOf(content));
        builder.addAllFrom(view);
        package = builder.encode();
    }
    // Both buffers are named variables because the spans below only point at them and must stay
    // valid until validateP7S returns.
    const Bytes other = bytesOf("outro conteudo");
    const Bytes given = bytesOf(content);
    // The tampered flag wins over passContent. With neither set no content is given, and the
    // validator has to rely on what the package carries.
    const auto result = P7SValidatorUtil::validateP7S(
        package,
        c.tampered      ? std::optional(std::span<const std::uint8_t>(other))
        : c.passContent ? std::optional(std::span<const std::uint8_t>(given))
                        : std::nullopt,
        nullptr, anchors());
    // Stops the test when the count is wrong, since the next line takes the first element.
    ASSERT_EQ(result.getSignatures().size(), 1u);
    const auto& sig = result.getSignatures()[0];
    EXPECT_EQ(sig.isValid(), c.valid);
    EXPECT_EQ(sig.isTimestamped(), c.timestamped);
    EXPECT_EQ(sig.getTimestampToken().has_value(), c.tokenRead);
    EXPECT_EQ(sig.isSignatureValid(), c.signatureValid);
    ASSERT_TRUE(sig.getCertificate());
    // The signer's certificate is reported in each row, the invalid ones included, so a reader can
    // see who the failed signature names.
    EXPECT_EQ(sig.getCertificate()->getEncoded(), testenv::icpDer("person"));
    EXPECT_FALSE(sig.isCertificateRevoked());
    // The date is the one the signer claims and is reported even when it lies before the
    // certificate's validity.
    EXPECT_EQ(sig.getSigningDate(), std::optional(c.early ? beforeTheFixture() : signingTime()));
    EXPECT_EQ(sig.getPolitica().has_value(), c.policy != Policy::None);
    if (c.stamp == Stamp::Token) {
        EXPECT_TRUE(sig.getTimestampCertificate());
    }
}

// Taking rtGarbageToken through the columns: the signature holds (valid), the attribute is there
// (timestamped), its value cannot be read (no tokenRead), and so the RT policy is not met (no
// signatureValid). In otherContentBesideItsOwn the content given overrides the one embedded, which
// is why that row fails.
INSTANTIATE_TEST_SUITE_P(
    Packages, P7sValidationTest,
    ::testing::Values(
        //               name, policy, stamp, detached, passContent, tampered, early, valid, timestamped, tokenRead, signatureValid
        ValidationCase{"rb21", Policy::RB21, Stamp::None, false, false, false, false, true, false, false, true},
        ValidationCase{"rb23", Policy::RB23, Stamp::None, false, false, false, false, true, false, false, true},
        ValidationCase{"noPolicy", Policy::None, Stamp::None, false, false, false, false, true, false, false, false},
        ValidationCase{"rt21Unstamped", Policy::RT21, Stamp::None, false, false, false, false, true, false, false, false},
        ValidationCase{"rt21Stamped", Policy::RT21, Stamp::Token, false, false, false, false, true, true, true, true},
        ValidationCase{"rt23Stamped", Policy::RT23, Stamp::Token, false, false, false, false, true, true, true, true},
        ValidationCase{"rtGarbageToken", Policy::RT21, Stamp::Garbage, false, false, false, false, true, true, false, false},
        ValidationCase{"rtTokenOverOtherSignature", Policy::RT21, Stamp::OtherSignature, false, false, false, false, true, true, true, false},
        ValidationCase{"detachedAlone", Policy::RB21, Stamp::None, true, false, false, false, false, false, false, false},
        ValidationCase{"detachedWithContent", Policy::RB21, Stamp::None, true, true, false, false, true, false, false, true},
        ValidationCase{"otherContent", Policy::RB21, Stamp::None, true, false, true, false, false, false, false, false},
        ValidationCase{"otherContentBesideItsOwn", Policy::RB21, Stamp::None, false, false, true, false, false, false, false, false},
        ValidationCase{"signedBeforeCertificate", Policy::RB21, Stamp::None, false, false, false, true, false, false, false, false}),
    testenv::caseName);

TEST_F(P7sTest, PolicyFieldsAndNames) {
    const auto result = P7SValidatorUtil::validateP7S(ours(Policy::RB21));
    const auto& politica = *result.getSignatures()[0].getPolitica();
    EXPECT_EQ(politica.getId(), std::optional<std::string>("2.16.76.1.7.1.1.2.1"));
    EXPECT_EQ(politica.getUrlMachineCode(),
              std::optional<std::string>("http://politicas.icpbrasil.gov.br/PA_AD_RB_v2_1.der"));
    // The hash is reported as a '#' followed by lower-case hexadecimal digits.
    EXPECT_EQ(politica.getHash(),
              std::optional<std::string>("#dd57c98a4313bc1398ce6543d3802458957cf716ae3294ec4d8c26251291e6c1"));

    PoliticaICPBrasil p;
    // The name is derived from the id: a name set by hand has no effect, and an id that is not
    // recognised gives "N/A".
    p.setName("qualquer");
    EXPECT_EQ(p.getName(), "N/A");
    p.setId("2.16.76.1.7.1.1.2.1");
    EXPECT_EQ(p.getName(), "AD-RB - Assinatura Digital Referência Básica v2.1");
    p.setId("2.16.76.1.7.1.2.2.3");
    EXPECT_EQ(p.getName(), "AD-RT - Assinatura Digital Referência de Tempo v2.3");
    p.setId("2.16.76.1.7.1.3.2.1");  // AD-RV: not a policy the report judges
    EXPECT_EQ(p.getName(), "N/A");
}

TEST_F(P7sTest, SignerWithoutCertificateIsInvalidAndTheRestIsRead) {
    const Bytes package = ours(Policy::RB21);
    const auto view = cms::SignedDataView::read(package);
    cms::SignedDataBuilder builder;
    builder.setContent(bytesOf(content));
    // Only the signer info is carried over, so nothing in the package can verify the signature.
    // The date and the policy come from the signed attributes and must still be reported.
    builder.addSignerInfo(view.signerInfos()[0].raw());
    const auto result = P7SValidatorUtil::validateP7S(builder.encode());
    const auto& sig = result.getSignatures()[0];
    EXPECT_FALSE(sig.isValid());
    EXPECT_FALSE(sig.getCertificate());
    EXPECT_EQ(sig.getSigningDate(), std::optional(signingTime()));
    EXPECT_TRUE(sig.getPolitica());
    // Without a certificate the personal view is empty, whereas a certificate of another kind
    // makes the same call throw, as the next test shows.
    EXPECT_FALSE(sig.getCertificateICPBrasilPF());
}

TEST_F(P7sTest, CompanyCertificateIsNoPersonsView) {
    testenv::writeFile(dir / "c.der", textOf(opensslSign("-nodetach")));
    const auto result = P7SValidatorUtil::validateP7S(bytesOf(testenv::readFile(dir / "c.der")));
    // The signature is good in itself; asking for a person's data in a company certificate is what
    // fails, and it fails only at that call.
    EXPECT_TRUE(result.getSignatures()[0].isValid());
    EXPECT_THROW(result.getSignatures()[0].getCertificateICPBrasilPF(), digitalsignatures::cert::CertificateException);
}

// The certificate `from` reissued by the fixture's issuing CA with another
// serial number and common name, its key and ICP-Brasil data kept.
platform::X509CertificatePtr reissued(const platform::X509Certificate& from, int serial, const std::string& commonName) {
    // Works on a duplicate, because the edits below change the certificate in place and the
    // caller's one must stay as it is.
    platform::ossl::X509Ptr x(X509_dup(from.native()));
    ASN1_INTEGER_set(X509_get_serialNumber(x.get()), serial);
    X509_NAME* name = X509_get_subject_name(x.get());
    // Deleting an entry takes it out of the name but hands its ownership over, so it has to be
    // freed here. The new common name is then appended at the end.
    X509_NAME_ENTRY_free(X509_NAME_delete_entry(name, X509_NAME_get_index_by_NID(name, NID_commonName, -1)));
    X509_NAME_add_entry_by_NID(name, NID_commonName, MBSTRING_UTF8,
                               reinterpret_cast<const unsigned char*>(commonName.c_str()), -1, -1, 0);
    // Signed after the changes, since the serial number and the subject are part of what the
    // issuer's signature covers.
    EXPECT_GT(X509_sign(x.get(), pemKey(testenv::icpPki() / "issuing.key").get(), EVP_sha256()), 0);
    return platform::X509Certificate::fromX509(x.get());
}

// A hundred signers, each with its own certificate, one of them without it
// in the package and one of openssl's by key identifier, merged: each
// signer's report is the one it gets alone with its own certificate.
TEST_F(P7sTest, AHundredSignersReportAsEachAlone) {
    const auto person = pkiCert("person");
    const platform::SoftwarePrivateKey key(pemKey(testenv::icpPki() / "person.key"));
    // Within this test the name stands for the builder and hides the fixture's ours() method.
    cms::SignedDataBuilder ours;
    ours.setContent(bytesOf(content));
    ours.addCertificate(*pkiCert("issuing"));
    for (int i = 1; i <= 99; ++i) {
        // Serial numbers run from 1001 to 1099. They are what tells these signers apart, because
        // all 99 certificates share one key and one issuer.
        const auto cert = reissued(*person, 1000 + i, "SIGNATARIO " + std::to_string(i) + ":12345678909");
        cms::SignerSetup setup;
        setup.certificate = cert;
        setup.signingTime = signingTime();
        // Odd signers get one policy and even ones the other, so a policy reported for the wrong
        // neighbour would change the text.
        setup.signedAttributes = policyAttributes(i % 2 ? Policy::RB21 : Policy::RB23);
        setup.signedAttributes.push_back(SigningCertificateAttribute::getSigningCertificateV24CADESAttribute(*cert));
        ours.addSigner(setup, key);
        // Signer 50 stays in the package without its certificate, and its report must not borrow
        // one from the others with the same key.
        if (i != 50) ours.addCertificate(*cert);
    }
    const Bytes merged = P7sUtil::mergeP7s(bytesOf(content), {ours.encode(), opensslSign("-nodetach -keyid")});
    const auto view = cms::SignedDataView::read(merged);
    ASSERT_EQ(view.signerInfos().size(), 100u);

    const auto result = P7SValidatorUtil::validateP7S(merged, std::nullopt, nullptr, anchors());
    ASSERT_EQ(result.getSignatures().size(), 100u);
    std::vector<platform::X509CertificatePtr> certificates;
    for (const auto& certificate : view.certificates()) certificates.push_back(platform::X509Certificate::fromDer(certificate.raw()));
    std::ostringstream together, alone;
    P7SValidatorUtil::printReport(result, together);
    int valid = 0;
    for (std::size_t i = 0; i < 100; ++i) {
        const auto& sig = result.getSignatures()[i];
        if (sig.getCertificate()) {
            // Guards against a mix-up among the hundred: the certificate reported has to be the
            // one the signer's identifier names.
            EXPECT_TRUE(view.signerInfo(i).sidMatches(*sig.getCertificate())) << i;
        }
        valid += sig.isSignatureValid();
        cms::SignedDataBuilder one;
        one.setContent(bytesOf(content));
        // The signer info is copied unchanged, so the lone package holds the very same signature
        // and differs only in what surrounds it.
        one.addSignerInfo(view.signerInfos()[i].raw());
        one.addCertificate(*pkiCert("issuing"));
        // Adds the certificate that the identifier names, by issuer and serial number or by key
        // identifier. For signer 50 nothing matches, and it stays without one here too.
        for (const auto& certificate : certificates)
            if (view.signerInfo(i).sidMatches(*certificate)) one.addCertificate(*certificate);
        std::ostringstream report;
        P7SValidatorUtil::printReport(P7SValidatorUtil::validateP7S(one.encode(), std::nullopt, nullptr, anchors()),
                                      report);
        // Drops the first line, which counts the signatures and would read 1 in each report. What
        // remains is joined and compared with the body of the full report.
        alone << report.str().substr(report.str().find('\n') + 1);
    }
    EXPECT_EQ(valid, 98);  // not the one without its certificate, nor openssl's, which names no policy
    EXPECT_EQ(together.str(), "Encontradas 100 assinaturas\n" + alone.str());
}

// Packages written in streaming mode (BER, the content in segments) and
// signers named by key identifier.
TEST_F(P7sTest, StreamedPackagesAndKeyIdentifiers) {
    const auto pki = testenv::icpPki();
    for (const std::string options : {"-nodetach -stream", "-nodetach -stream -keyid", "-nodetach -keyid"}) {
        SCOPED_TRACE(options);
        // opensslSign already names the company, so the second -signer and -inkey pair gives a
        // package with two signers. The -certfile option adds the issuing certificate, without
        // which the path to the root could not be built.
        const Bytes package = opensslSign(options + " -signer " + (pki / "person.pem").string() + " -inkey " +
                                          (pki / "person.key").string() + " -certfile " +
                                          (pki / "issuing.pem").string());
        const auto result = P7SValidatorUtil::validateP7S(package, std::nullopt, nullptr, anchors());
        ASSERT_EQ(result.getSignatures().size(), 2u);
        std::vector<Bytes> certificates;
        for (const auto& sig : result.getSignatures()) {
            EXPECT_TRUE(sig.isValid());
            EXPECT_TRUE(sig.getCertificateTrust().isValid()) << sig.getCertificateTrust().reason;
            ASSERT_TRUE(sig.getCertificate());
            certificates.push_back(sig.getCertificate()->getEncoded());
        }
        // The signer infos form a set, whose order need not follow the command line, so both lists
        // are sorted before they are compared.
        std::ranges::sort(certificates);
        std::vector<Bytes> expected{testenv::icpDer("company"), testenv::icpDer("person")};
        std::ranges::sort(expected);
        EXPECT_EQ(certificates, expected);
        const Bytes other = bytesOf("outro conteudo");
        // The content given stands in for the streamed one, so both signers must fail although the
        // package itself is unchanged.
        const auto tampered = P7SValidatorUtil::validateP7S(package, std::span<const std::uint8_t>(other), nullptr, anchors());
        for (const auto& sig : tampered.getSignatures()) EXPECT_FALSE(sig.isValid());
    }
}

// The console programs: settings, exit statuses and the report byte for byte.
TEST_F(P7sTest, ConsolePrograms) {
    const auto bin = testenv::binaryDir();
    const auto merge = (bin / "P7sUtil").string();
    const auto program = "TZ=UTC " + (bin / "P7SValidatorUtil").string();
    const auto validate = program + " --anchors=" + (testenv::icpPki() / "root.pem").string();
    testenv::writeFile(dir / "a.p7s", textOf(ours(Policy::RB21)));
    // This signer claims a policy that needs a stamp and carries an unreadable one, which is what
    // makes the merged package below exit with 1.
    testenv::writeFile(dir / "b.p7s", textOf(ours(Policy::RT21, Stamp::Garbage)));
    testenv::writeFile(dir / "company.p7s", textOf(ours(Policy::None, Stamp::None, {}, signingTime(), "company")));

    auto r = testenv::run(merge + " --content=" + (dir / "content.bin").string() + " --signature=" +
                          (dir / "a.p7s").string() + " --signature=" + (dir / "b.p7s").string() +
                          " --signature=" + (dir / "company.p7s").string() + " --out=" + (dir / "m.p7s").string() +
                          " 2>&1");
    ASSERT_EQ(r.status, 0) << r.output;

    // In UTC and in the users' own zone, where dates name Brasilia time.
    for (const char* zone : {"UTC", "America/Sao_Paulo"}) {
        SCOPED_TRACE(zone);
        // The error stream is dropped because the output is compared byte for byte with the stored
        // report.
        r = testenv::run("TZ=" + std::string(zone) + " " + (bin / "P7SValidatorUtil").string() + " --anchors=" +
                         (testenv::icpPki() / "root.pem").string() + " --signature=" + (dir / "m.p7s").string() +
                         " 2>/dev/null");
        EXPECT_EQ(r.status, 1);  // the AD-RT signer's token does not count
        std::string report = testenv::readFile(testenv::fixturesDir() / "p7s" / "report.txt");
        // The expected date is written by this process and the report by the child, so both must
        // run in the same zone for the texts to agree.
        const testenv::ZoneGuard local(zone);
        const std::string when = platform::defaultDateText(signingTime());
        if (std::string_view(zone) != "UTC") {
            EXPECT_TRUE(when.find(" BRT ") != std::string::npos || when.find(" BRST ") != std::string::npos) << when;
        }
        const std::string placeholder = "@SIGNING_TIME@";
        // The fixture changes with each generation of the certificates, so the stored report holds
        // a placeholder where the date belongs. The search goes on from the last replacement, and
        // since a date does not contain the placeholder, the loop ends.
        for (auto at = report.find(placeholder); at != std::string::npos; at = report.find(placeholder, at))
            report.replace(at, placeholder.size(), when);
        EXPECT_EQ(r.output, report);
    }

    // One good signer under an RB policy is enough for status 0.
    r = testenv::run(validate + " --signature=" + (dir / "a.p7s").string() + " 2>&1");
    EXPECT_EQ(r.status, 0) << r.output;

    struct Failure {
        std::string arguments;
        int status;
    };
    // Status 2 stands for wrong settings: one missing, repeated or with an unknown value. Status 3
    // means that an input could not be read or is not what it should be, and 1 that the package
    // was read but a signature does not count.
    for (const auto& f : std::vector<Failure>{
             {merge + " --content=" + (dir / "content.bin").string() + " --out=" + (dir / "x").string(), 2},
             {merge + " --content=" + (dir / "content.bin").string() + " --signature=" +
                  (dir / "content.bin").string() + " --out=" + (dir / "x").string(),
              3},
             {validate + " --signature=" + (dir / "content.bin").string(), 3},
             {validate + " --signature=" + (dir / "missing").string(), 3},
             {validate + " --signature=a --signature=b", 2},
             {validate + " --signature=" + (dir / "a.p7s").string() + " --check-revocation=ldap", 2},
             {program + " --signature=" + (dir / "a.p7s").string() + " --anchors=" + (dir / "missing").string(), 3},
             {program + " --signature=" + (dir / "a.p7s").string() + " --anchors=" + (dir / "content.bin").string(), 3},
             {program + " --signature=" + (dir / "a.p7s").string(), 1},  // the embedded anchors do not hold the test root
             {validate, 2},
         }) {
        r = testenv::run(f.arguments + " 2>&1");
        EXPECT_EQ(r.status, f.status) << f.arguments << "\n" << r.output;
    }
    // Two of the failed merges above named this file as output; neither may leave it behind.
    EXPECT_FALSE(std::filesystem::exists(dir / "x"));
}

// A revocation verifier answers the report's revocation line, asked of the
// issuer on the validated path (the package need not carry it); a signer
// whose certificate is not trusted is not checked and not valid.
TEST_F(P7sTest, RevocationCheckedWithTheCrlVerifier) {
    // Declared before the server, so it is destroyed after it and the handler does not outlive the
    // bytes it reads.
    std::vector<std::uint8_t> crl;
    std::mutex lock;
    testenv::LoopbackHttpServer server([&](const testenv::HttpRequestSeen&) {
        // The handler may run on the server's thread while the test fills in the list, so both
        // sides take the lock.
        const std::lock_guard guard(lock);
        return testenv::LoopbackHttpServer::response(200, textOf(crl));
    });
    // The certificates need the server's address, and the CRL needs the certificates. Hence the
    // order: start the server, make the set, then fill in the list it serves.
    const auto set = testenv::icpRevocationPki(server.url(""));
    {
        const std::lock_guard guard(lock);
        crl = testenv::icpRevocationCrl(set, "rca");
    }
    const auto ca = platform::X509Certificate::fromDer(bytesOf(testenv::readFile(set / "rca.der")));
    const platform::TrustAnchors rca({ca});
    // Signs with the named certificate of the revocation set. Leaving the issuer out shows that
    // the validator can take it from the trust anchors and still ask for its CRL.
    const auto signedBy = [&](const std::string& name, bool withIssuer) {
        const auto cert = platform::X509Certificate::fromDer(bytesOf(testenv::readFile(set / (name + ".der"))));
        const platform::SoftwarePrivateKey key(pemKey(set / (name + ".key")));
        cms::SignerSetup setup;
        setup.certificate = cert;
        setup.signingTime = signingTime();
        setup.signedAttributes = policyAttributes(Policy::RB21);
        setup.signedAttributes.push_back(SigningCertificateAttribute::getSigningCertificateV24CADESAttribute(*cert));
        cms::SignedDataBuilder builder;
        builder.setContent(bytesOf(content));
        builder.addSigner(setup, key);
        builder.addCertificate(*cert);
        if (withIssuer) builder.addCertificate(*ca);
        return builder.encode();
    };
    const digitalsignatures::cert::impl::CRLCertificateVerifier verifier;
    // Returns a copy of the first signature, since the result that holds it ends with this
    // statement.
    const auto check = [&](const Bytes& package, const platform::TrustAnchors& anchors) {
        return P7SValidatorUtil::validateP7S(package, std::nullopt, &verifier, anchors).getSignatures().at(0);
    };
    for (const bool withIssuer : {true, false}) {
        const auto good = check(signedBy("rca-good", withIssuer), rca);
        EXPECT_TRUE(good.isRevocationChecked());
        EXPECT_FALSE(good.isCertificateRevoked());
        EXPECT_TRUE(good.isSignatureValid());
    }
    const auto revoked = check(signedBy("rca-revoked", true), rca);
    // Checked and revoked are separate answers: here the check ran and found the certificate on
    // the list, which alone is enough to make the signature not count.
    EXPECT_TRUE(revoked.isRevocationChecked());
    EXPECT_TRUE(revoked.isCertificateRevoked());
    EXPECT_FALSE(revoked.isSignatureValid());
    std::ostringstream report;
    FileValidationResult one;
    // A result can be put together by hand, so the report is printed for the revoked signer
    // without validating again.
    one.setSignatures({revoked});
    P7SValidatorUtil::printReport(one, report);
    // The line feeds at both ends make sure that the sentence stands on a line of its own.
    EXPECT_NE(report.str().find("\nA certificado utilizado para assinatura estava REVOGADO no momento da assinatura\n"),
              std::string::npos);
    // A check asked for that cannot run leaves the signer not valid.
    struct Unreachable : digitalsignatures::cert::CertificateVerifier {
        // Stands for a verifier that gets no answer: it throws instead of returning either
        // verdict.
        bool verify(digitalsignatures::cert::CertificateChain) const override {
            throw digitalsignatures::cert::CertificateException("no answer");
        }
        std::string_view getTypeName() const override { return "Unreachable"; }
    } unreachable;
    const auto unanswered =
        P7SValidatorUtil::validateP7S(signedBy("rca-good", true), std::nullopt, &unreachable, rca).getSignatures().at(0);
    // An exception from the verifier must not escape the validation, and must not pass for a
    // certificate that is not revoked either.
    EXPECT_FALSE(unanswered.isRevocationChecked());
    EXPECT_FALSE(unanswered.isSignatureValid());
    // The same signer without a verifier counts as valid, so the refusal above comes from the
    // unanswered check and not from the package.
    EXPECT_TRUE(P7SValidatorUtil::validateP7S(signedBy("rca-good", true), std::nullopt, nullptr, rca)
                    .getSignatures()
                    .at(0)
                    .isSignatureValid());
    // Not trusted: nothing vouches for the issuer the package carries.
    const auto untrusted = check(signedBy("rca-good", true), anchors());
    // The path has to be trusted before revocation is asked about. The signature still holds for
    // its content, so isValid stays true while the overall verdict is false.
    EXPECT_FALSE(untrusted.isRevocationChecked());
    EXPECT_TRUE(untrusted.isValid());
    EXPECT_FALSE(untrusted.isSignatureValid());
}

}  // namespace

namespace {

platform::X509CertificatePtr forgedCert(const std::string& name) {
    return platform::X509Certificate::fromDer(bytesOf(testenv::readFile(testenv::icpForged() / (name + ".der"))));
}

// Does for any authority what ours() does for the shared one: asks for a SHA-256 stamp over the
// given bytes and returns the token's encoding.
Bytes tokenFrom(const testenv::OpensslTsa& authority, const Bytes& over) {
    const auto reply = authority.reply(testenv::opensslTsQuery(textOf(over), "-sha256 -cert"));
    return platform::tsp::TimeStampResponse::read(reply).token()->encoded();
}

// The AD-RT 2.1 attribute with its policy hash set to zeros.
cms::Attribute zeroPolicyHash() {
    auto attribute = SignaturePolicyIdentifierAttribute::getPolicyIdentifierAttributeV21RT();
    // A reference into the attribute, so the bytes changed below are the ones that will be signed.
    Bytes& value = attribute.values.front();
    // Walks the encoded policy identifier: its second element holds the hash algorithm and value,
    // and the second element of that is the hash itself.
    const auto hash = cms::octetStringValue(platform::der::readSingle(value).elements().at(1).elements().at(1));
    // The hash was read from these same bytes, so the search finds it. Writing zeros over the same
    // length keeps the DER lengths right, and the attribute can still be parsed.
    const auto at = std::search(value.begin(), value.end(), hash.begin(), hash.end());
    std::fill_n(at, hash.size(), std::uint8_t{0});
    return attribute;
}

}  // namespace

// Forgeries against the validation program, with the test root as the only
// anchor: each forged row exits 1 and names what failed, the genuine one
// exits 0; the stamp lines name the token that counted; `openssl cms
// -verify -cades` answers alike wherever it judges the same thing.
TEST_F(P7sTest, ForgeriesAreRefusedAndTheGenuinePackagePasses) {
    const auto forged = testenv::icpForged();
    // Describes an authority by its certificate's name and folder, which lets the test run one
    // that the root does not vouch for and a second one of the fixture beside the usual.
    const auto authority = [](const std::string& name, const std::filesystem::path& folder) {
        testenv::OpensslTsaOptions options;
        options.certificate = name;
        options.folder = folder;
        return options;
    };
    const testenv::OpensslTsa forgedTsa(authority("forged-tsa", forged));
    const testenv::OpensslTsa otherTsa(authority("tsa-b", {}));
    const auto person = pkiCert("person"), issuing = pkiCert("issuing");

    // A recipe for one package. The parts that normally belong together, such as the signing key,
    // the certificate named, the one hashed and those carried, can be set apart, so that each
    // forgery breaks just the link it is about.
    struct Signing {
        std::filesystem::path key = testenv::icpPki() / "person.key";
        platform::X509CertificatePtr named;  // the sid's certificate
        platform::X509CertificatePtr bound;  // the one the signing-certificate attribute hashes
        std::vector<platform::X509CertificatePtr> carried;
        cms::Attribute policy = SignaturePolicyIdentifierAttribute::getPolicyIdentifierAttributeV21RT();
        // More signed attributes; a message digest here stands for the assembler's.
        std::vector<cms::Attribute> extra;
        platform::DateValue when = signingTime();
        // The time-stamp attribute's values, made over the signature value.
        std::function<std::vector<Bytes>(const Bytes&)> stamps;
    };
    const auto packageOf = [&](const Signing& s) {
        const platform::SoftwarePrivateKey key(pemKey(s.key));
        cms::SignerSetup setup;
        setup.certificate = s.named;
        setup.signingTime = s.when;
        // The policy and the certificate binding are always present, and the extra attributes
        // follow them. All of them are signed, so the forged rows have a signature that fits their
        // odd attributes.
        setup.signedAttributes = {s.policy,
                                  SigningCertificateAttribute::getSigningCertificateV24CADESAttribute(*s.bound)};
        setup.signedAttributes.insert(setup.signedAttributes.end(), s.extra.begin(), s.extra.end());
        cms::SignedDataBuilder builder;
        builder.setContent(bytesOf(content));
        const Bytes signerInfo = builder.addSigner(setup, key);
        for (const auto& c : s.carried) builder.addCertificate(*c);
        const auto view = cms::SignerInfoView::read(signerInfo);
        // The stamps callback gets the finished signature value, and its results become the values
        // of a single attribute. Two tokens are thus two values and not two attributes.
        builder.replaceSignerInfo(
            0, view.withAddedUnsignedAttribute({std::string(cms::oid::SignatureTimeStampToken), s.stamps(view.signature())}));
        return builder.encode();
    };
    // Asks the fixture's authority for one token over the signature, which is the ordinary case
    // the forged rows depart from.
    const auto ownToken = [&](const Bytes& over) { return std::vector<Bytes>{tokenFrom(tsa(), over)}; };
    Signing genuine;
    genuine.named = genuine.bound = person;
    genuine.carried = {person, issuing};
    genuine.stamps = ownToken;
    // Starts from a copy of the genuine recipe, so a row states only its difference and leaves the
    // recipe untouched for the next one.
    const auto with = [&](const std::function<void(Signing&)>& change) {
        Signing s = genuine;
        change(s);
        return packageOf(s);
    };
    // Has content and a certificate but no signer. Nothing in it is invalid, and yet it must not
    // pass as signed.
    cms::SignedDataBuilder noSigner;
    noSigner.setContent(bytesOf(content));
    noSigner.addCertificate(*person);
    // Builds a message-digest attribute for any text, so that a signer can carry one digest of the
    // real content and one of another.
    const auto digestOf = [](const std::string& text) {
        return cms::messageDigestAttribute(platform::digest(platform::DigestAlgorithm::SHA256, bytesOf(text)));
    };
    const auto constrained = testenv::icpConstraints();
    const auto fromFolder = [](const std::filesystem::path& folder, const std::string& name) {
        return platform::X509Certificate::fromPem(testenv::readFile(folder / (name + ".pem")));
    };
    // The genuine package with its attached content changed after signing.
    Bytes swapped = packageOf(genuine);
    // The first match is in the embedded content, which precedes the signer infos. Only one letter
    // changes, from 'c' to 'C', so the lengths stay right and the package can still be read.
    const std::string signedText = "conteudo assinado";
    *std::search(swapped.begin(), swapped.end(), signedText.begin(), signedText.end()) = 'C';

    // These texts are compared byte for byte with the program's output, so their accented letters
    // must stay exactly as written here.
    const std::string untrusted = "O certificado utilizado para assinatura nÃ£o Ã© confiÃ¡vel: ";
    const std::string unbound = "O atributo do certificado de assinatura nÃ£o identifica o certificado utilizado";
    const std::string policyHash = "O hash da PA indicada na assinatura nÃ£o confere";
    const std::string stampRefused = "Um carimbo do tempo da assinatura nÃ£o Ã© vÃ¡lido: ";
    // The escape is a soft hyphen, which most editors do not show, so it is spelled out.
    const std::string incompatible = "A assinatura digital nÃ£o Ã© compatÃ\u00advel";
    const std::string stamped = "A assinatura possui um carimbo do tempo\n";
    // The comma at the end matters: without it the text would also match the second authority,
    // whose name continues with "-b".
    const std::string byOwn = "O carimbo do tempo foi assinado por CN=Carimbo de Tempo tsa,";

    // One package with the exit status, the lines its report must and must not contain, and
    // openssl's verdict. The absent lines show that a row fails for its own reason and not for
    // another.
    struct Row {
        std::string name;
        Bytes package;
        int status;
        std::vector<std::string> lines;    // in the report
        std::vector<std::string> absent;   // not in it
        bool opensslAccepts;               // openssl cms -verify -cades -CAfile root
        // Has a default so that the rows without separate content can leave it out.
        std::optional<std::string> given = std::nullopt;  // --content
    };
    const std::vector<Row> rows{
        {"genuine", packageOf(genuine), 0, {stamped, byOwn, "A assinatura digital Ã© compatÃ\u00advel"},
         {untrusted, unbound, policyHash, stampRefused}, true},
        {"forged person under a self-made CA and authority",
         with([&](Signing& s) {
             // Everything here fits together, from key and certificate to issuer and stamp, and
             // the names look like the real ones. Only the path to the root is missing, and it
             // must be missed for the signer and for the stamp.
             s.key = forged / "forged-person.key";
             s.named = s.bound = forgedCert("forged-person");
             s.carried = {s.named, forgedCert("lookalike")};
             s.stamps = [&](const Bytes& over) { return std::vector<Bytes>{tokenFrom(forgedTsa, over)}; };
         }),
         1, {"Assinatura de CN=MARIA DA SILVA:12345678909", untrusted, stampRefused, "A assinatura NÃ\u0083"},
         {stamped}, false},
        {"same-key certificate swap", with([&](Signing& s) { s.carried = {forgedCert("swap-person"), forgedCert("lookalike")}; }),
         1, {"Assinatura de CN=OUTRA PESSOA:12345678909", untrusted, unbound}, {}, false},
        {"signing-certificate hash of another certificate", with([&](Signing& s) { s.bound = pkiCert("company"); }), 1,
         {unbound}, {untrusted}, false},
        {"zero policy hash", with([&](Signing& s) { s.policy = zeroPolicyHash(); }), 1,
         {"de acordo com a PA AD-RT - Assinatura Digital Referência de Tempo v2.1", policyHash}, {untrusted},
         true},  // openssl judges no policy
        {"own token, then a token over other bytes from another authority",
         with([&](Signing& s) {
             // The first token is good and is the one the report names. The second, over other
             // bytes, must still be refused aloud and turn the exit status to 1, so a good token
             // does not cover for a bad one.
             s.stamps = [&](const Bytes& over) {
                 return std::vector<Bytes>{tokenFrom(tsa(), over), tokenFrom(otherTsa, bytesOf("outros bytes"))};
             };
         }),
         1, {stamped, byOwn, stampRefused}, {"Carimbo de Tempo tsa-b"}, true},  // nor time stamps
        {"own token, then a value that is no token",
         with([&](Signing& s) {
             // The reason expected for this row shows that a value which cannot be read is
             // reported, not skipped.
             s.stamps = [&](const Bytes& over) {
                 return std::vector<Bytes>{tokenFrom(tsa(), over), Bytes{0x30, 0x03, 0x02, 0x01, 0x01}};
             };
         }),
         1, {stamped, byOwn, stampRefused + "the value is not a time-stamp token"}, {}, true},
        {"no signer", noSigner.encode(), 1, {"Encontradas 0 assinaturas\n"}, {}, false},
        {"attached content changed after signing", swapped, 1, {incompatible}, {}, false},
        // openssl takes the content given for the one carried.
        {"attached content changed after signing, the signed content given", swapped, 1,
         {incompatible}, {}, false, content},
        {"two message digests, the second of other content",
         with([&](Signing& s) { s.extra = {digestOf(content), digestOf("outro conteudo")}; }), 1, {incompatible}, {},
         false},
        {"signing-certificate v1 naming another certificate beside v2 naming the signer",
         with([&](Signing& s) { s.extra = {SigningCertificateAttribute::getSigningCertificate4CADESAttribute(*pkiCert("company"))}; }),
         1, {unbound}, {untrusted}, false},
        // Sorted in the SET, the one with the right hash comes last.
        {"two policies, one of them with a zero hash",
         with([&](Signing& s) {
             // With one right and one zeroed hash, a reader that took just the last policy would
             // let the package pass. The answer has to be that there is more than one, without
             // going on to judge a hash.
             s.policy = zeroPolicyHash();
             s.extra = {SignaturePolicyIdentifierAttribute::getPolicyIdentifierAttributeV21RT()};
         }),
         1, {"A assinatura indica mais de uma PA\n"}, {policyHash}, true},
        {"a certificate whose key usage allows no signature",
         with([&](Signing& s) {
             // The certificate is issued by the trusted CA and signs with its own key, so trust
             // fails for its key usage alone.
             s.key = constrained / "encipher-only.key";
             s.named = s.bound = fromFolder(constrained, "encipher-only");
             s.carried = {s.named, issuing};
         }),
         1, {untrusted + "the certificate's key usage allows no digital signature"}, {unbound}, false},
        {"a certificate expired at the time stamp's time",
         with([&](Signing& s) {
             s.key = testenv::icpPki() / "person-expired.key";
             s.named = s.bound = pkiCert("person-expired");
             s.carried = {s.named, issuing};
             // The claimed time lies within the certificate's validity, but the stamp is made now,
             // after its end. The certificate is judged at the stamp's time, so an earlier claimed
             // date does not save it.
             s.when = std::chrono::floor<std::chrono::seconds>(s.named->getNotBefore()) + std::chrono::hours(1);
         }),
         1, {stamped, untrusted + "the certificate does not chain to the trust anchors: certificate has expired"}, {},
         false},
    };
    // The root is the only anchor, so the issuing certificate has to come out of the package
    // itself.
    const auto validate = "TZ=UTC " + (testenv::binaryDir() / "P7SValidatorUtil").string() +
                          " --anchors=" + (testenv::icpPki() / "root.pem").string() + " --signature=";
    for (const Row& row : rows) {
        // Names the row in each failure message. The checks below do not stop the test, so all
        // rows are run even when one fails.
        SCOPED_TRACE(row.name);
        testenv::writeFile(dir / "row.p7s", textOf(row.package));
        if (row.given) testenv::writeFile(dir / "given.bin", *row.given);
        const auto r = testenv::run(validate + (dir / "row.p7s").string() +
                                    (row.given ? " --content=" + (dir / "given.bin").string() : "") + " 2>&1");
        EXPECT_EQ(r.status, row.status) << r.output;
        for (const auto& line : row.lines) EXPECT_NE(r.output.find(line), std::string::npos) << line << "\n" << r.output;
        for (const auto& line : row.absent) EXPECT_EQ(r.output.find(line), std::string::npos) << line << "\n" << r.output;
        // Run without the separate content, so a row that gives some is judged by openssl on the
        // content it carries. The -cades option makes openssl check the signing-certificate
        // attribute as well.
        const auto openssl = testenv::run("openssl cms -verify -binary -cades -inform DER -in " + (dir / "row.p7s").string() +
                                          " -CAfile " + (testenv::icpPki() / "root.pem").string() + " -out /dev/null 2>&1");
        // Only success or failure is compared, since openssl's status numbers do not correspond to
        // the program's. Where the two verdicts differ, the row concerns policies or stamps, which
        // openssl does not judge here.
        EXPECT_EQ(openssl.status == 0, row.opensslAccepts) << openssl.output;
    }
}
