// The verifiers over the test PKI, with `openssl verify` as the reference
// for path validation.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include <openssl/pem.h>

#include "digitalsignatures/cert/CertificateException.hpp"
#include "digitalsignatures/cert/CertificateVerifierChain.hpp"
#include "digitalsignatures/cert/impl/BouncyCastleCertificateBuilder.hpp"
#include "digitalsignatures/cert/impl/DateCertificateVerifier.hpp"
#include "digitalsignatures/cert/impl/HierarchyCertificateVerifier.hpp"
#include "digitalsignatures/cert/impl/ICPBrasilCertificateVerifier.hpp"
#include "digitalsignatures/cert/impl/PKIXCertificateVerifier.hpp"
#include "digitalsignatures/cert/impl/SelfSignedCertificateVerifier.hpp"
#include "digitalsignatures/util/AssertionFailedException.hpp"
#include "digitalsignatures/util/CertificateUtil.hpp"
#include "platform/Log.hpp"
#include "platform/Resources.hpp"
#include "platform/SystemProperties.hpp"
#include "support/IcpPki.hpp"
#include "support/ParamNames.hpp"
#include "support/TestEnv.hpp"

using namespace digitalsignatures::cert;
using namespace digitalsignatures::cert::impl;
using digitalsignatures::cert::ext::icpbrasil::TipoFormato;
using digitalsignatures::util::CertificateUtil;
using platform::X509CertificatePtr;
using Chain = std::vector<X509CertificatePtr>;

namespace {

// Reads from the generated DER set. Names here have no prefix, so "qa-person" is a member of this
// set, while qa("pessoa") reads the separate PEM hierarchy on disk.
X509CertificatePtr pki(const std::string& name) { return platform::X509Certificate::fromDer(testenv::icpDer(name)); }

X509CertificatePtr qa(const std::string& name) {
    return platform::X509Certificate::fromPem(testenv::readFile(testenv::testHierarchyDir() / (name + ".pem")));
}

// Root v7 of the real bundle: its key algorithm is one OpenSSL cannot load.
X509CertificatePtr rootV7() {
    // A certificate without a common name yields an empty optional, which compares unequal to the
    // string, so the loop passes over it.
    for (const auto& c : platform::X509Certificate::allFromPem(*platform::Resources::text(CertificateUtil::ALL_CAS)))
        if (c->getSubjectCommonName() == "Autoridade Certificadora Raiz Brasileira v7") return c;
    // Throwing keeps a null pointer out of the tests. A runtime_error is not the
    // CertificateException expected by the root v7 test, so a bundle lacking the root shows up as
    // a failure there.
    throw std::runtime_error("root v7 is not in the bundle");
}

// Captures log output for as long as the object lives. There is one sink at a time and the
// destructor clears it without putting an earlier one back, so two of these must not overlap in
// one test.
class Lines {
public:
    Lines() {
        // The view is copied into a string, so entries stay valid after the log call returns. The
        // lambda holds this, which ties the sink to the object's address and lifetime.
        platform::log::setSink([this](std::string_view line) { seen.emplace_back(line); });
    }
    // Without this the sink would keep a pointer to a destroyed object and the next log line would
    // write through it.
    ~Lines() { platform::log::setSink({}); }
    std::vector<std::string> seen;
};

// Builds a trace label with the leaf first, such as "Leaf <- Issuing <- Root"; a certificate with
// no common name appears as "?".
std::string chainLabel(const Chain& chain) {
    std::string out;
    for (const auto& c : chain) out += (out.empty() ? "" : " <- ") + c->getSubjectCommonName().value_or("?");
    return out;
}

}  // namespace

TEST(DateVerifier, JudgesElementZeroAgainstNow) {
    DateCertificateVerifier date;
    EXPECT_TRUE(date.verify(Chain{pki("person")}));
    // The issuing certificate at element 1 does not make up for an expired element 0.
    EXPECT_FALSE(date.verify(Chain{pki("person-expired"), pki("issuing")}));
    // Validity starts 48 hours from now, so this covers the lower bound of the period, where
    // person-expired covers the upper. The cast is needed because the system clock may tick finer
    // than milliseconds, and that narrowing is not implicit.
    const auto future = BouncyCastleCertificateBuilder::getInstance()
                            .build(CertificateBuilderRequest("Ainda Nao")
                                       .withKeySize(1024)
                                       .withNotBefore(std::chrono::time_point_cast<std::chrono::milliseconds>(
                                           std::chrono::system_clock::now() + std::chrono::hours(48))))
                            .getChain()
                            .at(0);
    EXPECT_FALSE(date.verify(Chain{future}));
    // An empty chain has no element 0 to judge, so it is an argument error and not a false
    // verdict.
    EXPECT_THROW(date.verify(Chain{}), digitalsignatures::util::AssertionFailedException);
}

TEST(SelfSignedVerifier, RootIsSelfSignedIssuedCertificateIsNot) {
    SelfSignedCertificateVerifier selfSigned;
    // Mind the polarity: verify answers true when the certificate is not self-signed, so a root
    // gives false and an issued certificate gives true.
    EXPECT_FALSE(selfSigned.verify(Chain{pki("root")}));
    EXPECT_FALSE(selfSigned.verify(Chain{qa("root")}));
    EXPECT_TRUE(selfSigned.verify(Chain{pki("person"), pki("issuing")}));
    // An EC key under an RSA signature cannot have signed itself.
    const auto ecLeaf = platform::X509Certificate::fromDer(
        testenv::icpLeaf("verify-ec", "/C=BR/O=Exemplo/CN=Chave EC", "", ""));
    EXPECT_TRUE(selfSigned.verify(Chain{ecLeaf}));
}

// Either boolean would mislead here: false would read as self-signed and true as issued by
// another. A key that fails to load must therefore surface as an exception.
TEST(SelfSignedVerifier, AKeyThatCannotBeLoadedIsAFailureNotAnAnswer) {
    EXPECT_THROW(SelfSignedCertificateVerifier().verify(Chain{rootV7()}), CertificateException);
}

TEST(HierarchyVerifier, LinksMustVerifyAndAnIssuerMustBeTrusted) {
    const Chain chain{pki("person"), pki("issuing"), pki("root")};
    // Declared before the first verify so that the emptiness check below covers all five verdicts.
    Lines lines;
    // The trusted root is loaded separately from the one in the chain, so the match cannot depend
    // on both being the same pointer.
    EXPECT_TRUE(HierarchyCertificateVerifier(pki("root")).verify(chain));
    EXPECT_TRUE(HierarchyCertificateVerifier(pki("issuing")).verify(chain));
    // Only issuers are compared with the trusted list.
    EXPECT_FALSE(HierarchyCertificateVerifier(pki("person")).verify(chain));
    // One matching issuer is enough: person matches no issuer in the chain, but root does.
    EXPECT_TRUE(HierarchyCertificateVerifier(Chain{pki("person"), pki("root")}).verify(chain));
    EXPECT_FALSE(HierarchyCertificateVerifier(Chain{qa("root"), qa("pessoa")}).verify(chain));
    // A chain whose links hold but whose issuers are not trusted is refused silently. The log
    // lines below belong to broken links and to chains that are too short.
    EXPECT_TRUE(lines.seen.empty());

    // Leaving out the issuing certificate puts person directly under root, which did not sign it.
    // Trusting root does not rescue the broken link.
    EXPECT_FALSE(HierarchyCertificateVerifier(pki("root")).verify(Chain{pki("person"), pki("root")}));
    EXPECT_EQ(lines.seen, std::vector<std::string>{"Invalid certificate chain"});
    // The comparisons take in the whole vector, so lines left from the previous verdict would make
    // the next one fail.
    lines.seen.clear();
    EXPECT_FALSE(HierarchyCertificateVerifier(pki("root")).verify(Chain{pki("person")}));
    EXPECT_EQ(lines.seen,
              std::vector<std::string>{"Certificate chain must be greater than 1(certificate and issuer certificate)"});
}

TEST(HierarchyVerifier, AnEndEntityIssuesNothing) {
    // Every signature of this chain verifies; its second link is an end
    // entity's key signing a certificate.
    const Chain forged{pki("qa-forged"), pki("qa-person"), qa("pessoa"), qa("root")};
    Lines lines;
    EXPECT_FALSE(HierarchyCertificateVerifier(qa("root")).verify(forged));
    EXPECT_EQ(lines.seen, std::vector<std::string>{"Invalid certificate chain"});
    // Dropping element 0 leaves qa-person, pessoa and root, which pass. That pins the refusal
    // above on the link where qa-person acts as issuer.
    EXPECT_TRUE(HierarchyCertificateVerifier(qa("root")).verify(Chain(forged.begin() + 1, forged.end())));
}

TEST(HierarchyVerifier, ArgumentChecks) {
    // A null certificate and an empty list are both rejected by the constructor, before any verify
    // call.
    EXPECT_THROW(HierarchyCertificateVerifier(X509CertificatePtr{}), digitalsignatures::util::AssertionFailedException);
    EXPECT_THROW(HierarchyCertificateVerifier(Chain{}), digitalsignatures::util::AssertionFailedException);
}

// Our PKIX verifier and checkCertificateCA beside `openssl verify
// -partial_chain` given the same trust: the chain's other elements, and the
// QA bundle; the hierarchy verifier trusting the chain's last element beside
// `openssl verify` trusting it alone.
struct PathCase {
    // Also serves as the parameter's printed form, through PrintTo.
    std::string name;
    // Element 0 first; "qa:" names the test hierarchy, "c:" the set's
    // constraints mode.
    std::vector<std::string> chain;
    // Expected from PKIXCertificateVerifier when it is handed the whole chain.
    bool pkix;
    // Expected from openssl when elements 1 onward are all trusted and a path may end at any of
    // them.
    bool opensslOnChain;
    // Expected from checkCertificateCA, which receives element 0 alone.
    bool checkCa;
    // Expected from openssl with the QA bundle as trust; the chain's other elements are not
    // passed, so an issuer has to come from the bundle.
    bool opensslOnBundle;
    // Shared by two checks: the hierarchy verifier and openssl, both trusting just the last
    // element, must agree on this value.
    bool hierarchy;
};

// GoogleTest finds this by argument-dependent lookup and prints the name in place of the struct's
// raw bytes.
void PrintTo(const PathCase& c, std::ostream* os) { *os << c.name; }

class PathValidation : public ::testing::TestWithParam<PathCase> {
protected:
    // Resolves the prefixes: "qa:pessoa" loses three characters and loads pessoa from the test
    // hierarchy, "c:no-bc-ca" loses two and loads no-bc-ca.pem, and an unprefixed name goes to
    // pki.
    static Chain load(const std::vector<std::string>& names) {
        Chain out;
        for (const auto& n : names)
            out.push_back(n.starts_with("qa:")  ? qa(n.substr(3))
                          : n.starts_with("c:") ? platform::X509Certificate::fromPem(testenv::readFile(
                                                      testenv::icpConstraints() / (n.substr(2) + ".pem")))
                                                : pki(n));
        return out;
    }
    // Without `untrusted`, every trusted certificate may end the path.
    static bool opensslVerify(const std::vector<X509CertificatePtr>& trusted, const X509CertificatePtr& target,
                              const std::string& bundle = {},
                              const std::optional<std::vector<X509CertificatePtr>>& untrusted = std::nullopt) {
        // Runs the command line tool over three PEM files written to a temporary directory.
        testenv::TempDir dir;
        std::string anchors, others;
        for (const auto& c : trusted) anchors += pemOf(*c);
        for (const auto& c : untrusted.value_or(Chain{})) others += pemOf(*c);
        // A non-empty bundle replaces the trusted list altogether, which is why the bundle check
        // passes an empty list.
        testenv::writeFile(dir / "trusted.pem", bundle.empty() ? anchors : bundle);
        // Written in both modes, but the command names it only when the caller supplied an
        // untrusted list.
        testenv::writeFile(dir / "untrusted.pem", others);
        testenv::writeFile(dir / "target.pem", pemOf(*target));
        // The two modes differ in where a path may end. With -partial_chain a trusted intermediate
        // is enough; with -untrusted the intermediates merely help build a path that has to reach
        // a trusted self-signed certificate. An untrusted list that is present but empty, as for a
        // two-element chain, still selects the second mode.
        const auto r = testenv::run("openssl verify " +
                                    (untrusted ? "-untrusted '" + (dir / "untrusted.pem").string() + "'"
                                               : std::string("-partial_chain")) +
                                    " -CAfile '" + (dir / "trusted.pem").string() + "' '" +
                                    (dir / "target.pem").string() + "' 2>&1");
        return r.status == 0;
    }
    static std::string pemOf(const platform::X509Certificate& c) {
        platform::ossl::BioPtr bio(BIO_new(BIO_s_mem()));
        PEM_write_bio_X509(bio.get(), c.native());
        char* data = nullptr;
        // The pointer refers to the BIO's own buffer, which has no terminating zero, so the length
        // is required. The returned string copies the bytes before the BIO is freed.
        const long n = BIO_get_mem_data(bio.get(), &data);
        return {data, static_cast<std::size_t>(n)};
    }
};

TEST_P(PathValidation, VerdictsBesideOpenssl) {
    const PathCase& c = GetParam();
    const Chain chain = load(c.chain);
    SCOPED_TRACE(chainLabel(chain));
    Lines lines;
    EXPECT_EQ(PKIXCertificateVerifier().verify(chain), c.pkix);
    // Element 0 is left out of the trusted set: under -partial_chain a trusted target would vouch
    // for itself and the check would prove nothing.
    EXPECT_EQ(opensslVerify(Chain(chain.begin() + 1, chain.end()), chain[0]), c.opensslOnChain);
    EXPECT_EQ(CertificateUtil::checkCertificateCA(chain[0], true), c.checkCa);
    // Static, so the bundle is loaded once and reused by the later cases.
    static const std::string bundle = *platform::Resources::text(CertificateUtil::ALL_CAS_WITH_QA);
    EXPECT_EQ(opensslVerify({}, chain[0], bundle), c.opensslOnBundle);
    EXPECT_EQ(HierarchyCertificateVerifier(chain.back()).verify(chain), c.hierarchy);
    // The middle elements go in as untrusted, for example just qa:pessoa for good_leaf. The range
    // needs a chain of at least two elements; with one, its start would lie past its end.
    EXPECT_EQ(opensslVerify({chain.back()}, chain[0], {}, Chain(chain.begin() + 1, chain.end() - 1)), c.hierarchy);
}

// After the name and chain, the booleans follow the field order: pkix, opensslOnChain, checkCa,
// opensslOnBundle, hierarchy. In path_length_exceeded the first two are true because the path
// already ends at the trusted c:pathlen-sub-ca and never reaches the limit on c:pathlen0-ca.
// Trusting root alone puts both CAs in the path, so hierarchy is false.
INSTANTIATE_TEST_SUITE_P(
    Paths, PathValidation,
    ::testing::Values(PathCase{"good_leaf", {"qa-person", "qa:pessoa", "qa:root"}, true, true, true, true, true},
                      PathCase{"expired_leaf", {"qa-expired", "qa:pessoa", "qa:root"}, false, false, false, false,
                               false},
                      // An anchor that is no root keeps its dates: an
                      // expired CA vouches for nothing, as in `openssl verify`.
                      PathCase{"expired_sub_ca", {"qa-expired-ca-leaf", "qa-expired-ca", "qa:root"}, false, false,
                               false, false, false},
                      PathCase{"forged_by_end_entity", {"qa-forged", "qa-person", "qa:pessoa", "qa:root"}, false,
                               false, false, false, false},
                      PathCase{"unknown_ca", {"person", "qa:pessoa"}, false, false, false, false, false},
                      // Genuine issuers, broken rules: only the chain's own
                      // elements as anchors lets a CA pass unchecked.
                      PathCase{"ca_without_basic_constraints", {"c:no-bc-leaf", "c:no-bc-ca", "issuing", "root"}, true,
                               true, false, false, false},
                      PathCase{"ca_without_certificate_signing",
                               {"c:no-certsign-leaf", "c:no-certsign-ca", "issuing", "root"}, false, false, false, false,
                               false},
                      PathCase{"end_entity_with_certificate_signing",
                               {"c:ee-certsign-leaf", "c:ee-certsign", "issuing", "root"}, false, false, false, false,
                               false},
                      PathCase{"path_length_exceeded", {"c:pathlen-leaf", "c:pathlen-sub-ca", "c:pathlen0-ca", "root"},
                               true, true, false, false, false},
                      PathCase{"unknown_critical_extension", {"c:critical-leaf", "issuing", "root"}, false, false,
                               false, false, false}),
    testenv::caseName);

TEST(PkixVerifier, PrintsTheResultWithDebugAndTheReasonOnFailure) {
    Lines lines;
    PKIXCertificateVerifier pkix;
    pkix.setDebug(true);
    EXPECT_TRUE(pkix.verify(Chain{pki("person"), pki("issuing"), pki("root")}));
    // An ASSERT, because the next lines index element 0 and would read out of bounds on an empty
    // vector.
    ASSERT_EQ(lines.seen.size(), 1u);
    EXPECT_TRUE(lines.seen[0].starts_with("Result: ")) << lines.seen[0];
    EXPECT_NE(lines.seen[0].find("Trust Anchor: [CN=AC Teste, OU=AC Raiz Teste, O=ICP-Brasil, C=BR]"),
              std::string::npos)
        << lines.seen[0];
    lines.seen.clear();
    // Debug is still on, yet a failure yields a single line, the reason, with no "Result: " line
    // beside it.
    EXPECT_FALSE(pkix.verify(Chain{pki("person"), pki("root")}));
    ASSERT_EQ(lines.seen.size(), 1u);
    EXPECT_TRUE(lines.seen[0].starts_with("Validation error: ")) << lines.seen[0];
    lines.seen.clear();
    EXPECT_FALSE(pkix.verify(Chain{pki("person")}));
    EXPECT_EQ(lines.seen,
              std::vector<std::string>{"Certificate chain must be greater than 1(certificate and issuer certificate)"});
}

// The settings are process-wide and this test does not reset them, so code that runs later in the
// same process can see them.
TEST(PkixVerifier, AResponderIsWrittenToTheProcessSettings) {
    auto responder = std::make_shared<const OCSP>("http://127.0.0.1:1/ocsp", pki("issuing"));
    EXPECT_TRUE(PKIXCertificateVerifier(responder).verify(Chain{pki("person"), pki("issuing")}));
    EXPECT_EQ(platform::SystemProperties::get(PKIXCertificateVerifier::OSCP_ENABLE_PROPERTY), "true");
    EXPECT_EQ(platform::SystemProperties::get(PKIXCertificateVerifier::OSCP_URL_PROPERTY), "http://127.0.0.1:1/ocsp");
    // The subject is written with bare commas, unlike the trust anchor in the debug output, which
    // has a space after each comma.
    EXPECT_EQ(platform::SystemProperties::get(PKIXCertificateVerifier::OSCP_SUBJECT_PROPERTY),
              "CN=AC Teste,OU=AC Raiz Teste,O=ICP-Brasil,C=BR");
    // A URL made of a single space is refused, so the check goes beyond the empty string.
    EXPECT_THROW(OCSP(" ", pki("issuing")), digitalsignatures::util::AssertionFailedException);
    EXPECT_THROW(PKIXCertificateVerifier(std::shared_ptr<const OCSP>{}), digitalsignatures::util::AssertionFailedException);
}

struct IcpCase {
    std::string certificate;
    // Expected from the default constructor, which sets no limit on the format.
    bool anyFormat;
    // Expected when the accepted formats are narrowed to A3 and A4; person-a1 and company pass the
    // first check and fail this one.
    bool a3OrA4;
};

void PrintTo(const IcpCase& c, std::ostream* os) { *os << c.certificate; }

class IcpVerifier : public ::testing::TestWithParam<IcpCase> {};

TEST_P(IcpVerifier, PersonOrCompanyOfTheGivenFormats) {
    const Chain chain{pki(GetParam().certificate)};
    EXPECT_EQ(ICPBrasilCertificateVerifier().verify(chain), GetParam().anyFormat);
    EXPECT_EQ(ICPBrasilCertificateVerifier({TipoFormato::A3, TipoFormato::A4}).verify(chain), GetParam().a3OrA4);
}

// IcpCase has no name field, so the lambda supplies the certificate name as the test name. The
// plain certificate fails even without a format limit.
INSTANTIATE_TEST_SUITE_P(Formats, IcpVerifier,
                         ::testing::Values(IcpCase{"person", true, true}, IcpCase{"person-a4", true, true},
                                           IcpCase{"person-a1", true, false}, IcpCase{"company", true, false},
                                           IcpCase{"plain", false, false}),
                         testenv::caseNameBy([](const IcpCase& c) { return c.certificate; }));

TEST(IcpVerifierFailures, UnreadablePersonDataIsACertificateException) {
    // Unreadable data raises an exception, whereas the plain certificate above simply gets false.
    EXPECT_THROW(ICPBrasilCertificateVerifier().verify(Chain{pki("bad-san")}), CertificateException);
    // An empty format list is an argument error; it does not mean that all formats are accepted,
    // which is what the default constructor is for.
    EXPECT_THROW(ICPBrasilCertificateVerifier(std::vector<TipoFormato>{}),
                 digitalsignatures::util::AssertionFailedException);
}

TEST(StandardChain, RunsOverOneCertificate) {
    Lines lines;
    // A chain of one element is enough for these three, since none of them needs the issuer to
    // reach its verdict.
    CertificateVerifierChain run({std::make_shared<DateCertificateVerifier>(),
                                  std::make_shared<SelfSignedCertificateVerifier>(),
                                  std::make_shared<ICPBrasilCertificateVerifier>()});
    EXPECT_TRUE(run.verify(Chain{pki("person")}));
    // Each verifier logs one line before it runs and one with its status, so three give 2 x 3 = 6.
    // The ICP-Brasil verifier is third, which puts its pair at indexes 4 and 5.
    EXPECT_EQ(lines.seen.size(), 6u);
    EXPECT_EQ(lines.seen[4], "Verify using ICPBrasilCertificateVerifier");
    EXPECT_EQ(lines.seen[5], "Status of ICPBrasilCertificateVerifier ok");
}
