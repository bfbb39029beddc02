// Certificate utilities over the embedded bundles, the test PKI and PKCS#7
// made by `openssl crl2pkcs7`.
#include "digitalsignatures/util/CertificateUtil.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <sstream>

#include "platform/CertPath.hpp"
#include "platform/Log.hpp"
#include "platform/Resources.hpp"
#include "support/IcpPki.hpp"
#include "support/TestEnv.hpp"

using digitalsignatures::util::CertificateUtil;
using platform::X509Certificate;
using platform::X509CertificatePtr;

namespace {

X509CertificatePtr pki(const std::string& name) { return X509Certificate::fromDer(testenv::icpDer(name)); }

// Dereferences the looked-up resource without a check, so the name has to be one of the embedded
// bundles. The certificates keep the order of the PEM text, which lets tests address them by
// index.
std::vector<X509CertificatePtr> bundle(std::string_view name) {
    return X509Certificate::allFromPem(*platform::Resources::text(name));
}

// Puts "?" where a certificate has no common name, so the result keeps one entry per certificate
// and positions still match in the order comparisons.
std::vector<std::string> namesOf(const std::vector<X509CertificatePtr>& certificates) {
    std::vector<std::string> out;
    for (const auto& c : certificates) out.push_back(c->getSubjectCommonName().value_or("?"));
    return out;
}

std::vector<std::uint8_t> bytesOf(const std::string& s) { return {s.begin(), s.end()}; }

// `openssl crl2pkcs7 -nocrl` over the named files of the test PKI, in order.
std::string pkcs7Of(const std::vector<std::string>& names, const std::string& form = "DER") {
    std::string args;
    // One -certfile option per name, in the order given, which is how a test chooses the order
    // inside the PKCS#7. The single quotes keep a path with blanks in one shell word.
    for (const auto& n : names) args += " -certfile '" + (testenv::icpPki() / (n + ".pem")).string() + "'";
    // The directory has to outlive the readFile at the end, since the output file lies in it.
    testenv::TempDir dir;
    const auto out = dir / "certs.p7";
    const auto r = testenv::run("openssl crl2pkcs7 -nocrl" + args + " -outform " + form + " -out '" + out.string() + "' 2>&1");
    // EXPECT rather than ASSERT, because a fatal assertion returns without a value and cannot
    // stand in a function that returns a string.
    EXPECT_EQ(r.status, 0) << r.output;
    return testenv::readFile(out);
}

// Collects log lines for as long as the object lives. The sink holds this object's address, so the
// object must stay where it was built, and the destructor swaps in an empty sink so that later
// logging does not reach a dead object.
class Lines {
public:
    Lines() {
        platform::log::setSink([this](std::string_view line) { seen.emplace_back(line); });
    }
    ~Lines() { platform::log::setSink({}); }
    // Owned copies, because the string_view given to the sink need not outlive the call.
    std::vector<std::string> seen;
};

const std::string kRootV7 = "Autoridade Certificadora Raiz Brasileira v7";

// A person issued with `openssl x509 -req` by the pessoa CA of the test
// hierarchy in `hierarchy`, written to work/person.pem.
X509CertificatePtr personUnder(const std::filesystem::path& hierarchy, const testenv::TempDir& work) {
    const auto q = [](const std::filesystem::path& p) { return "'" + p.string() + "'"; };
    // The extension file has to exist before the shell command runs, as its second half reads it
    // through -extfile. CA:FALSE makes the issued certificate an end entity.
    testenv::writeFile(work / "ee.ext", "basicConstraints=CA:FALSE\nkeyUsage=critical,digitalSignature\n");
    // The first command makes a P-256 key and a request, the second signs that request with the CA
    // key. Joined by &&, the second runs only if the first succeeded, and one exit status covers
    // both.
    const auto r = testenv::run(
        "openssl req -new -newkey ec -pkeyopt ec_paramgen_curve:P-256 -nodes -keyout " + q(work / "person.key") +
        " -subj '/C=BR/O=ICP-Brasil TEST/OU=AC TEST Talvor Pessoa/CN=JOSE FORJADO:12345678909' -out " +
        q(work / "person.csr") + " && openssl x509 -req -in " + q(work / "person.csr") + " -CA " +
        q(hierarchy / "pessoa.pem") + " -CAkey " + q(hierarchy / "pessoa.key") +
        " -set_serial 0x7e57ee01 -days 30 -extfile " + q(work / "ee.ext") + " -out " + q(work / "person.pem"));
    EXPECT_EQ(r.status, 0) << r.output;
    // The PEM file is left in the caller's directory, so a caller can hand the same certificate to
    // an openssl command afterwards.
    return X509Certificate::fromPem(testenv::readFile(work / "person.pem"));
}

}  // namespace

// The real bundle is judged at a fixed date after its snapshot (2026-06-25),
// when every certificate in it is within its dates: the first of them
// expires in July 2027, and checkCertificateCA judges at the current time.
const platform::DateValue kBundleDate = std::chrono::sys_days(std::chrono::year(2027) / 1 / 1);

// Judges each certificate twice, with and without the test hierarchy among the anchors, and
// expects the same outcome: root v7 is refused although it is in the bundle, and the others are
// accepted. Adding test anchors must not change the verdict on real certificates.
TEST(TrustStore, EveryLoadableCertificateOfTheRealBundleIsValidAgainstIt) {
    const auto all = bundle(CertificateUtil::ALL_CAS);
    ASSERT_EQ(all.size(), 173u);  // the authority's archive, root v7 included
    platform::PkixParameters atBundleDate;
    atBundleDate.date = kBundleDate;
    for (const bool withTestHierarchy : {false, true}) {
        const auto& anchors = platform::TrustAnchors::embedded(withTestHierarchy);
        for (const auto& c : all) {
            // Comparing an optional with a string gives false when it is empty, so a certificate
            // without a common name counts as not v7 and is expected to validate.
            const bool v7 = c->getSubjectCommonName() == kRootV7;
            try {
                // Refusal arrives as an exception. Reaching the next line with v7 is therefore a
                // failure, and so is landing in the catch block with another certificate.
                const auto result = platform::validatePkix(c, anchors, atBundleDate);
                EXPECT_FALSE(v7);
                // The anchor found has to be the direct issuer, so no intermediate stands between.
                // For a self-signed root, issuer and subject are equal and the anchor carries the
                // root's own name.
                EXPECT_EQ(result.trustAnchor->getSubjectDN(), c->getIssuerDN()) << c->getSubjectDN();
            } catch (const platform::Exception& e) {
                EXPECT_TRUE(v7) << c->getSubjectDN() << ": " << e.what();
            }
        }
    }
}

TEST(TrustStore, TheIssuerIsNamedWithBlanksAfterTheCommas) {
    const auto all = bundle(CertificateUtil::ALL_CAS);
    const auto sub = std::ranges::find_if(all, [](const auto& c) { return c->getSubjectCommonName() == "AC Secretaria da Receita Federal do Brasil v4"; });
    // Fatal on purpose: going on would dereference the end iterator below.
    ASSERT_NE(sub, all.end());
    platform::PkixParameters atBundleDate;
    atBundleDate.date = kBundleDate;
    const auto result = platform::validatePkix(*sub, platform::TrustAnchors::embedded(false), atBundleDate);
    EXPECT_EQ(result.trustAnchor->getSubjectDN(),
              "CN=Autoridade Certificadora Raiz Brasileira v5, OU=Instituto Nacional de Tecnologia da Informacao - ITI, "
              "O=ICP-Brasil, C=BR");
}

TEST(TrustStore, TheTestHierarchyIsTrustedOnlyWithTheQaFlag) {
    const auto qaBundle = bundle(CertificateUtil::ALL_CAS_WITH_QA);
    ASSERT_EQ(qaBundle.size(), 176u);
    // Entries 0 to 172 are taken as the real bundle, whose size another test pins at 173. That
    // leaves indexes 173, 174 and 175, and each must carry TEST in its subject.
    for (std::size_t i = 173; i < qaBundle.size(); ++i)
        EXPECT_NE(qaBundle[i]->getSubjectDN().find("TEST"), std::string::npos) << qaBundle[i]->getSubjectDN();

    Lines lines;
    // The flag picks the anchors: the same certificate passes here with true and fails below with
    // false.
    EXPECT_TRUE(CertificateUtil::checkCertificateCA(pki("qa-person"), true));
    // The expected vector has a single element, as the adjacent literals join into one string. It
    // pins both the wording of the line and the blanks after the commas in the issuer name.
    EXPECT_EQ(lines.seen, std::vector<std::string>{
                              "VALID - Issued by CN=AC TEST Talvor Pessoa, OU=Talvor Homologacao TEST, "
                              "O=ICP-Brasil TEST, C=BR"});
    EXPECT_FALSE(CertificateUtil::checkCertificateCA(pki("qa-person"), false));
    EXPECT_FALSE(CertificateUtil::checkCertificateCA(pki("qa-expired"), true));
    EXPECT_FALSE(CertificateUtil::checkCertificateCA(pki("person"), true));
    // A null certificate is answered with false, not with an exception.
    EXPECT_FALSE(CertificateUtil::checkCertificateCA(nullptr, true));
    // Still the one line from the accepted certificate: the four refusals since then have logged
    // no VALID line or any other.
    EXPECT_EQ(lines.seen.size(), 1u);
}

// Whoever runs the hierarchy script (or held keys once committed) gets CAs
// of the very names the QA bundle trusts; only this build's keys issue
// under them.
TEST(TrustStore, TheQaBundleTrustsOnlyThisBuildsHierarchy) {
    testenv::TempDir work;
    // The same script builds a second hierarchy in a scratch directory, so its keys are new even
    // though its names match.
    const auto made = testenv::run("bash '" + (testenv::fixturesDir() / "make-test-hierarchy.sh").string() + "' '" +
                                   (work / "outside").string() + "'");
    ASSERT_EQ(made.status, 0) << made.output;
    // Written once and used by both rows, so openssl judges against the very bundle that
    // checkCertificateCA uses with the flag set.
    testenv::writeFile(work / "qa.pem", *platform::Resources::text(CertificateUtil::ALL_CAS_WITH_QA));

    struct Row {
        const char* name;
        std::filesystem::path hierarchy;
        bool trusted;
    };
    for (const Row& row : {Row{"outside the build", work / "outside", false},
                           Row{"this build", testenv::testHierarchyDir(), true}}) {
        SCOPED_TRACE(row.name);
        // A directory per row keeps the key, request and certificate of one row from overwriting
        // those of the other.
        testenv::TempDir leaf;
        const auto person = personUnder(row.hierarchy, leaf);
        Lines lines;
        EXPECT_EQ(CertificateUtil::checkCertificateCA(person, true), row.trusted);
        // The intermediate CA is checked on its own as well, so a matching name is not enough for
        // it either.
        EXPECT_EQ(CertificateUtil::checkCertificateCA(X509Certificate::fromPem(testenv::readFile(row.hierarchy / "pessoa.pem")), true),
                  row.trusted);
        // A second opinion from openssl: exit status 0 means that it accepts the chain, and it has
        // to agree with the expected verdict. This shows that the row itself is sound, whatever
        // the code under test answers.
        const auto reference = testenv::run("openssl verify -CAfile '" + (work / "qa.pem").string() + "' '" +
                                            (leaf / "person.pem").string() + "'");
        EXPECT_EQ(reference.status == 0, row.trusted) << reference.output;
    }
}

TEST(TestHierarchy, ItsKeysAreOwnerOnly) {
    namespace fs = std::filesystem;
    const fs::path dir = testenv::testHierarchyDir();
    // Mask of the group and others bits, 077 in octal. A key with mode 0600 leaves 0 under it and
    // passes, while 0640 leaves 040 and fails.
    const auto others = fs::perms::group_all | fs::perms::others_all;
    EXPECT_EQ(fs::status(dir).permissions() & others, fs::perms::none);
    for (const char* name : {"root", "pessoa", "servidor"})
        EXPECT_EQ(fs::status(dir / (std::string(name) + ".key")).permissions() & others, fs::perms::none) << name;
}

TEST(PathOrder, Pkcs7CertificatesComeLeafFirstWhateverTheirOrder) {
    const std::vector<std::string> expected = {"MARIA DA SILVA:12345678909", "AC Teste", "AC Raiz Teste"};
    std::vector<std::string> order = {"issuing", "person", "root"};
    // next_permutation reports false once it wraps round to ascending order, so only a sorted
    // start visits all 3! = 6 orders.
    std::ranges::sort(order);
    // The body runs before the first step, otherwise the sorted order itself would be skipped.
    do {
        const auto p7 = bytesOf(pkcs7Of(order));
        EXPECT_EQ(namesOf(CertificateUtil::getCertificates(p7)), expected) << order[0] << "," << order[1] << "," << order[2];
    } while (std::ranges::next_permutation(order).found);
    // The overload that reads a stream has to order the certificates in the same way as the one
    // that takes bytes.
    std::istringstream stream(pkcs7Of({"root", "issuing", "person"}));
    EXPECT_EQ(namesOf(CertificateUtil::getCertificates(stream)), expected);
}

TEST(PathOrder, UnrelatedCertificatesComeLastFirst) {
    // Neither certificate issued the other, so no path links them. The input is qa-person then
    // person, and the expected result is the reverse.
    const auto p7 = bytesOf(pkcs7Of({"qa-person", "person"}));
    EXPECT_EQ(namesOf(CertificateUtil::getCertificates(p7)),
              (std::vector<std::string>{"MARIA DA SILVA:12345678909", "JOSE TESTE:12345678909"}));
    // Calls the ordering directly on a list, without PKCS#7 in between: root, leaf, issuer becomes
    // leaf, issuer, root.
    EXPECT_EQ(namesOf(CertificateUtil::toCertificatesChain({pki("root"), pki("person"), pki("issuing")})),
              (std::vector<std::string>{"MARIA DA SILVA:12345678909", "AC Teste", "AC Raiz Teste"}));
    // Two self-signed roots: no certificate starts a path, the order stays.
    EXPECT_EQ(namesOf(CertificateUtil::toCertificatesChain({pki("root"), pki("issuing"), pki("root")})),
              (std::vector<std::string>{"AC Raiz Teste", "AC Teste", "AC Raiz Teste"}));
}

TEST(PathOrder, DataThatIsNoSignedDataIsAnEmptyList) {
    // Well-formed DER, but a bare certificate and not PKCS#7. Like the empty and the plain text
    // input below, it gives an empty list and no exception.
    EXPECT_TRUE(CertificateUtil::getCertificates(testenv::icpDer("person")).empty());
    EXPECT_TRUE(CertificateUtil::getCertificates(std::vector<std::uint8_t>{}).empty());
    EXPECT_TRUE(CertificateUtil::getCertificates(bytesOf("not PKCS#7")).empty());
}

TEST(CertFactory, ReadsPemBundlesDerAndPkcs7) {
    std::istringstream bundleText(*platform::Resources::text(CertificateUtil::ALL_CAS));
    const auto all = CertificateUtil::getCertificatesWithCertFactory(bundleText);
    EXPECT_EQ(namesOf(all), namesOf(bundle(CertificateUtil::ALL_CAS)));

    // Binary DER with PEM text straight after it in one stream. The reader has to stop at the
    // exact end of the DER structure to find the second certificate.
    std::istringstream der(testenv::readFile(testenv::icpPki() / "person.der") +
                           testenv::readFile(testenv::icpPki() / "root.pem"));
    EXPECT_EQ(namesOf(CertificateUtil::getCertificatesWithCertFactory(der)),
              (std::vector<std::string>{"MARIA DA SILVA:12345678909", "AC Raiz Teste"}));

    // The root stays ahead of the person here, in both encodings: this reader keeps the order of
    // the input, whereas getCertificates sorts leaf first.
    for (const std::string form : {"DER", "PEM"}) {
        std::istringstream p7(pkcs7Of({"root", "person"}, form));
        EXPECT_EQ(namesOf(CertificateUtil::getCertificatesWithCertFactory(p7)),
                  (std::vector<std::string>{"AC Raiz Teste", "MARIA DA SILVA:12345678909"}))
            << form;
    }
    std::istringstream empty("");
    EXPECT_TRUE(CertificateUtil::getCertificatesWithCertFactory(empty).empty());
}

TEST(CertFactory, ADamagedBlockIsAnEmptyList) {
    const std::string pem = testenv::readFile(testenv::icpPki() / "root.pem");
    // One whole certificate followed by the first half of another copy. The good one is not
    // returned by itself: a damaged block empties the whole result.
    std::istringstream truncated(pem + pem.substr(0, pem.size() / 2));
    EXPECT_TRUE(CertificateUtil::getCertificatesWithCertFactory(truncated).empty());
    // The labels of the BEGIN and END lines differ, which spoils the block just as truncation
    // does.
    std::istringstream mismatched("-----BEGIN CERTIFICATE-----\nAAAA\n-----END PKCS7-----\n");
    EXPECT_TRUE(CertificateUtil::getCertificatesWithCertFactory(mismatched).empty());
}

TEST(PemText, MarkersAreOptionalAndLineBreaksAreSkipped) {
    const std::string pem = testenv::readFile(testenv::icpPki() / "person.pem");
    const auto expected = pki("person");
    // Both sides are dereferenced so that the certificates are compared, not the two pointers.
    EXPECT_EQ(*CertificateUtil::parseCertificateFromPEM(pem), *expected);
    const auto begin = pem.find('\n') + 1;
    // Cuts from just after the first line break up to the END marker, leaving the base64 body with
    // its inner line breaks, which the parser has to skip.
    const std::string bare = pem.substr(begin, pem.find("-----END") - begin);
    EXPECT_EQ(*CertificateUtil::parseCertificateFromPEM(bare), *expected);
    // Markers with nothing between them raise an error here, unlike the list readers, which answer
    // bad input with an empty list.
    EXPECT_THROW(CertificateUtil::parseCertificateFromPEM("-----BEGIN CERTIFICATE-----\n-----END CERTIFICATE-----"),
                 platform::CertificateParsingError);
}
