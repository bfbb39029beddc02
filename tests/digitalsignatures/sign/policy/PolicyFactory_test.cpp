/*
 * Checks the embedded signature policies and the two policy lists against a table of expected
 * values, against digests recomputed from the raw DER, and against golden text reports. The table
 * drives the content test, supplies the file names that list entries are matched to, and sets the
 * work of the threaded test. The factory is one shared instance for the process, so the tests also
 * check that callers get independent trees. The default time zone and the URI host setting are
 * process-wide state, and the expected texts depend on both.
 */
#include "digitalsignatures/sign/policy/PolicyFactory.hpp"

#include <gtest/gtest.h>

#include <latch>
#include <map>
#include <set>
#include <string_view>
#include <thread>
#include <utility>

#include "platform/DigestAlgorithm.hpp"
#include "platform/Resources.hpp"
#include "platform/SystemProperties.hpp"
#include "platform/codec/Hex.hpp"
#include "support/IntlGuard.hpp"
#include "support/TestEnv.hpp"

using digitalsignatures::sign::CertInfoReq;
using digitalsignatures::sign::SignaturePolicy;
using digitalsignatures::sign::policy::PolicyFactory;
using P = PolicyFactory::Policies;
using Strings = std::vector<std::string>;

namespace {

// These strings are initialised at run time in the order they are written, so the constants must
// stay above the lists and rows that copy them.
const std::string kSha1 = "1.3.14.3.2.26", kSha256 = "2.16.840.1.101.3.4.2.1";
const std::string kContentType = "1.2.840.113549.1.9.3", kMessageDigest = "1.2.840.113549.1.9.4",
                  kSigningCertificate = "1.2.840.113549.1.9.16.2.12", kSigningCertificateV2 = "1.2.840.113549.1.9.16.2.47",
                  kPolicyId = "1.2.840.113549.1.9.16.2.15";
const std::string kTimeStamp = "1.2.840.113549.1.9.16.2.14", kCertRefs = "1.2.840.113549.1.9.16.2.21",
                  kRevocationRefs = "1.2.840.113549.1.9.16.2.22", kCertValues = "1.2.840.113549.1.9.16.2.23",
                  kRevocationValues = "1.2.840.113549.1.9.16.2.24", kCadesCTimeStamp = "1.2.840.113549.1.9.16.2.25",
                  kArchiveTimeStamp = "1.2.840.113549.1.9.16.2.48";
const std::string kSha1Rsa = "1.2.840.113549.1.1.5", kSha256Rsa = "1.2.840.113549.1.1.11",
                  kSha512Rsa = "1.2.840.113549.1.1.13";

const Strings kSigned1 = {kContentType, kMessageDigest, kSigningCertificate, kPolicyId};
// Holds the same four attributes as kSigned23 in another order. The comparison is between vectors,
// so the order in the policy file counts and the two lists cannot be merged.
const Strings kSigned21 = {kContentType, kMessageDigest, kPolicyId, kSigningCertificateV2};
const Strings kSigned23 = {kContentType, kMessageDigest, kSigningCertificateV2, kPolicyId};
// The lists name the unsigned attributes a policy demands. An empty one means that none is
// mandated.
const Strings kRb = {}, kRt = {kTimeStamp}, kRv = {kTimeStamp, kCertRefs, kRevocationRefs, kCadesCTimeStamp};
const Strings kRc = {kTimeStamp, kCertRefs, kRevocationRefs, kCadesCTimeStamp, kCertValues, kRevocationValues};
// Not simply kRc with an addition: the archive time stamp comes in and kCadesCTimeStamp drops out.
const Strings kRa = {kTimeStamp, kCertRefs, kRevocationRefs, kCertValues, kRevocationValues, kArchiveTimeStamp};
const Strings kRaNoTimeStamp = {kCertRefs, kRevocationRefs, kCertValues, kRevocationValues, kArchiveTimeStamp};
using Constraints = std::vector<std::pair<std::string, int>>;
// Each pair is a signature algorithm OID and the minimum key length in bits, in the order the
// policy file lists them.
const Constraints k1_0 = {{kSha1Rsa, 1024}}, k1_1 = {{kSha1Rsa, 1024}, {kSha256Rsa, 1024}}, k2 = {{kSha256Rsa, 2048}},
                  k2_3 = {{kSha256Rsa, 2048}, {kSha512Rsa, 2048}};

// What one policy file is expected to hold. Fields are filled by position in kRows, so a new field
// or a changed order touches each row.
struct Row {
    P policy;
    std::string oid;
    std::string hashAlgorithm;
    std::size_t hashLength;
    // Both ends in one string, joined by " - ", so that a single comparison covers the period.
    std::string period;  // UTC, "yyyy-MM-dd HH:mm"
    Strings signedAttributes;
    Strings unsignedAttributes;  // the signer's; the verifier's repeat them
    CertInfoReq certificateInfo;
    Constraints constraints;
};

// Shared ends of signing periods, each at midnight UTC. Rows with a period of their own spell it
// out, such as the one ending at 01:00 on 2023-06-21.
const std::string k08 = "2008-10-31 00:00", k11 = "2011-12-26 00:00", k12 = "2012-03-07 00:00", k12s = "2012-09-21 00:00",
                  k14 = "2014-12-31 00:00", k23 = "2023-06-21 00:00";
const CertInfoReq kNone = CertInfoReq::none, kSigner = CertInfoReq::signerOnly, kFull = CertInfoReq::fullPath;

// One row for each of the 24 embedded policies. The order matters: the threaded test stores
// reports by row index and looks one up by the numeric value of AD_RB_CADES_2_3, which therefore
// has to equal that row's index, 4. The row count also enters the list test, where 24 less the two
// 2.3 policies gives the 22 entries of the first list.
const Row kRows[] = {
    {P::AD_RB_CADES_1_0, "2.16.76.1.7.1.1.1", kSha1, 20, k08 + " - " + k14, kSigned1, kRb, kNone, k1_0},
    {P::AD_RB_CADES_1_1, "2.16.76.1.7.1.1.1.1", kSha1, 20, k11 + " - " + k14, kSigned1, kRb, kSigner, k1_1},
    {P::AD_RB_CADES_2_0, "2.16.76.1.7.1.1.2", kSha256, 32, k11 + " - " + k23, kSigned1, kRb, kSigner, k2},
    {P::AD_RB_CADES_2_1, "2.16.76.1.7.1.1.2.1", kSha256, 32, k12 + " - " + k23, kSigned21, kRb, kSigner, k2},
    {P::AD_RB_CADES_2_3, "2.16.76.1.7.1.1.2.3", kSha256, 32, "2018-05-14 00:00 - 2029-03-02 00:00", kSigned23, kRb, kSigner, k2_3},
    {P::AD_RT_CADES_1_0, "2.16.76.1.7.1.2.1", kSha1, 20, k08 + " - " + k14, kSigned1, kRt, kNone, k1_0},
    {P::AD_RT_CADES_1_1, "2.16.76.1.7.1.2.1.1", kSha1, 20, k11 + " - " + k14, kSigned1, kRt, kSigner, k1_1},
    {P::AD_RT_CADES_2_0, "2.16.76.1.7.1.2.2", kSha256, 32, k11 + " - " + k23, kSigned1, kRt, kSigner, k2},
    {P::AD_RT_CADES_2_1, "2.16.76.1.7.1.2.2.1", kSha256, 32, k12 + " - " + k23, kSigned21, kRt, kSigner, k2},
    {P::AD_RT_CADES_2_3, "2.16.76.1.7.1.2.2.3", kSha256, 32, "2018-05-14 00:00 - 2029-03-02 00:00", kSigned23, kRt, kSigner, k2_3},
    {P::AD_RV_CADES_1_0, "2.16.76.1.7.1.3.1", kSha1, 20, k08 + " - " + k14, kSigned1, kRv, kNone, k1_0},
    {P::AD_RV_CADES_1_1, "2.16.76.1.7.1.3.1.1", kSha1, 20, k11 + " - " + k14, kSigned1, kRv, kSigner, k1_1},
    {P::AD_RV_CADES_2_0, "2.16.76.1.7.1.3.2", kSha256, 32, k11 + " - " + k23, kSigned1, kRv, kSigner, k2},
    {P::AD_RV_CADES_2_1, "2.16.76.1.7.1.3.2.1", kSha256, 32, k12 + " - " + k23, kSigned21, kRv, kSigner, k2},
    {P::AD_RC_CADES_1_0, "2.16.76.1.7.1.4.1", kSha1, 20, k08 + " - " + k14, kSigned1, kRc, kFull, k1_0},
    {P::AD_RC_CADES_1_1, "2.16.76.1.7.1.4.1.1", kSha1, 20, k11 + " - 2023-06-21 01:00", kSigned1, kRc, kSigner, k1_1},
    {P::AD_RC_CADES_2_0, "2.16.76.1.7.1.4.2", kSha256, 32, k11 + " - " + k23, kSigned1, kRc, kSigner, k2},
    {P::AD_RC_CADES_2_1, "2.16.76.1.7.1.4.2.1", kSha256, 32, k12 + " - " + k23, kSigned21, kRc, kSigner, k2},
    {P::AD_RA_CADES_1_0, "2.16.76.1.7.1.5.1", kSha1, 20, k08 + " - " + k14, kSigned1, kRa, kFull, k1_0},
    {P::AD_RA_CADES_1_1, "2.16.76.1.7.1.5.1.1", kSha1, 20, k11 + " - " + k14, kSigned1, kRa, kSigner, k1_1},
    {P::AD_RA_CADES_1_2, "2.16.76.1.7.1.5.1.2", kSha1, 20, k12s + " - 2015-01-01 00:00", kSigned1, kRaNoTimeStamp, kSigner, k1_1},
    {P::AD_RA_CADES_2_0, "2.16.76.1.7.1.5.2", kSha256, 32, k11 + " - " + k23, kSigned1, kRa, kSigner, k2},
    {P::AD_RA_CADES_2_1, "2.16.76.1.7.1.5.2.1", kSha256, 32, k12 + " - " + k23, kSigned21, kRa, kSigner, k2},
    {P::AD_RA_CADES_2_2, "2.16.76.1.7.1.5.2.2", kSha256, 32, k12s + " - " + k23, kSigned21, kRaNoTimeStamp, kSigner, k2},
};

// A missing date becomes the word "absent", so it shows up as a failed comparison instead of an
// empty optional being read. No zone is named here; the fixture sets UTC.
std::string utc(const std::optional<platform::DateValue>& when) {
    return when ? platform::formatDate("yyyy-MM-dd HH:mm", *when) : "absent";
}

// A template because signed and unsigned attributes are different types with the same accessor.
// Absent attributes and an absent identifier list both come out as an empty vector, so a row with
// kRb accepts either.
template <class Attrs>
Strings oids(const std::optional<Attrs>& attrs) {
    Strings out;
    if (attrs && attrs->getObjectIdentifiers())
        for (const auto& oid : *attrs->getObjectIdentifiers()) out.push_back(*oid.getValue());
    return out;
}

// Gives a view of the embedded bytes, not a copy. A missing resource throws, which fails the test
// with the name in the message.
std::span<const std::uint8_t> resource(const std::string& name) {
    const auto bytes = platform::Resources::find(name);
    if (!bytes) throw std::runtime_error("no resource " + name);
    return *bytes;
}

// Maps the two digest OIDs used in kRows. Any other throws, so a row with a new algorithm needs a
// branch here too.
platform::DigestAlgorithm digestOf(const std::string& oid) {
    if (oid == kSha1) return platform::DigestAlgorithm::SHA1;
    if (oid == kSha256) return platform::DigestAlgorithm::SHA256;
    throw std::runtime_error("unexpected digest " + oid);
}

// Keeps what follows the last slash: "/digitalsignatures/sign/policy/artifacts/LPAv2.der" gives
// "LPAv2.der". Without a slash, rfind returns npos, adding 1 wraps it to 0, and the whole string
// comes back.
std::string fileNameOf(const std::string& uri) { return uri.substr(uri.rfind('/') + 1); }

class PolicyFactoryTest : public ::testing::Test {
protected:
    // Dates are compared as text, so the zone is fixed for each test and the machine's own setting
    // has no influence.
    testenv::ZoneGuard zone{"UTC"};
    const PolicyFactory& factory = PolicyFactory::getInstance();
};

}  // namespace

TEST_F(PolicyFactoryTest, EveryEmbeddedPolicyLoadsWithItsContent) {
    for (const Row& row : kRows) {
        // Adds the policy's name to a failure message, which would otherwise not tell which row
        // was being checked.
        SCOPED_TRACE(std::string(platform::enums::name(row.policy)));
        const SignaturePolicy policy = factory.loadPolicy(row.policy);
        const auto& info = *policy.getSignPolicyInfo();
        EXPECT_EQ(info.getSignPolicyIdentifier()->getValue(), row.oid);
        EXPECT_EQ(policy.getSignPolicyHashAlg()->getAlgorithm()->getValue(), row.hashAlgorithm);
        const auto& validation = *info.getSignatureValidationPolicy();
        const auto& period = *validation.getSigningPeriod();
        EXPECT_EQ(utc(period.getNotBefore()->getDate()) + " - " + utc(period.getNotAfter()->getDate()), row.period);
        const auto& common = *validation.getCommonRules();
        const auto& signer = *common.getSignerAndVeriferRules()->getSignerRules();
        EXPECT_EQ(oids(signer.getMandatedSignedAttr()), row.signedAttributes);
        EXPECT_EQ(oids(signer.getMandatedUnsignedAttr()), row.unsignedAttributes);
        // The verifier's rules sit in a separate structure, but are held to the same expected list
        // as the signer's.
        EXPECT_EQ(oids(common.getSignerAndVeriferRules()->getVerifierRules()->getMandatedUnsignedAttr()),
                  row.unsignedAttributes);
        EXPECT_EQ(signer.getMandatedCertificateInfo(), row.certificateInfo);
        EXPECT_EQ(signer.getMandatedCertificateRef(), digitalsignatures::sign::CertRefReq::signerOnly);
        Constraints constraints;
        for (const auto& pair : *common.getAlgorithmConstraintSet()->getSignerAlgorithmConstraints()->getAlgAndLengths()) {
            constraints.emplace_back(*pair.getAlgID()->getValue(), *pair.getMinKeyLength());
            EXPECT_FALSE(pair.getOther());
        }
        // Compared as a vector, so a missing, extra or reordered algorithm fails just as a wrong
        // key length does.
        EXPECT_EQ(constraints, row.constraints);
        EXPECT_FALSE(common.getAlgorithmConstraintSet()->getEeCertAlgorithmConstraints());
        EXPECT_FALSE(common.getAttributeTrustCondition());
        // Both ICP-Brasil revocation requirements, and root certificates as trust points.
        const auto& trust = *common.getSigningCertTrustCondition();
        EXPECT_EQ(trust.getSignerRevReq()->getEndCertRevReq()->getEnuRevReq(), digitalsignatures::sign::EnuRevReq::eitherCheck);
        EXPECT_EQ(trust.getSignerRevReq()->getCaCerts()->getEnuRevReq(), digitalsignatures::sign::EnuRevReq::eitherCheck);
        for (const auto& point : *trust.getSignerTrustTrees()->getCertificateTrustPoints()) {
            ASSERT_TRUE(point.getTrustpoint());
            // Equal subject and issuer names are the mark of a root certificate; no signature is
            // checked here.
            EXPECT_EQ(point.getTrustpoint()->getSubjectName(), point.getTrustpoint()->getIssuerName());
            EXPECT_FALSE(point.getPathLenConstraint());
        }
        // One commitment rule selecting the "empty" choice.
        const auto& rules = *validation.getCommitmentRules()->getCommitmentRules();
        ASSERT_EQ(rules.size(), 1u);
        EXPECT_FALSE(rules[0].getSelCommitmentTypes()->getRecognizedCommitmentType());
        EXPECT_FALSE(info.getSignPolExtensions());

        // The carried hash is the digest of the first two components as encoded.
        const auto file = resource(PolicyFactory::getFile(row.policy));
        const auto parts = platform::der::readSingle(file).elements();
        // The three components are the hash algorithm, the policy information and the hash itself.
        // The count has to hold before they are indexed below.
        ASSERT_EQ(parts.size(), 3u);
        // raw() brings the tag and length bytes along, and the hash covers them. The header of the
        // outer sequence is left out, so hashing the whole file would give another value.
        std::vector<std::uint8_t> signedPart(parts[0].raw().begin(), parts[0].raw().end());
        signedPart.insert(signedPart.end(), parts[1].raw().begin(), parts[1].raw().end());
        const auto digest = platform::digest(digestOf(row.hashAlgorithm), signedPart);
        EXPECT_EQ(digest.size(), row.hashLength);
        // The model offers the hash in two forms: getValue() as hex text, and getDerOctetString()
        // as the encoded element with its header. For a SHA-256 hash that is 64 hex digits against
        // 34 bytes, two of them tag and length.
        EXPECT_EQ(policy.getSignPolicyHash()->getValue(), platform::hex::encode(digest));
        EXPECT_EQ(*policy.getSignPolicyHash()->getDerOctetString(),
                  std::vector<std::uint8_t>(parts[2].raw().begin(), parts[2].raw().end()));
        EXPECT_EQ(policy.getSignPolicyURI(),
                  "http://politicas.icpbrasil.gov.br/" + fileNameOf(PolicyFactory::getFile(row.policy)));
    }
}

TEST_F(PolicyFactoryTest, EachCallGivesANewEqualTreeAndTheUriHostIsASetting) {
    const auto first = factory.loadPolicy(P::AD_RB_CADES_2_3);
    // Not const, because the test changes this tree to prove that the first one does not change
    // with it.
    auto second = factory.loadPolicy(P::AD_RB_CADES_2_3);
    EXPECT_EQ(first.toString(), second.toString());
    second.setSignPolicyURI("changed");
    EXPECT_EQ(first.getSignPolicyURI(), "http://politicas.icpbrasil.gov.br/PA_AD_RB_v2_3.der");
    EXPECT_EQ(PolicyFactory::getFile(PolicyFactory::ListOfSubscriptionPolicies::version2),
              "/digitalsignatures/sign/policy/artifacts/LPAv2.der");

    // The host is looked up on each load and not kept with the parsed policy: this policy may
    // already have been loaded by another test, and the new host must still appear.
    platform::SystemProperties::set(PolicyFactory::POLICY_URI_HOST_PROPERTY, "policies.example");
    EXPECT_EQ(factory.loadPolicy(P::AD_RT_CADES_2_3).getSignPolicyURI(), "http://policies.example/PA_AD_RT_v2_3.der");
    // The property belongs to the whole process. Left in place, it would break tests that expect
    // the default host, so the check before it is a non-fatal EXPECT that cannot skip the removal.
    platform::SystemProperties::remove(PolicyFactory::POLICY_URI_HOST_PROPERTY);
    EXPECT_EQ(PolicyFactory::getUrl(P::AD_RT_CADES_2_3), "http://politicas.icpbrasil.gov.br/PA_AD_RT_v2_3.der");
}

TEST_F(PolicyFactoryTest, TheListsReadAsTheFilesAre) {
    // Embedded policy files by name, to check the lists' digests against.
    std::map<std::string, P> embedded;
    // Keyed by bare file name, because the lists give full URIs while the factory gives resource
    // paths; the last path component is what they share.
    for (const Row& row : kRows) embedded.emplace(fileNameOf(PolicyFactory::getFile(row.policy)), row.policy);

    const auto v1 = factory.loadLPA();
    ASSERT_TRUE(v1.getPolicyInfos());
    EXPECT_EQ(v1.getPolicyInfos()->size(), 22u);
    std::size_t revoked = 0;
    for (const auto& entry : *v1.getPolicyInfos()) revoked += entry.getRevocationDate() ? 1 : 0;
    EXPECT_EQ(revoked, 12u);
    EXPECT_EQ(utc(v1.getNextUpdate()->getTime()), "2016-06-01 00:00");
    EXPECT_FALSE(v1.getPolicyInfos()->front().getPoliciesURI());
    // The model leaves the URIs and digests unread; the raw entries carry them:
    // [1] the DER file's URI and [1] its SHA-1.
    std::set<P> listed;
    const auto list1 = resource(PolicyFactory::getFile(PolicyFactory::ListOfSubscriptionPolicies::version1));
    for (const auto& entry : platform::der::readSingle(list1).elements().at(0).elements()) {
        const auto fields = entry.elements();
        // Counted from the end, so that an optional field earlier in the entry, present in some
        // and not in others, does not shift the index.
        const auto uris = fields.at(fields.size() - 2).elements();
        const std::string uri(uris.at(1).content().begin(), uris.at(1).content().end());
        const auto digests = fields.back().elements();
        // inner() steps through the explicit tag to the algorithm and digest pair, whose second
        // element is the digest.
        const auto asn1Digest = digests.at(1).inner().elements().at(1);
        const auto found = embedded.find(fileNameOf(uri));
        // Fatal, since the lines that follow dereference the iterator.
        ASSERT_NE(found, embedded.end()) << uri;
        listed.insert(found->second);
        // This digest covers the complete policy file, unlike the hash carried inside a policy,
        // which covers just its first two components.
        EXPECT_EQ(platform::hex::encode(asn1Digest.content()),
                  platform::hex::encode(platform::digest(platform::DigestAlgorithm::SHA1,
                                                         resource(PolicyFactory::getFile(found->second)))))
            << uri;
    }
    // A set, so an entry listed twice would not make up for a missing one: 24 embedded files less
    // 2 gives 22, the number of entries in the list.
    EXPECT_EQ(listed.size(), embedded.size() - 2);  // the list predates the two 2.3 policies
    EXPECT_FALSE(listed.contains(P::AD_RB_CADES_2_3));

    const auto v2 = factory.loadLPAv2();
    ASSERT_TRUE(v2.getVersion());  // an empty one: the file has no version
    ASSERT_TRUE(v2.getPolicyInfos());
    EXPECT_EQ(v2.getPolicyInfos()->size(), 32u);
    // The counter is reused from the first list and has to start again from zero.
    revoked = 0;
    std::set<P> digested;
    for (const auto& entry : *v2.getPolicyInfos()) {
        revoked += entry.getRevocationDate() ? 1 : 0;
        const auto found = embedded.find(fileNameOf(*entry.getPolicyURI()));
        // The list has 32 entries and all 24 embedded files must be found among them, so at most 8
        // are passed over here.
        if (found == embedded.end()) continue;  // policies of other formats
        // Ties the entry to the right policy by its OID as well, since the lookup went by file
        // name alone.
        EXPECT_EQ(entry.getPolicyOID()->getValue(),
                  factory.loadPolicy(found->second).getSignPolicyInfo()->getSignPolicyIdentifier()->getValue());
        EXPECT_EQ(entry.getPolicyDigest()->getHashAlgorithm()->getAlgorithm()->getValue(), kSha256);
        EXPECT_EQ(entry.getPolicyDigest()->getHashValue()->getValue(),
                  platform::hex::encode(platform::digest(platform::DigestAlgorithm::SHA256,
                                                         resource(PolicyFactory::getFile(found->second)))));
        digested.insert(found->second);
    }
    EXPECT_EQ(revoked, 17u);
    // Guards the skip above: if names stopped matching, entries would be passed over silently, and
    // this count would fall short of 24.
    EXPECT_EQ(digested.size(), embedded.size());
    EXPECT_EQ(utc(v2.getNextUpdate()->getDate()), "2024-01-21 00:00");
}

// The dates of the golden files as the JDK's Date.toString() writes them
// in São Paulo, summer time (BRST) included.
constexpr std::pair<std::string_view, std::string_view> kSaoPauloDates[] = {
    {"Fri Mar 02 00:00:00 UTC 2029", "Thu Mar 01 21:00:00 BRT 2029"},
    {"Fri Mar 23 02:59:59 UTC 2012", "Thu Mar 22 23:59:59 BRT 2012"},
    {"Fri Oct 31 00:00:00 UTC 2008", "Thu Oct 30 22:00:00 BRST 2008"},
    {"Fri Sep 21 00:00:00 UTC 2012", "Thu Sep 20 21:00:00 BRT 2012"},
    {"Mon Dec 26 00:00:00 UTC 2011", "Sun Dec 25 22:00:00 BRST 2011"},
    {"Mon May 14 00:00:00 UTC 2018", "Sun May 13 21:00:00 BRT 2018"},
    {"Sun Feb 26 00:00:00 UTC 2017", "Sat Feb 25 21:00:00 BRT 2017"},
    {"Sun Jan 21 00:00:00 UTC 2024", "Sat Jan 20 21:00:00 BRT 2024"},
    {"Thu Jan 01 00:00:00 UTC 2015", "Wed Dec 31 22:00:00 BRST 2014"},
    {"Wed Apr 27 00:00:00 UTC 2016", "Tue Apr 26 21:00:00 BRT 2016"},
    {"Wed Dec 31 00:00:00 UTC 2014", "Tue Dec 30 22:00:00 BRST 2014"},
    {"Wed Jun 01 00:00:00 UTC 2016", "Tue May 31 21:00:00 BRT 2016"},
    {"Wed Jun 21 00:00:00 UTC 2023", "Tue Jun 20 21:00:00 BRT 2023"},
    {"Wed Jun 21 01:00:00 UTC 2023", "Tue Jun 20 22:00:00 BRT 2023"},
    {"Wed Mar 07 00:00:00 UTC 2012", "Tue Mar 06 21:00:00 BRT 2012"},
};

// Reports are compared as whole texts, in two zones within one process. The second round shows
// that dates are rendered when toString() runs, in the zone then set, although the files were
// parsed earlier.
TEST_F(PolicyFactoryTest, ReportsMatchTheGoldenFiles) {
    for (const char* id : {"UTC", "America/Sao_Paulo"}) {
        SCOPED_TRACE(id);
        // Overrides the fixture's UTC for one round of the loop.
        testenv::ZoneGuard local(id);
        // The stored files are written in UTC. For the other zone each date in the table is
        // replaced by its local form: "Fri Oct 31 00:00:00 UTC 2008" becomes "Thu Oct 30 22:00:00
        // BRST 2008", two hours back in summer time, while BRT dates go back three. A date missing
        // from the table stays in UTC and makes the comparison fail, so new golden dates need an
        // entry.
        const auto golden = [id](const std::string& name) {
            std::string text = testenv::readFile(testenv::fixturesDir() / "policy" / name);
            if (std::string_view(id) == "UTC") return text;
            for (const auto& [utc, there] : kSaoPauloDates) {
                // The search resumes after the inserted text, measured by its own length, because
                // a BRST date is one character longer than the UTC one. Inside this loop utc is
                // the table's text and hides the function of that name.
                for (auto at = text.find(utc); at != std::string::npos; at = text.find(utc, at + there.size()))
                    text.replace(at, utc.size(), there);
            }
            return text;
        };
        EXPECT_EQ(factory.loadPolicy(P::AD_RB_CADES_2_3).toString(), golden("PA_AD_RB_v2_3.txt"));
        EXPECT_EQ(factory.loadPolicy(P::AD_RT_CADES_2_1).toString(), golden("PA_AD_RT_v2_1.txt"));
        EXPECT_EQ(factory.loadPolicy(P::AD_RA_CADES_1_0).toString(), golden("PA_AD_RA.txt"));
        EXPECT_EQ(factory.loadLPA().toString(), golden("LPA.txt"));
        EXPECT_EQ(factory.loadLPAv2().toString(), golden("LPAv2.txt"));
    }
}

// Each policy is parsed once per process, by whichever thread comes first:
// threads racing for the first parse of every file all get the same trees.
TEST_F(PolicyFactoryTest, ManyThreadsLoadingEveryPolicyAtOnceGetTheSameReports) {
    constexpr std::size_t kThreads = 8;
    const std::size_t count = std::size(kRows);
    // One slot per thread, allocated before any thread starts. Each thread writes its own element
    // and the outer vector is not resized meanwhile, so no lock is needed.
    std::vector<Strings> reports(kThreads);
    // Holds the threads until all have arrived. Its count must equal the number of threads
    // started; a higher one would leave them waiting forever.
    std::latch start(kThreads);
    {
        // The enclosing block matters: jthread joins in its destructor, so all threads have
        // finished at the closing brace, before the reports are read.
        std::vector<std::jthread> threads;
        for (std::size_t t = 0; t < kThreads; ++t) {
            // t is captured by value because the loop goes on changing it. The rest is captured by
            // reference and outlives the threads.
            threads.emplace_back([&, t] {
                start.arrive_and_wait();
                Strings& mine = reports[t];
                // Two slots beyond the policies hold the reports of the two lists.
                mine.resize(count + 2);
                // Each thread starts at another policy, so first parses overlap.
                for (std::size_t i = 0; i < count; ++i) {
                    // Starting points lie three rows apart: thread 0 begins at row 0 and thread 7
                    // at row 21, wrapping to row 0 on its fourth step. Results are stored under k,
                    // not i, so the same slot holds the same policy in each thread.
                    const std::size_t k = (i + t * 3) % count;
                    mine[k] = factory.loadPolicy(kRows[k].policy).toString();
                }
                mine[count] = factory.loadLPA().toString();
                mine[count + 1] = factory.loadLPAv2().toString();
            });
        }
    }
    // Agreement with thread 0 shows only that the reports are equal; the golden files below tie
    // two of them to the right content.
    for (std::size_t t = 1; t < kThreads; ++t) EXPECT_EQ(reports[t], reports[0]) << "thread " << t;
    const auto golden = [](const std::string& name) {
        return testenv::readFile(testenv::fixturesDir() / "policy" / name);
    };
    // Uses the enum's numeric value as a row index, which relies on the order of kRows. The golden
    // text needs no date replacement, as the fixture's zone is UTC.
    EXPECT_EQ(reports[0][static_cast<std::size_t>(P::AD_RB_CADES_2_3)], golden("PA_AD_RB_v2_3.txt"));
    EXPECT_EQ(reports[0][count + 1], golden("LPAv2.txt"));
}
