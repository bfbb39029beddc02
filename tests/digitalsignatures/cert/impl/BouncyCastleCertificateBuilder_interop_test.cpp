// Certificates issued here, checked by the openssl command line and read back
// through the ICP-Brasil reader.
#include "digitalsignatures/cert/impl/BouncyCastleCertificateBuilder.hpp"

#include <gtest/gtest.h>

#include <regex>
#include <set>

#include <openssl/pem.h>

#include "digitalsignatures/cert/CertificateException.hpp"
#include "digitalsignatures/cert/ext/icpbrasil/CertificadoPessoaFisicaICPBrasil.hpp"
#include "digitalsignatures/cert/ext/icpbrasil/CertificadoPessoaJuridicaICPBrasil.hpp"
#include "digitalsignatures/cert/ext/icpbrasil/ICPBrasilHelper.hpp"
#include "digitalsignatures/cert/ext/icpbrasil/PessoaFisicaCertificateBuilderRequest.hpp"
#include "digitalsignatures/cert/ext/icpbrasil/PessoaJuridicaCertificateBuilderRequest.hpp"
#include "digitalsignatures/util/DateBuilder.hpp"
#include "digitalsignatures/util/SecurityUtils.hpp"
#include "support/ParamNames.hpp"
#include "support/TestEnv.hpp"

using namespace digitalsignatures::cert;
using namespace digitalsignatures::cert::ext::icpbrasil;
using digitalsignatures::cert::impl::BouncyCastleCertificateBuilder;
using digitalsignatures::cert::impl::BouncyCastleCertificateBuilderRequest;
using digitalsignatures::sign::SignatureType;

namespace {

using Bytes = std::vector<std::uint8_t>;

const BouncyCastleCertificateBuilder& builder() { return BouncyCastleCertificateBuilder::getInstance(); }

// BIO_get_mem_data hands out a pointer into the buffer owned by the BIO, so the text is copied
// into the returned string before bio is released. The length is passed along because the buffer
// has no terminating null.
std::string pemOf(const platform::X509Certificate& certificate) {
    platform::ossl::BioPtr bio(BIO_new(BIO_s_mem()));
    PEM_write_bio_X509(bio.get(), certificate.native());
    char* data = nullptr;
    const long n = BIO_get_mem_data(bio.get(), &data);
    return {data, static_cast<std::size_t>(n)};
}

// Treat the reference as tied to the holder: when the holder is a temporary, callers copy the
// pointer or finish using it within the same expression. An empty chain makes at(0) throw.
const platform::X509CertificatePtr& certificateOf(const PrivateKeyHolder& holder) { return holder.getChain().at(0); }

// Arguments are birth date, CPF, PIS, RG and RG issuer. The CPF, PIS and RG are plain strings of
// similar shape, so a swap would compile and show up only in the read-back tests.
DadoPessoa titular() {
    return DadoPessoa(ICPBrasilHelper::getDateFromString("15031980"), std::string("12345678909"),
                      std::string("12345678901"), std::string("123456789"), std::string("SSP/SP"));
}

// Differs from titular() in each field, so data from the wrong person cannot pass unnoticed in the
// company test.
DadoPessoa responsavel() {
    return DadoPessoa(ICPBrasilHelper::getDateFromString("01022000"), std::string("98765432100"),
                      std::string("11122233344"), std::string("987654"), std::string("DETRAN RJ"));
}

// An issuing CA made once per test process.
class Issuance : public ::testing::Test {
public:
    // GoogleTest runs this once per suite built on the fixture, so VerifiedByOpenssl and
    // BuildFailures each get a CA of their own when they run in one process. The matching teardown
    // deletes it before the next suite replaces the pointer.
    static void SetUpTestSuite() {
        // Subject and issuer names are equal and no issuer holder is given, so the CA signs itself
        // and can serve as a root for openssl.
        CertificateBuilderRequest request("AC Teste Talvor", "AC Teste Talvor");
        request.withCa(true).withKeySize(2048).withSignType(SignatureType::SHA256_RSA);
        ca_ = new PrivateKeyHolder(builder().build(request));
    }
    static void TearDownTestSuite() {
        delete ca_;
        ca_ = nullptr;
    }

    // Builds anew on each call. A test that needs the key and the certificate to match, or looks
    // at one certificate several times, must hold on to a single result.
    static PrivateKeyHolder person() {
        // The second argument is an issuer name. It has no effect here because the issuer holder
        // set below supplies the name from the CA certificate; otherwise the chain check for this
        // certificate would fail.
        PessoaFisicaCertificateBuilderRequest request("MARIA DA SILVA:12345678909", "ignored");
        request.withDadoTitular(titular())
            .withTituloEleitor("1234567890")
            .withCei("12345")
            .withRic("00012345678")
            .withRegistroSINCOR("SINCOR-998877")
            .withRegistroOAB("OAB-SP-123456")
            .withTipoFormato(TipoFormato::A3)
            .withEmail("maria@example.com")
            .withKeyUsage(KeyUsageType::DIGITAL_SIGNATURE, KeyUsageType::NON_REPUDIATION,
                          KeyUsageType::KEY_ENCIPHERMENT)
            .withExtendedKeyUsage(ExtendedKeyUsageType::CLIENT_AUTH, ExtendedKeyUsageType::EMAIL_PROTECTION)
            .withCrlDistPoint("http://ac-teste.talvor.example/lcr/ac.crl")
            .withOcspURL("http://ocsp.talvor.example/")
            .withPolicyURL("http://ac-teste.talvor.example/dpc")
            .withComment("Certificado de teste")
            .withSignType(SignatureType::SHA256_RSA)
            .withIssuerKeyHolder(*ca_);
        return builder().build(request);
    }

    // Uses SHA-512 where person() uses SHA-256, which lets the read-back test show that the
    // requested signature type is honoured.
    static PrivateKeyHolder company() {
        PessoaJuridicaCertificateBuilderRequest request("EMPRESA TESTE LTDA:12345678000195");
        request.withResponsavel("JOAO RESPONSAVEL")
            .withCnpj("12345678000195")
            .withDadoResponsavel(responsavel())
            .withCei("4455")
            .withNomeEmpresarial("EMPRESA TESTE LTDA")
            .withTipoFormato(TipoFormato::A1)
            .withSignType(SignatureType::SHA512_RSA)
            .withIssuerKeyHolder(*ca_);
        return builder().build(request);
    }

    static PrivateKeyHolder* ca_;
};
PrivateKeyHolder* Issuance::ca_ = nullptr;

// Runs inside the temporary directory, so arguments can use bare file names, and the quotes keep a
// path with spaces in one piece. Error output is merged into the captured text because openssl
// reports failures there and the assertions print it.
testenv::CommandResult openssl(const testenv::TempDir& dir, const std::string& arguments) {
    return testenv::run("cd '" + dir.path().string() + "' && openssl " + arguments + " 2>&1");
}

// The name does double duty: made() picks the certificate from it, by whole name or by prefix and
// suffix, and it becomes part of the test name, so it must stay within letters, digits and
// underscores.
struct VerifyCase {
    std::string name;
    bool partialChain;
    bool verifies;
};

void PrintTo(const VerifyCase& c, std::ostream* os) { *os << c.name << (c.partialChain ? " -partial_chain" : ""); }

// Inherits the CA from Issuance and adds the parameter through WithParamInterface, since Issuance
// already derives from Test.
class VerifiedByOpenssl : public Issuance, public ::testing::WithParamInterface<VerifyCase> {
protected:
    // The certificate named by the case, and the one that issued it.
    static std::pair<platform::X509CertificatePtr, platform::X509CertificatePtr> made(const std::string& name) {
        if (name == "ca") return {certificateOf(*ca_), certificateOf(*ca_)};
        if (name == "person") return {certificateOf(person()), certificateOf(*ca_)};
        if (name == "company") return {certificateOf(company()), certificateOf(*ca_)};
        // The subject key is EC but the signature type is RSA, because the signature is made with
        // the key of the CA and not with the one being certified.
        if (name == "ec_key_issued_by_ca") {
            CertificateBuilderRequest request("EC");
            request.withKeyPair(platform::generateKeyPair(platform::KeyAlgorithm::EC, 256))
                .withSignType(SignatureType::SHA256_RSA)
                .withIssuerKeyHolder(*ca_);
            return {certificateOf(builder().build(request)), certificateOf(*ca_)};
        }
        // The suffix decides whether subject and issuer agree: v3_self_issued gets "Solo" twice,
        // v3_other_issuer gets "Solo" issued by "Outro Emissor".
        CertificateBuilderRequest request("Solo", name.ends_with("self_issued") ? "Solo" : "Outro Emissor");
        // The CA is passed on purpose although a version 1 build signs with its own key, so the
        // certificate still counts as its own issuer below.
        if (name.starts_with("v1")) request.withVersion(CertificateVersionType::V1).withIssuerKeyHolder(*ca_);
        if (name.starts_with("ecdsa")) {
            request.withKeyPair(platform::generateKeyPair(platform::KeyAlgorithm::EC, 256))
                .withSignType(SignatureType::SHA256_ECDSA);
        }
        if (name.starts_with("dsa")) {
            request.withKeyPair(platform::generateKeyPair(platform::KeyAlgorithm::DSA, 1024))
                .withSignType(SignatureType::SHA1_DSA);
        }
        const auto own = certificateOf(builder().build(request));
        // Everything that reaches this point is signed with its own key, whatever issuer it names,
        // so the certificate itself goes into the trusted file.
        return {own, own};
    }
};

}  // namespace

TEST_P(VerifiedByOpenssl, ChainVerifies) {
    const auto& c = GetParam();
    const auto [certificate, issuer] = made(c.name);
    testenv::TempDir dir;
    testenv::writeFile(dir / "issuer.pem", pemOf(*issuer));
    testenv::writeFile(dir / "cert.pem", pemOf(*certificate));
    const auto result =
        openssl(dir, std::string("verify ") + (c.partialChain ? "-partial_chain " : "") + "-CAfile issuer.pem cert.pem");
    // Compares success with the expectation rather than demanding success, since one of the cases
    // has to be rejected.
    EXPECT_EQ(result.status == 0, c.verifies) << result.output;
}

// With -partial_chain openssl accepts any certificate in the trusted file as the end of the chain.
// Without it the chain must reach a self-issued root. That is why v3_other_issuer passes partially
// but fails in full: its signature is good, but no certificate with the subject "Outro Emissor"
// exists.
INSTANTIATE_TEST_SUITE_P(
    Certificates, VerifiedByOpenssl,
    ::testing::Values(VerifyCase{"ca", true, true}, VerifyCase{"ca", false, true}, VerifyCase{"person", true, true},
                      VerifyCase{"person", false, true}, VerifyCase{"company", true, true},
                      VerifyCase{"ec_key_issued_by_ca", true, true}, VerifyCase{"v1_other_issuer", true, true},
                      VerifyCase{"v3_other_issuer", true, true}, VerifyCase{"v3_other_issuer", false, false},
                      VerifyCase{"v3_self_issued", false, true}, VerifyCase{"ecdsa_self_issued", false, true},
                      VerifyCase{"dsa_self_issued", false, true}),
    [](const auto& info) { return info.param.name + (info.param.partialChain ? "_partial" : "_full"); });

TEST_F(Issuance, OpensslShowsTheExtensionsWithTheirCriticalFlags) {
    testenv::TempDir dir;
    testenv::writeFile(dir / "person.pem", pemOf(*certificateOf(person())));
    testenv::writeFile(dir / "ca.pem", pemOf(*certificateOf(*ca_)));
    // Names the extensions to print, so a new entry in the expected list below also needs its name
    // added here.
    const auto shown = openssl(dir, "x509 -in person.pem -noout -ext keyUsage,extendedKeyUsage,certificatePolicies,"
                                    "crlDistributionPoints,authorityInfoAccess,subjectKeyIdentifier,"
                                    "authorityKeyIdentifier,nsComment,nsRevocationUrl,nsCaPolicyUrl");
    ASSERT_EQ(shown.status, 0) << shown.output;
    // Header and value are matched as one piece of text, which ties the critical flag to its own
    // extension. A non-critical header ends in a colon and a space. The two key identifiers are
    // matched by header alone because their values change with each generated key.
    for (const char* expected :
         {"X509v3 Key Usage: critical\n    Digital Signature, Non Repudiation, Key Encipherment\n",
          "X509v3 Extended Key Usage: critical\n    TLS Web Client Authentication, E-mail Protection\n",
          "X509v3 Certificate Policies: \n    Policy: 2.16.76.1.2.3.1\n",
          "X509v3 CRL Distribution Points: \n    Full Name:\n      URI:http://ac-teste.talvor.example/lcr/ac.crl\n",
          "Authority Information Access: \n    OCSP - URI:http://ocsp.talvor.example/\n",
          "Netscape Comment: \n    Certificado de teste\n",
          "Netscape Revocation Url: \n    http://ac-teste.talvor.example/lcr/ac.crl\n",
          "Netscape CA Policy Url: \n    http://ac-teste.talvor.example/dpc\n", "X509v3 Subject Key Identifier: \n",
          "X509v3 Authority Key Identifier: \n"})
        EXPECT_NE(shown.output.find(expected), std::string::npos) << expected << "\nin\n" << shown.output;
    EXPECT_EQ(shown.output.find("Basic Constraints"), std::string::npos);

    const auto ca = openssl(dir, "x509 -in ca.pem -noout -ext keyUsage,basicConstraints,authorityKeyIdentifier");
    ASSERT_EQ(ca.status, 0) << ca.output;
    // The seven usages come from being a CA: the request in SetUpTestSuite sets none itself.
    EXPECT_NE(ca.output.find("X509v3 Key Usage: critical\n    Digital Signature, Non Repudiation, Key Encipherment, "
                             "Data Encipherment, Key Agreement, Certificate Sign, CRL Sign\n"),
              std::string::npos)
        << ca.output;
    EXPECT_NE(ca.output.find("X509v3 Basic Constraints: critical\n    CA:TRUE\n"), std::string::npos) << ca.output;
    // The CA is self-signed, and such a certificate is issued without an authority key identifier.
    EXPECT_EQ(ca.output.find("Authority Key Identifier"), std::string::npos) << ca.output;
}

// Each otherName is [0] { type-id OID, [0] { OCTET STRING } }, as asn1parse
// shows the GeneralName.
TEST_F(Issuance, EveryOtherNameIsAnOidWithAnExplicitOctetString) {
    // Held in a local so that the certificate outlives the statements that read its
    // subjectAltName, extension 2.5.29.17.
    const auto holder = person();
    const auto san = certificateOf(holder)->getExtensionValue("2.5.29.17");
    ASSERT_TRUE(san);
    testenv::TempDir dir;
    const auto value = platform::der::readFirst(*san)->content();  // the extnValue OCTET STRING's content
    testenv::writeFile(dir / "san.der", std::string(value.begin(), value.end()));
    const auto parsed = openssl(dir, "asn1parse -inform DER -in san.der");
    ASSERT_EQ(parsed.status, 0) << parsed.output;

    // Spells out four consecutive asn1parse lines: the [0] entry at depth 1, its identifier and a
    // nested [0] at depth 2, and the OCTET STRING at depth 3. The dot does not cross a newline, so
    // each ".*" skips just the offset that starts a line. An entry encoded in another way does not
    // match, and its identifier is then missing from the set.
    const std::regex otherName(
        R"(d=1 +hl=\d+ l= *\d+ cons: cont \[ 0 \] *\n.*d=2 +hl=\d+ l= *\d+ prim: OBJECT +:([0-9.]+)\n)"
        R"(.*d=2 +hl=\d+ l= *\d+ cons: cont \[ 0 \] *\n.*d=3 +hl=\d+ l= *\d+ prim: OCTET STRING +:)");
    std::set<std::string> oids;
    for (auto it = std::sregex_iterator(parsed.output.begin(), parsed.output.end(), otherName);
         it != std::sregex_iterator(); ++it)
        oids.insert((*it)[1]);
    // The six holder values set in person() give six identifiers. Being a set, it ignores the
    // order of entries and would not notice a repeated one.
    EXPECT_EQ(oids, (std::set<std::string>{"2.16.76.1.3.1", "2.16.76.1.3.5", "2.16.76.1.3.6", "2.16.76.1.3.9",
                                           "2.16.76.1.4.1.1.1", "2.16.76.1.4.2.1.1"}))
        << parsed.output;
    // An e-mail address in a GeneralName is a primitive element tagged [1], so it stands apart
    // from the otherName entries.
    EXPECT_NE(parsed.output.find("prim: cont [ 1 ]"), std::string::npos) << parsed.output;  // the e-mail
}

TEST_F(Issuance, PersonCertificateReadsBackWithItsData) {
    const auto view = CertificadoICPBrasil::getInstance(certificateOf(person()));
    const auto* person = dynamic_cast<const CertificadoPessoaFisicaICPBrasil*>(view.get());
    ASSERT_NE(person, nullptr);
    EXPECT_EQ(person->getTipoPessoa(), TipoPessoa::PESSOA_FISICA);
    EXPECT_EQ(person->getTipoFormato(), TipoFormato::A3);
    EXPECT_EQ(person->getEmail(), "maria@example.com");
    EXPECT_EQ(person->getCpf(), "12345678909");
    // titular() parses the date again here, so equality also shows that the result depends on the
    // text alone and not on the moment of parsing.
    EXPECT_EQ(person->getDataNascimento(), titular().getDataNascimento());
    EXPECT_EQ(person->getPis(), "12345678901");
    EXPECT_EQ(person->getRg(), "123456789");
    EXPECT_EQ(person->getEmissorRG(), "SSP/SP");
    // Expected without padding: the fixed-width field is filled with zeros when written, and the
    // reader strips them, so a value that itself began with zeros would not come back unchanged.
    // The RIC below does keep its zeros.
    EXPECT_EQ(person->getTituloEleitor(), "1234567890");  // leading zeros dropped
    EXPECT_EQ(person->getCei(), "12345");
    EXPECT_EQ(person->getRic(), "00012345678");  // kept
    EXPECT_EQ(person->getRegistroSINCOR(), "SINCOR-998877");
    EXPECT_EQ(person->getRegistroOAB(), "OAB-SP-123456");
}

TEST_F(Issuance, CompanyCertificateReadsBackWithItsData) {
    const auto view = CertificadoICPBrasil::getInstance(certificateOf(company()));
    const auto* firm = dynamic_cast<const CertificadoPessoaJuridicaICPBrasil*>(view.get());
    ASSERT_NE(firm, nullptr);
    EXPECT_EQ(firm->getTipoFormato(), TipoFormato::A1);
    EXPECT_EQ(firm->getCnpj(), "12345678000195");
    EXPECT_EQ(firm->getResponsavel(), "JOAO RESPONSAVEL");
    EXPECT_EQ(firm->getNomeEmpresarial(), "EMPRESA TESTE LTDA");
    EXPECT_EQ(firm->getCei(), "4455");
    EXPECT_EQ(firm->getCpfResponsavel(), "98765432100");
    EXPECT_EQ(firm->getDataNascimentoResponsavel(), responsavel().getDataNascimento());
    EXPECT_EQ(firm->getEmissorRGResponsavel(), "DETRAN RJ");
    // Issues a second certificate, which is fine because the algorithm name does not depend on the
    // generated key.
    EXPECT_EQ(certificateOf(company())->getSigAlgName(), "SHA512withRSA");
}

TEST_F(Issuance, IssuedCertificateNamesTheIssuerAsItsCertificateEncodesIt) {
    // A CA whose subject openssl wrote in PrintableString, several RDNs.
    testenv::TempDir dir;
    // Makes a self-signed CA outside the builder, with the critical CA flag and the certificate
    // signing usage that openssl looks for when it verifies the leaf.
    const auto made = openssl(dir, "req -x509 -newkey rsa:2048 -nodes -keyout ca.key -out ca.pem -days 10"
                                   " -subj '/C=BR/O=ICP-Brasil/OU=Teste/CN=AC Externa'"
                                   " -addext basicConstraints=critical,CA:TRUE -addext keyUsage=keyCertSign,cRLSign");
    ASSERT_EQ(made.status, 0) << made.output;
    const auto read = [&](const char* name) { return testenv::readFile(dir / name); };
    const std::string caPem = read("ca.pem"), caKey = read("ca.key");
    // Certificate and key travel through the PEM readers in SecurityUtils, so the issuer holder
    // consists entirely of material written by another tool.
    const auto caCert = digitalsignatures::util::SecurityUtils::getCertificateFromFile(
        Bytes(caPem.begin(), caPem.end()), CertificateType::X509);
    const auto caPrivate = digitalsignatures::util::SecurityUtils::getPrivateKeyFromPKCS8File(
        Bytes(caKey.begin(), caKey.end()), digitalsignatures::crypt::KeyPairType::RSA);

    CertificateBuilderRequest request("Folha");
    request.withSignType(SignatureType::SHA256_RSA).withIssuerKeyHolder(PrivateKeyHolder(caPrivate, {caCert}, "ca"));
    const auto issued = certificateOf(builder().build(request));
    // Compares the DER bytes of the names and not their text. Rebuilding the name from a string
    // could change the string types or the grouping of its parts while looking the same when
    // printed.
    EXPECT_EQ(issued->getIssuerEncoded(), caCert->getSubjectEncoded());
    testenv::writeFile(dir / "leaf.pem", pemOf(*issued));
    const auto verified = openssl(dir, "verify -CAfile ca.pem leaf.pem");
    EXPECT_EQ(verified.status, 0) << verified.output;
}

// CA flag, e-mail and issuer holder would each affect a version 3 certificate. Here they must
// leave no trace, since the version 1 format has no room for extensions.
TEST_F(Issuance, Version1HasNoExtensionsAndSignsWithItsOwnKeyDespiteAnIssuer) {
    CertificateBuilderRequest request("Antigo", "Emissor Antigo");
    request.withVersion(CertificateVersionType::V1).withCa(true).withEmail("a@b.c").withIssuerKeyHolder(*ca_);
    const auto holder = builder().build(request);
    const auto& certificate = certificateOf(holder);
    EXPECT_EQ(certificate->getVersion(), 1);
    // Absent rather than an empty list, which is how a certificate without extensions answers.
    EXPECT_FALSE(certificate->getCriticalExtensionOIDs());
    EXPECT_EQ(certificate->getIssuerCommonName(), "Emissor Antigo");
    EXPECT_NO_THROW(certificate->verify(certificate->getPublicKey().get()));
    // The counterpart to the check above: the key of the CA must fail, which proves that the
    // issuer holder did not sign.
    EXPECT_THROW(certificate->verify(certificateOf(*ca_)->getPublicKey().get()), platform::SignatureError);
}

TEST_F(Issuance, HolderCarriesTheNewKeyUnderUnnamed) {
    const auto holder = person();
    EXPECT_EQ(holder.getAlias(), "unnamed");
    // The chain holds just the new certificate. The issuer is not appended, so whoever needs a
    // full chain has to add it.
    ASSERT_EQ(holder.getChain().size(), 1u);
    // The key is the one the certificate certifies.
    const Bytes data{1, 2, 3};
    // Signs with the private key of the holder and verifies with the public key taken from the
    // certificate, which succeeds only if the two form a pair.
    const auto signature = holder.getPrivateKey()->sign(platform::SignatureScheme::SHA256_RSA, data);
    platform::ossl::EvpMdCtxPtr ctx(EVP_MD_CTX_new());
    const auto key = certificateOf(holder)->getPublicKey();
    ASSERT_EQ(EVP_DigestVerifyInit(ctx.get(), nullptr, EVP_sha256(), nullptr, key.get()), 1);
    EXPECT_EQ(EVP_DigestVerify(ctx.get(), signature.data(), signature.size(), data.data(), data.size()), 1);
}

TEST_F(Issuance, CaCarriesCriticalBasicConstraintsAndSevenUsagesWhateverTheSetHolds) {
    CertificateBuilderRequest request("Sub AC");
    request.withCa(true).withKeyUsage(KeyUsageType::DECIPHER_ONLY).withIssuerKeyHolder(*ca_);
    const auto certificate = certificateOf(builder().build(request));
    // The positions follow the key usage bits, from digital signature at 0 to decipher only at 8.
    // The requested DECIPHER_ONLY would set the last one, but the CA set replaces the request:
    // seven true, two false.
    EXPECT_EQ(certificate->getKeyUsage(), (std::vector<bool>{true, true, true, true, true, true, true, false, false}));
    // The largest value stands for a CA without a limit on path length; a certificate that is not
    // a CA would not report it.
    EXPECT_EQ(certificate->getBasicConstraints(), INT32_MAX);
    const auto critical = certificate->getCriticalExtensionOIDs();
    ASSERT_TRUE(critical);
    // These are key usage and basic constraints. Any further critical extension would make clients
    // that do not know it reject the certificate, so the set is compared exactly.
    EXPECT_EQ(std::set<std::string>(critical->begin(), critical->end()),
              (std::set<std::string>{"2.5.29.15", "2.5.29.19"}));
}

// keySize is what the request asks for and bits is what the generated key must have.
struct DefaultCase {
    std::string name;
    std::int32_t keySize;
    int bits;
};

void PrintTo(const DefaultCase& c, std::ostream* os) { *os << c.name; }

class Defaults : public ::testing::TestWithParam<DefaultCase> {};

TEST_P(Defaults, AbsentValuesAreCompleted) {
    const auto& c = GetParam();
    CertificateBuilderRequest request("Padrao");
    request.withKeySize(c.keySize);
    // Completion happens in this constructor, so the defaults can be examined without issuing a
    // certificate.
    const BouncyCastleCertificateBuilderRequest completed(request);
    EXPECT_EQ(completed.getPublicKey()->keyAlgorithm(), platform::KeyAlgorithm::RSA);
    EXPECT_EQ(EVP_PKEY_get_bits(completed.getPublicKey()->native()), c.bits);
    EXPECT_EQ(completed.getSignType(), SignatureType::SHA1_RSA);
    EXPECT_EQ(completed.getSignAlgorithm(), "SHA1withRSA");
    // Both ends of the validity are computed from the time stored in the completed request and not
    // from a fresh clock reading, which makes exact comparison possible.
    EXPECT_EQ(completed.getNotBefore(), digitalsignatures::util::DateBuilder(completed.getTime()).removeDays(1).getDate());
    EXPECT_EQ(completed.getNotAfter(), digitalsignatures::util::DateBuilder(completed.getTime()).addYears(1).getDate());
    // The moment itself, unless this process already used that millisecond.
    EXPECT_GE(completed.getSerialNumber(), platform::BigInteger(completed.getTime()));
    EXPECT_EQ(completed.getVersion(), CertificateVersionType::V3);
}

// A size of 2048 is honoured, while 0, 512 and 1536 all end up as 1024, so an unsupported size is
// replaced without an error.
INSTANTIATE_TEST_SUITE_P(KeySizes, Defaults,
                         ::testing::Values(DefaultCase{"size_0_gives_1024", 0, 1024},
                                           DefaultCase{"size_2048_gives_2048", 2048, 2048},
                                           DefaultCase{"size_1536_gives_1024", 1536, 1024},
                                           DefaultCase{"size_512_gives_1024", 512, 1024}),
                         testenv::caseName);

TEST(CertificateBuilderDefaults, CertificateCarriesTheCompletedValues) {
    // Certificate times hold whole seconds, so the clock is cut to seconds before it is compared
    // with them.
    const auto before = std::chrono::floor<std::chrono::seconds>(std::chrono::system_clock::now());
    const auto certificate = certificateOf(BouncyCastleCertificateBuilder::getInstance().build(CertificateBuilderRequest("Padrao")));
    EXPECT_EQ(certificate->getSigAlgName(), "SHA1withRSA");
    EXPECT_EQ(certificate->getIssuerCommonName(), CertificateBuilderRequest::DEFAULT_ISSUER);
    EXPECT_EQ(certificate->getSubjectName(), "CN=Padrao");
    // The start of validity lies one day back. The window from 25 to 23 hours leaves an hour on
    // either side for slow key generation and calendar effects.
    EXPECT_GE(certificate->getNotBefore(), before - std::chrono::hours(25));
    EXPECT_LE(certificate->getNotBefore(), before - std::chrono::hours(23));
    // One day back plus one year ahead is at least 1 + 365 = 366 days, and 367 when the year
    // includes a leap day, hence a lower bound instead of equality.
    EXPECT_GE(certificate->getNotAfter() - certificate->getNotBefore(), std::chrono::hours(24 * 366));
    EXPECT_FALSE(certificate->getSubjectAlternativeNames());
}

// Serial numbers start from the current millisecond, and with a ready key many builds fit into one
// millisecond, so the builder has to move on past values it has already used. Sharing the key pair
// is what makes the loop fast enough to provoke this.
TEST(CertificateBuilderDefaults, ThousandBuildsWithOneKeyHaveDistinctSerials) {
    const auto keys = platform::generateKeyPair(platform::KeyAlgorithm::RSA, 1024);
    std::set<std::string> serials;
    for (int i = 0; i < 1000; ++i) {
        CertificateBuilderRequest request("Serie");
        request.withKeyPair(keys).withVersion(CertificateVersionType::V1);
        serials.insert(certificateOf(BouncyCastleCertificateBuilder::getInstance().build(request))->getSerialNumber().toHex());
    }
    EXPECT_EQ(serials.size(), 1000u);
}

// setup changes a request that would otherwise build, so the failure can be traced to that single
// change.
struct FailureCase {
    std::string name;
    std::function<void(CertificateBuilderRequest&)> setup;
};

void PrintTo(const FailureCase& c, std::ostream* os) { *os << c.name; }

// Derives from Issuance because two of the cases need the CA.
class BuildFailures : public Issuance, public ::testing::WithParamInterface<FailureCase> {};

TEST_P(BuildFailures, AreCertificateExceptionsWithTheCause) {
    CertificateBuilderRequest request("Falha");
    // Supplies an RSA key that suits the default signature type, and saves generating one in the
    // cases that fail for another reason.
    request.withKeyPair(platform::generateKeyPair(platform::KeyAlgorithm::RSA, 1024));
    GetParam().setup(request);
    try {
        builder().build(request);
        ADD_FAILURE() << "built";
    } catch (const CertificateException& e) {
        EXPECT_TRUE(e.cause());
    }
}

// GoogleTest creates these values before any suite is set up, when ca_ is still null. The lambdas
// read it only when the test body calls setup, so the CA must not be captured or dereferenced
// outside them.
INSTANTIATE_TEST_SUITE_P(
    Requests, BuildFailures,
    ::testing::Values(
        FailureCase{"other_name_key_not_an_oid", [](auto& r) { r.withOtherName("abc", "x"); }},
        FailureCase{"other_name_key_first_arc_3", [](auto& r) { r.withOtherName("3.1.2", "x"); }},
        FailureCase{"other_name_key_double_dot", [](auto& r) { r.withOtherName("1..2", "x"); }},
        FailureCase{"policy_key_trailing_dot", [](auto& r) { r.withCertificatePolicies("2.16.76.", "x"); }},
        FailureCase{"absent_other_name_value", [](auto& r) { r.withOtherName("2.16.76.1.3.1", std::nullopt); }},
        FailureCase{"signature_without_digest", [](auto& r) { r.withSignType(SignatureType::NONE_DSA); }},
        FailureCase{"scheme_of_another_key",
                    [](auto& r) {
                        r.withKeyPair(platform::generateKeyPair(platform::KeyAlgorithm::EC, 256));  // SHA1withRSA
                    }},
        FailureCase{"issuer_key_does_not_match_its_certificate",
                    [](auto& r) {
                        // A fresh private key is paired with the certificate of the CA. Signing
                        // itself would work, but the result could not be verified with that
                        // certificate, so the build has to refuse it.
                        const auto other = platform::generateKeyPair(platform::KeyAlgorithm::RSA, 1024);
                        r.withIssuerKeyHolder(PrivateKeyHolder(other.privateKey, {certificateOf(*Issuance::ca_)}, "x"));
                    }},
        FailureCase{"issuer_holder_without_certificate",
                    [](auto& r) { r.withIssuerKeyHolder(PrivateKeyHolder(Issuance::ca_->getPrivateKey(), {}, "x")); }}),
    testenv::caseName);

// A person request has to carry the holder data; a format and a valid issuer are not enough to
// issue without it.
TEST_F(Issuance, PersonRequestWithoutHolderDataDoesNotBuild) {
    PessoaFisicaCertificateBuilderRequest request("Sem Dados");
    request.withTipoFormato(TipoFormato::A1).withIssuerKeyHolder(*ca_);
    EXPECT_THROW(builder().build(request), CertificateException);
}

TEST_F(Issuance, CrlAndPolicyUrlsTogetherGoUnderTheirOwnIdentifiers) {
    CertificateBuilderRequest request("Ambos");
    request.withCrlDistPoint("http://a.example/crl").withPolicyURL("http://a.example/policy").withIssuerKeyHolder(*ca_);
    const auto certificate = certificateOf(builder().build(request));
    // The CRL address is written twice, as the standard distribution point and as the Netscape
    // revocation URL ending in 1.3. The policy address goes under the identifier ending in 1.8, so
    // setting both must not make one overwrite the other.
    EXPECT_TRUE(certificate->getExtensionValue("2.5.29.31"));
    EXPECT_TRUE(certificate->getExtensionValue("2.16.840.1.113730.1.3"));
    EXPECT_TRUE(certificate->getExtensionValue("2.16.840.1.113730.1.8"));
}

// Common names are UTF8Strings of any length: long "NAME:CPF" subjects are
// usual in Brazil, beyond X.520's 64 characters.
TEST_F(Issuance, CommonNamesOfAnyLengthAreUtf8Strings) {
    const std::string longName = std::string(108, 'A').replace(0, 21, "JOSE DA SILVA SANTOS ") + ":12345678909";
    ASSERT_EQ(longName.size(), 120u);
    const std::vector<std::string> names = {longName, std::string(64, 'B'), std::string(65, 'C'),
                                            "JOS\xC3\x89 " + std::string(70, 'D'), ""};
    testenv::TempDir dir;
    for (const auto& name : names) {
        SCOPED_TRACE(name);
        // Issued by the CA, and self-issued under the same name as issuer.
        CertificateBuilderRequest issued(name);
        issued.withSignType(SignatureType::SHA256_RSA).withIssuerKeyHolder(*ca_);
        CertificateBuilderRequest own(name, name);
        own.withSignType(SignatureType::SHA256_RSA);
        for (const auto& certificate : {certificateOf(builder().build(issued)), certificateOf(builder().build(own))}) {
            testenv::writeFile(dir / "cert.pem", pemOf(*certificate));
            const auto printed = openssl(dir, "x509 -in cert.pem -noout -subject -issuer -nameopt utf8,sep_comma_plus");
            EXPECT_EQ(printed.status, 0) << printed.output;
            EXPECT_NE(printed.output.find("subject=CN=" + name + "\n"), std::string::npos) << printed.output;
            const auto parsed = openssl(dir, "asn1parse -in cert.pem");
            EXPECT_NE(parsed.output.find(":commonName\n"), std::string::npos) << parsed.output;
            EXPECT_NE(parsed.output.find("UTF8STRING        :" + name + "\n"), std::string::npos) << parsed.output;
            EXPECT_EQ(certificate->getSubjectCommonName(), name);
        }
    }
    EXPECT_THROW(builder().build(CertificateBuilderRequest("\xFF")), CertificateException);
}
