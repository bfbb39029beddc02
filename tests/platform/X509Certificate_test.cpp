/*
 * Has the openssl command line issue certificates, parses them and compares what the getters
 * return with what openssl was told to write. The fixture makes one RSA certificate for its whole
 * suite in a shared temporary directory, and load() parses that file afresh on each call. Cases
 * that need odd or malformed extensions issue their own certificates, passing raw DER to openssl.
 * These show that such a certificate still parses, and that the failure comes only when the getter
 * for that extension is called.
 */
#include "platform/X509Certificate.hpp"

#include <gtest/gtest.h>

#include <algorithm>

#include "platform/Der.hpp"

#include "support/TestEnv.hpp"

using platform::X509Certificate;

namespace {

std::vector<std::uint8_t> bytesOf(const std::string& s) { return {s.begin(), s.end()}; }

// A self-signed certificate (the two OUs form one RDN, kept in DER order) made by the openssl command line, so every
// field read here is checked against an independent encoder.
class X509CertificateTest : public ::testing::Test {
protected:
    // Runs once for the suite, so the costly RSA key is generated a single time. The directory is
    // allocated before openssl runs, which gives TearDownTestSuite something to delete even when
    // the command fails.
    static void SetUpTestSuite() {
        dir_ = new testenv::TempDir();
        const auto& d = dir_->path();
        testenv::writeFile(d / "ext.cnf",
                           "[req]\ndistinguished_name=dn\n[dn]\n[ext]\n"
                           "basicConstraints=critical,CA:TRUE,pathlen:2\n"
                           "keyUsage=critical,digitalSignature,nonRepudiation,keyCertSign,decipherOnly\n"
                           "extendedKeyUsage=clientAuth,emailProtection\n"
                           "certificatePolicies=2.16.76.1.2.3.1\n"
                           "subjectAltName=email:ana@example.com,DNS:host.example,IP:10.0.0.1,"
                           "otherName:2.16.76.1.3.5;UTF8:00001234\n");
        // The cd lets the file names in the command stay relative. The common name holds a comma
        // and ends in a blank on purpose: both need escaping or quoting in the name forms tested
        // below. The 2>&1 puts openssl's messages into the output that the assertion prints.
        const std::string cmd = "cd '" + d.string() +
                                "' && openssl req -x509 -newkey rsa:2048 -nodes -keyout key.pem -out cert.pem -days 30"
                                " -set_serial 0x00ff00112233445566778899 -sha256 -utf8"
                                " -subj '/C=BR/O=ICP-Brasil/OU=Teste+OU=Dois/CN=Jos\xc3\xa9, da Silva /emailAddress=j@x.br'"
                                " -config ext.cnf -extensions ext 2>&1"
                                " && openssl x509 -in cert.pem -outform der -out cert.der";
        auto r = testenv::run(cmd);
        ASSERT_EQ(r.status, 0) << r.output;
    }
    static void TearDownTestSuite() {
        delete dir_;
        dir_ = nullptr;
    }
    static platform::X509CertificatePtr load() {
        return X509Certificate::fromDer(bytesOf(testenv::readFile(dir_->path() / "cert.der")));
    }
    // A pointer, so that the directory is removed when the suite ends and not during static
    // destruction.
    static testenv::TempDir* dir_;
};
testenv::TempDir* X509CertificateTest::dir_ = nullptr;

}  // namespace

TEST_F(X509CertificateTest, ReadsTheFieldsOpensslWrote) {
    auto cert = load();
    EXPECT_EQ(cert->getVersion(), 3);
    // DER puts a 00 byte before a leading ff to keep the number positive. The hex form drops that
    // byte, and the value must not turn negative.
    EXPECT_EQ(cert->getSerialNumber().toHex(), "ff00112233445566778899");
    EXPECT_EQ(cert->getSerialNumber().toDecimal(), platform::BigInteger::fromHex("FF00112233445566778899").toDecimal());
    EXPECT_EQ(cert->getSubjectName(),
              "1.2.840.113549.1.9.1=#16066a40782e6272,CN=Jos\xc3\xa9\\, da Silva\\ ,OU=Dois+OU=Teste,O=ICP-Brasil,C=BR");
    EXPECT_EQ(cert->getIssuerName(), cert->getSubjectName());
    // The readable form: blanks after the separators, keywords for e-mail,
    // quotes around a value that holds a separator or ends in a blank.
    EXPECT_EQ(cert->getSubjectDN(),
              "EMAILADDRESS=j@x.br, CN=\"Jos\xc3\xa9, da Silva \", OU=Dois + OU=Teste, O=ICP-Brasil, C=BR");
    EXPECT_EQ(cert->getIssuerDN(), cert->getSubjectDN());
    // The bare value: no quotes or escapes, and the final blank is kept.
    EXPECT_EQ(cert->getIssuerCommonName(), "Jos\xc3\xa9, da Silva ");
    EXPECT_EQ(cert->getBasicConstraints(), 2);
    // The index is the bit number of the key usage: 0 digitalSignature, 1 nonRepudiation, 5
    // keyCertSign, 8 decipherOnly. Bit 8 falls in the second byte of the bit string, so this also
    // covers reading past the first.
    EXPECT_EQ(cert->getKeyUsage(), (std::vector<bool>{true, true, false, false, false, true, false, false, true}));
    EXPECT_EQ(cert->getExtendedKeyUsage(), (std::vector<std::string>{"1.3.6.1.5.5.7.3.2", "1.3.6.1.5.5.7.3.4"}));
    EXPECT_EQ(cert->getSigAlgName(), "SHA256withRSA");
    EXPECT_EQ(cert->getSigAlgOID(), "1.2.840.113549.1.1.11");
    EXPECT_FALSE(cert->hasUnsupportedCriticalExtension());
    EXPECT_EQ(cert->getNotAfter() - cert->getNotBefore(), std::chrono::hours(24 * 30));
    // The certificate is self-signed, so its own key must match the signature. No result is
    // checked here; a failure has to arrive as an exception, which fails the test.
    cert->verify(cert->getPublicKey().get());
}

TEST_F(X509CertificateTest, AlternativeNamesComeAsTagAndValue) {
    auto names = load()->getSubjectAlternativeNames();
    ASSERT_TRUE(names);
    ASSERT_EQ(names->size(), 4u);
    // The tag is the GeneralName choice number: 1 e-mail, 2 DNS, 7 IP address, 0 otherName. The
    // first three hold text, while otherName holds raw DER, so std::get must ask for the right
    // alternative or it throws.
    EXPECT_EQ((*names)[0].tag, 1);
    EXPECT_EQ(std::get<std::string>((*names)[0].value), "ana@example.com");
    EXPECT_EQ((*names)[1].tag, 2);
    EXPECT_EQ(std::get<std::string>((*names)[1].value), "host.example");
    EXPECT_EQ((*names)[2].tag, 7);
    EXPECT_EQ(std::get<std::string>((*names)[2].value), "10.0.0.1");
    EXPECT_EQ((*names)[3].tag, 0);
    // [0] { OID 2.16.76.1.3.5, [0] { UTF8String "00001234" } }
    const std::vector<std::uint8_t> other = {0xa0, 0x13, 0x06, 0x05, 0x60, 0x4c, 0x01, 0x03, 0x05, 0xa0, 0x0a, 0x0c,
                                             0x08, '0',  '0',  '0',  '0',  '1',  '2',  '3',  '4'};
    EXPECT_EQ(std::get<std::vector<std::uint8_t>>((*names)[3].value), other);
    EXPECT_FALSE(load()->getIssuerAlternativeNames());
}

TEST_F(X509CertificateTest, ExtensionValueIsTheWrappingOctetString) {
    auto cert = load();
    // The result still has its OCTET STRING header, 04 0c, in front of the 12 bytes of the
    // extension. A caller has to unwrap it before reading the policies.
    auto policies = cert->getExtensionValue("2.5.29.32");
    ASSERT_TRUE(policies);
    // OCTET STRING { SEQUENCE { SEQUENCE { OID 2.16.76.1.2.3.1 } } }
    const std::vector<std::uint8_t> expected = {0x04, 0x0c, 0x30, 0x0a, 0x30, 0x08, 0x06,
                                                0x06, 0x60, 0x4c, 0x01, 0x02, 0x03, 0x01};
    EXPECT_EQ(*policies, expected);
    EXPECT_FALSE(cert->getExtensionValue("1.2.3.4"));
    auto critical = cert->getCriticalExtensionOIDs();
    ASSERT_TRUE(critical);
    // The order is that of the certificate, not numeric: basicConstraints was written before
    // keyUsage. The extensions not marked critical are left out.
    EXPECT_EQ(*critical, (std::vector<std::string>{"2.5.29.19", "2.5.29.15"}));
}

TEST_F(X509CertificateTest, ValidityBoundsAreInsideAndFailuresAreDistinct) {
    auto cert = load();
    using std::chrono::milliseconds;
    EXPECT_NO_THROW(cert->checkValidity());
    // Both ends of the validity period count as valid; one millisecond outside either end fails,
    // with a different error type for each side.
    EXPECT_NO_THROW(cert->checkValidity(cert->getNotBefore()));
    EXPECT_NO_THROW(cert->checkValidity(cert->getNotAfter()));
    EXPECT_THROW(cert->checkValidity(cert->getNotBefore() - milliseconds(1)), platform::CertificateNotYetValidError);
    EXPECT_THROW(cert->checkValidity(cert->getNotAfter() + milliseconds(1)), platform::CertificateExpiredError);
}

TEST_F(X509CertificateTest, PemDerAndEqualityAgree) {
    auto der = load();
    // Text ahead of the BEGIN line has to be skipped, since PEM files often carry a readable dump
    // there.
    auto pem = X509Certificate::fromPem("readable dump first\n" + testenv::readFile(dir_->path() / "cert.pem"));
    EXPECT_EQ(*der, *pem);
    EXPECT_EQ(der->hashCode(), pem->hashCode());
    EXPECT_EQ(der->getEncoded(), bytesOf(testenv::readFile(dir_->path() / "cert.der")));
    auto bundle = X509Certificate::allFromPem(testenv::readFile(dir_->path() / "cert.pem") + "text\n" +
                                              testenv::readFile(dir_->path() / "cert.pem"));
    EXPECT_EQ(bundle.size(), 2u);
    // The TBS part re-wrapped with the algorithm and signature is the certificate.
    auto tbs = der->getTBSCertificate();
    // A certificate of this size opens with a four-byte header, 30 82 and two length bytes, so the
    // signed part starts at offset 4. Had it not been found, the difference would be the full
    // size.
    EXPECT_EQ(std::search(der->der().begin(), der->der().end(), tbs.begin(), tbs.end()) - der->der().begin(), 4);
    const auto& d = dir_->path();
    // The independent reference is openssl's own DER of the public key, algorithm identifier
    // included.
    auto r = testenv::run("cd '" + d.string() + "' && openssl x509 -in cert.pem -pubkey -noout | openssl pkey -pubin -outform der -out pub.der");
    ASSERT_EQ(r.status, 0) << r.output;
    EXPECT_EQ(der->getPublicKeyEncoded(), bytesOf(testenv::readFile(d / "pub.der")));
}

TEST(X509Certificate, BadInputFails) {
    EXPECT_THROW(X509Certificate::fromDer({}), platform::CertificateParsingError);
    // Well-formed DER, a sequence holding the integer 1, but not the structure of a certificate.
    const std::vector<std::uint8_t> junk = {0x30, 0x03, 0x02, 0x01, 0x01};
    EXPECT_THROW(X509Certificate::fromDer(junk), platform::CertificateParsingError);
    EXPECT_THROW(X509Certificate::fromPem("no certificate here"), platform::CertificateParsingError);
    EXPECT_TRUE(X509Certificate::allFromPem("nothing").empty());
    // A view with no storage behind it at all.
    EXPECT_THROW(X509Certificate::fromPem(std::string_view()), platform::CertificateParsingError);
    EXPECT_TRUE(X509Certificate::allFromPem(std::string_view()).empty());
    // Finding no block gives an empty list, but a block that is found and does not parse is an
    // error and is not skipped.
    EXPECT_THROW(X509Certificate::allFromPem("-----BEGIN CERTIFICATE-----\nAAAA\n-----END CERTIFICATE-----\n"),
                 platform::CertificateParsingError);
}

TEST(X509Certificate, MalformedAlternativeNamesFailWhenRead) {
    testenv::TempDir dir;
    // The DER given is a sequence holding the integer 10, where a context-tagged name belongs. The
    // certificate itself parses; only the getter throws.
    auto r = testenv::run("cd '" + dir.path().string() +
                          "' && openssl req -x509 -newkey rsa:2048 -nodes -keyout k.pem -out c.pem -subj /CN=Bad -days 1"
                          " -addext subjectAltName=DER:300302010A 2>&1 && openssl x509 -in c.pem -outform der -out c.der");
    ASSERT_EQ(r.status, 0) << r.output;
    auto cert = X509Certificate::fromDer(bytesOf(testenv::readFile(dir / "c.der")));
    EXPECT_THROW(cert->getSubjectAlternativeNames(), platform::CertificateParsingError);
}

TEST(X509Certificate, PolicyIdentifiersAreReadWithoutTheQualifiers) {
    using Part = platform::CertificatePoliciesError::Part;
    // One row has one of three outcomes: a set part expects that error, set ids or an absent
    // extension expect a result, and neither expects a DerError.
    struct Case {
        const char* policies;  // "" leaves the extension out
        std::optional<std::vector<std::string>> ids;
        std::optional<Part> part;  // the shape that does not fit; DerError when neither is given
    };
    // An empty sequence, 3000, gives an empty list, unlike a missing extension, which gives no
    // list. 3003020101 has an integer where a policy sequence belongs; 30053003020101 has that
    // sequence, but an integer where its identifier belongs. In the 300E row the overlong length
    // 8102 sits among the qualifiers and does no harm, while in the last row 8103 is the length of
    // the policy itself and makes it fail.
    const Case cases[] = {
        {"2.16.76.1.2.3.1,1.2.3", std::vector<std::string>{"2.16.76.1.2.3.1", "1.2.3"}, {}},
        {"", std::nullopt, {}},
        {"DER:3000", std::vector<std::string>{}, {}},
        // A CPS pointer as UTF8String, then one in BER's long length form: neither is read.
        {"DER:302230200606604C010203013016301406082B060105050702010C08687474703A2F2F78",
         std::vector<std::string>{"2.16.76.1.2.3.1"}, {}},
        {"DER:300E300C0603550420300530810201FF", std::vector<std::string>{"2.5.4.32"}, {}},
        {"DER:0500", std::nullopt, Part::Policies},
        {"DER:30000500", std::nullopt, Part::Policies},
        {"DER:3003020101", std::nullopt, Part::PolicyInformation},
        {"DER:30023000", std::nullopt, Part::PolicyInformation},
        {"DER:30053003020101", std::nullopt, Part::Identifier},
        {"DER:3006308103060100", std::nullopt, {}},  // not DER
    };
    testenv::TempDir dir;
    int n = 0;
    for (const auto& c : cases) {
        const std::string name = "c" + std::to_string(n++);
        const std::string ext = *c.policies ? std::string(" -addext certificatePolicies=") + c.policies : "";
        auto r = testenv::run("cd '" + dir.path().string() +
                              "' && openssl req -x509 -newkey ec -pkeyopt ec_paramgen_curve:P-256 -nodes -keyout " + name +
                              ".key -out " + name + ".pem -subj /CN=P -days 1" + ext + " 2>&1 && openssl x509 -in " +
                              name + ".pem -outform der -out " + name + ".der");
        ASSERT_EQ(r.status, 0) << r.output;
        // Parsed outside the try block, so a malformed policies extension must not stop the
        // certificate from loading.
        const auto cert = X509Certificate::fromDer(bytesOf(testenv::readFile(dir / (name + ".der"))));
        if (c.part) {
            try {
                cert->getPolicyIdentifiers();
                // Without this line a call that returns normally would pass unnoticed.
                ADD_FAILURE() << c.policies << ": no failure";
            } catch (const platform::CertificatePoliciesError& e) {
                EXPECT_EQ(e.part(), *c.part) << c.policies;
            }
        } else if (c.ids || !*c.policies) {
            // For the row without the extension, ids is empty too, so the comparison asks for an
            // empty optional.
            EXPECT_EQ(cert->getPolicyIdentifiers(), c.ids) << c.policies;
        } else {
            EXPECT_THROW(cert->getPolicyIdentifiers(), platform::der::DerError) << c.policies;
        }
    }
}
