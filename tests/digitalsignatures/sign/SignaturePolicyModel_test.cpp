// The parse rules of the signature-policy model, over structures written by
// `openssl asn1parse -genconf`.
#include <gtest/gtest.h>

#include <functional>

#include "digitalsignatures/sign/AlgAndLength.hpp"
#include "digitalsignatures/sign/AlgorithmIdentifier.hpp"
#include "digitalsignatures/sign/CertRevReq.hpp"
#include "digitalsignatures/sign/CertificateTrustPoint.hpp"
#include "digitalsignatures/sign/CommitmentRules.hpp"
#include "digitalsignatures/sign/CommonRules.hpp"
#include "digitalsignatures/sign/PolicyIssuerName.hpp"
#include "digitalsignatures/sign/SignPolExtensions.hpp"
#include "digitalsignatures/sign/SignaturePolicy.hpp"
#include "digitalsignatures/sign/SignerRules.hpp"
#include "digitalsignatures/sign/TimestampTrustCondition.hpp"
#include "digitalsignatures/sign/policy/icpb/LPA.hpp"
#include "digitalsignatures/sign/policy/icpb2/LPA.hpp"
#include "support/IntlGuard.hpp"
#include "support/TestEnv.hpp"

using namespace digitalsignatures::sign;
using platform::der::DerError;
using platform::der::Element;

namespace {

// Sections shared by the cases: a minimal policy and its parts.
const std::string kParts = R"(
[alg]
a=OID:2.16.840.1.101.3.4.2.1
[info]
id=OID:2.16.76.1.7.1.1.2.3
issued=GENTIME:20180514000000Z
issuer=SEQUENCE:issuerUri
field=UTF8:Campo
rules=SEQUENCE:validation
[issuerUri]
uri=IMPLICIT:6,IA5STRING:http://issuer.example/
[validation]
period=SEQUENCE:period1
common=SEQUENCE:empty
commitments=SEQUENCE:empty
[period1]
from=GENTIME:20180514000000Z
[empty]
)";

// The asn1 line has to come first, because openssl looks it up in the unnamed section, which ends
// at the first bracketed header. The case's own sections follow, then kParts, so a case can refer
// to alg, info or empty without writing them.
std::vector<std::uint8_t> genconf(const std::string& top, const std::string& sections) {
    testenv::TempDir dir;
    testenv::writeFile(dir / "in.cnf", "asn1=" + top + "\n" + sections + kParts);
    // Error output joins standard output here, so a configuration openssl rejects shows its own
    // message in the exception below.
    const auto r = testenv::run("openssl asn1parse -genconf '" + (dir / "in.cnf").string() + "' -noout -out '" +
                                (dir / "out.der").string() + "' 2>&1");
    // A runtime_error and not a DerError, so a broken configuration cannot pass for a parse rule
    // that is meant to fail.
    if (r.status != 0) throw std::runtime_error("genconf: " + r.output);
    const std::string der = testenv::readFile(dir / "out.der");
    return {der.begin(), der.end()};
}

// Fills a default-made T in place and hands it back by value. A DerError from parse goes straight
// through to the caller, which is how the failing rows end.
template <class T>
T parsed(const Element& e) {
    T t;
    t.parse(e);
    return t;
}

// An absent date becomes the word "absent", so one text comparison covers both outcomes and an
// empty optional is not dereferenced.
std::string utc(const std::optional<platform::DateValue>& when) {
    return when ? platform::formatDate("yyyy-MM-dd HH:mm:ss", *when) : "absent";
}

// An absent list and an empty one both come out as an empty vector, so a case that cares about the
// difference tests the optional itself. Each identifier must hold a value, since it is
// dereferenced here.
std::vector<std::string> oids(const std::optional<std::vector<ObjectIdentifier>>& list) {
    std::vector<std::string> out;
    if (list)
        for (const auto& o : *list) out.push_back(*o.getValue());
    return out;
}

// One row of the table: top and sections go through genconf, the resulting element goes to check,
// and fails and notice say how that call must end and what it must print.
struct Case {
    const char* rule;
    // The value of the asn1 line. SEQUENCE:p builds the structure from section [p]; a primitive
    // such as UTCTIME:500101000000Z needs no section.
    std::string top;
    // Added in front of kParts; empty when top needs no section or names one that kParts already
    // has, as EXPLICIT:0,SEQUENCE:alg does.
    std::string sections;
    // Parses and checks; a case that must fail throws DerError from here.
    std::function<void(const Element&)> check;
    // Rows are initialised by position, so a row that expects a notice must write this value out
    // too, even when it is false.
    bool fails = false;
    // Compared in full, also for rows that fail: the commitment type with a [2] element prints its
    // identifier notice before that tag makes it throw.
    std::string notice = {};  // what the parse prints on standard output
};

// Tail of a notice, after the word class and a class name. It must stay above kCases, whose
// initialisers use it: variables of one source file are initialised in the order of their
// definitions.
const std::string kNotRead = " : n\xC3\x83\xC2\xA3o implementado\n";

// The rows share no state, so they can be added or moved freely. An ASSERT inside a check returns
// from that lambda alone, and the loop in ParseRules goes on with the next row.
const Case kCases[] = {
    {"a policy of two elements has no hash; one time leaves notAfter absent; an empty SEQUENCE OF leaves its list absent",
     "SEQUENCE:p", "[p]\na=SEQUENCE:alg\nb=SEQUENCE:info\n",
     [](const Element& e) {
         const auto policy = parsed<SignaturePolicy>(e);
         EXPECT_FALSE(policy.getSignPolicyHash());
         EXPECT_EQ(policy.getSignPolicyHashAlg()->getAlgorithm()->getValue(), "2.16.840.1.101.3.4.2.1");
         // Section alg ends after its OID, so the parameters are absent, not an encoded NULL.
         EXPECT_FALSE(policy.getSignPolicyHashAlg()->getParameters());
         const auto& info = *policy.getSignPolicyInfo();
         // The issuer is a [6] IA5String, the URI form of a GeneralName. It fills the single name
         // and leaves the attribute pairs absent, the reverse of the directoryName row below.
         EXPECT_EQ(info.getPolicyIssuerName()->getIssuerName(), "http://issuer.example/");
         EXPECT_FALSE(info.getPolicyIssuerName()->getIssuerNames());
         EXPECT_EQ(info.getFieldOfApplication()->getValue(), "Campo");
         const auto& period = *info.getSignatureValidationPolicy()->getSigningPeriod();
         EXPECT_FALSE(period.getNotAfter());
         // With no end date the text still keeps the separator and its trailing space.
         EXPECT_EQ(period.toString(), "Mon May 14 00:00:00 UTC 2018 - ");
         // Two levels to tell apart: the rules object exists because its SEQUENCE was there, while
         // the list inside it is absent because that SEQUENCE was empty.
         EXPECT_FALSE(info.getSignatureValidationPolicy()->getCommitmentRules()->getCommitmentRules());
         EXPECT_FALSE(info.getSignatureValidationPolicy()->getCommonRules()->getSignerAndVeriferRules());
         EXPECT_NE(policy.toString().find("Hash da Pol\xC3\x83\xC2\xADtica.................: null\n"), std::string::npos);
     }},
    {"a third element is the hash, kept as encoded", "SEQUENCE:p",
     "[p]\na=SEQUENCE:alg\nb=EXPLICIT:0,SEQUENCE:info\nc=FORMAT:HEX,OCTETSTRING:00ff10\n",
     [](const Element& e) {
         // In this row the policy info sits inside an explicit [0], and the parse must accept it
         // just as it does the bare SEQUENCE of the row before.
         const auto policy = parsed<SignaturePolicy>(e);
         EXPECT_EQ(policy.getSignPolicyHash()->getValue(), "00ff10");
         // 04 is the OCTET STRING tag, 03 the length, then come the three bytes of the hash. The
         // leading 00 survives here and in the hex text.
         EXPECT_EQ(*policy.getSignPolicyHash()->getDerOctetString(), (std::vector<std::uint8_t>{0x04, 0x03, 0x00, 0xff, 0x10}));
     }},
    {"the hash must be an OCTET STRING", "SEQUENCE:p", "[p]\na=SEQUENCE:alg\nb=SEQUENCE:info\nc=UTF8:x\n",
     [](const Element& e) { parsed<SignaturePolicy>(e); }, true},
    {"an OID is required where the model reads one", "SEQUENCE:i",
     "[i]\nid=INTEGER:5\nissued=GENTIME:20180514000000Z\nissuer=SEQUENCE:issuerUri\nfield=UTF8:C\nrules=SEQUENCE:validation\n",
     [](const Element& e) { parsed<SignPolicyInfo>(e); }, true},
    {"a missing component fails", "SEQUENCE:i", "[i]\nid=OID:1.2.3\nissued=GENTIME:20180514000000Z\n",
     [](const Element& e) { parsed<SignPolicyInfo>(e); }, true},
    {"a UTCTime where a GeneralizedTime is read leaves the date absent; both times read for a list's Time",
     "SEQUENCE:i", "[i]\nid=OID:1.2.3\nissued=UTCTIME:180514000000Z\nissuer=SEQUENCE:issuerUri\nfield=UTF8:C\nrules=SEQUENCE:validation\n",
     [](const Element& e) {
         // A wrong time type is no error for this model, unlike a wrong type in place of the OID:
         // the date object is there but holds nothing.
         const auto info = parsed<SignPolicyInfo>(e);
         EXPECT_FALSE(info.getDateOfIssue()->getDate());
         // Index 1 is the UTCTime. Its two-digit year 18 lies below 50 and reads as 2018, whereas
         // 50 in the next row reads as 1950.
         EXPECT_EQ(utc(parsed<policy::icpb::Time>(e.elements()[1]).getTime()), "2018-05-14 00:00:00");
         // Index 0 is the OID: a Time parsed from something that is no time stays absent and does
         // not throw.
         EXPECT_EQ(utc(parsed<policy::icpb::Time>(e.elements()[0]).getTime()), "absent");
     }},
    {"UTCTime years from 50 are 19yy", "UTCTIME:500101000000Z", "",
     [](const Element& e) { EXPECT_EQ(utc(parsed<policy::icpb::Time>(e).getTime()), "1950-01-01 00:00:00"); }},
    {"a GeneralizedTime whose text does not read fails", "IMPLICIT:24U,OCTETSTRING:2018051400", "",
     [](const Element& e) { parsed<GeneralizedTime>(e); }, true},
    {"a directoryName issuer maps each attribute; a BMPString value is reported and left absent", "SEQUENCE:names",
     "[names]\nn=EXPLICIT:4,SEQUENCE:dn\n[dn]\nc=SET:c\no=SET:o\nou=SET:ou\nbmp=SET:bmp\n"
     "[c]\nx=SEQUENCE:cv\n[cv]\nt=OID:2.5.4.6\nv=PRINTABLESTRING:BR\n"
     "[o]\nx=SEQUENCE:ov\n[ov]\nt=OID:2.5.4.10\nv=UTF8:ICP-Brasil\n"
     "[ou]\nx=SEQUENCE:ouv\n[ouv]\nt=OID:2.5.4.11\nv=UTF8:ITI\n"
     "[bmp]\nx=SEQUENCE:bv\n[bv]\nt=OID:2.5.4.3\nv=BMPSTRING:Ab\n",
     [](const Element& e) {
         const auto name = parsed<PolicyIssuerName>(e);
         EXPECT_FALSE(name.getIssuerName());
         ASSERT_TRUE(name.getIssuerNames());
         // The BMPString attribute still counts, as a pair with a type and no value, so the size
         // is 4 and not 3. It is last in dn, which is why back() finds it.
         EXPECT_EQ(name.getIssuerNames()->size(), 4u);
         EXPECT_FALSE(name.getIssuerNames()->back().second);
         EXPECT_EQ(name.toString(), "2.5.4.6=BR,2.5.4.10=ICP-Brasil,2.5.4.11=ITI,2.5.4.3=null");
     },
     false, "N\xC3\x83\xC2\xA3o foi poss\xC3\x83\xC2\xADvel reconhecer o objeto da classe [BMPString]: toString [Ab]\n"},
    {"the issuer names must be a plain SEQUENCE", "EXPLICIT:0,SEQUENCE:issuerUri", "",
     [](const Element& e) { parsed<PolicyIssuerName>(e); }, true},
    {"a common-rules tag without a field fails", "SEQUENCE:c", "[c]\nx=EXPLICIT:6,SEQUENCE:empty\n",
     [](const Element& e) { parsed<CommonRules>(e); }, true},
    {"signer rules without the BOOLEAN read their lists from 0 and keep the defaults", "SEQUENCE:s",
     "[s]\nsigned=SEQUENCE:attrs\nunsigned=SEQUENCE:empty\n[attrs]\na=OID:1.2.840.113549.1.9.3\nb=OID:1.2.840.113549.1.9.4\n",
     [](const Element& e) {
         // No BOOLEAN comes first, so attrs is taken from index 0 and the empty list from index 1.
         const auto rules = parsed<SignerRules>(e);
         EXPECT_FALSE(rules.getExternalSignedData());
         EXPECT_EQ(oids(rules.getMandatedSignedAttr()->getObjectIdentifiers()),
                   (std::vector<std::string>{"1.2.840.113549.1.9.3", "1.2.840.113549.1.9.4"}));
         EXPECT_FALSE(rules.getMandatedUnsignedAttr()->getObjectIdentifiers());
         // No [0] or [1] element follows the lists, so these two values are the ones the object
         // has when the input is silent.
         EXPECT_EQ(rules.getMandatedCertificateRef(), CertRefReq::signerOnly);
         EXPECT_EQ(rules.getMandatedCertificateInfo(), CertInfoReq::none);
     }},
    {"a leading BOOLEAN moves the lists to 1; [1] ENUMERATED 1 is signerOnly, [0] 7 is no constant", "SEQUENCE:s",
     "[s]\nx=BOOL:FALSE\nsigned=SEQUENCE:empty\nunsigned=SEQUENCE:empty\nref=EXPLICIT:0,ENUM:7\ninfo=EXPLICIT:1,ENUM:1\n",
     [](const Element& e) {
         const auto rules = parsed<SignerRules>(e);
         // Compared with false because EXPECT_FALSE would also pass for an absent optional; this
         // holds only if the BOOLEAN was read.
         EXPECT_EQ(rules.getExternalSignedData(), false);
         // The unknown number 7 replaces the default signerOnly with an absent value; it neither
         // throws nor leaves the default standing.
         EXPECT_FALSE(rules.getMandatedCertificateRef());
         EXPECT_EQ(rules.getMandatedCertificateInfo(), CertInfoReq::signerOnly);
     }},
    {"a tag-wrapped attribute list is not accepted", "SEQUENCE:s", "[s]\nsigned=EXPLICIT:0,SEQUENCE:empty\nunsigned=SEQUENCE:empty\n",
     [](const Element& e) { parsed<SignerRules>(e); }, true},
    {"a revocation requirement of one ENUMERATED; the CA one inside [0]", "SEQUENCE:c",
     "[c]\nend=SEQUENCE:r3\nca=EXPLICIT:0,SEQUENCE:r1\n[r3]\ne=ENUM:3\n[r1]\ne=ENUM:1\nx=SEQUENCE:empty\n",
     [](const Element& e) {
         const auto req = parsed<CertRevReq>(e);
         // A later row gives 0x100000003, whose low 32 bits are also 3, so a narrowing read would
         // pass it off as this valid constant.
         EXPECT_EQ(req.getEndCertRevReq()->getEnuRevReq(), EnuRevReq::eitherCheck);
         EXPECT_FALSE(req.getEndCertRevReq()->getExRevReq());
         EXPECT_EQ(req.getCaCerts()->getEnuRevReq(), EnuRevReq::ocspCheck);
         // The second element of r1 is an empty SEQUENCE, and its presence alone is enough to
         // create the object.
         EXPECT_TRUE(req.getCaCerts()->getExRevReq());
     }},
    {"an ENUMERATED is required", "SEQUENCE:r", "[r]\ne=INTEGER:3\n", [](const Element& e) { parsed<RevReq>(e); }, true},
    {"an ENUMERATED beyond 32 bits fails rather than wrap", "SEQUENCE:r", "[r]\ne=ENUM:0x100000003\n",
     [](const Element& e) { parsed<RevReq>(e); }, true},
    {"an algorithm with only its OID has no minimum length", "SEQUENCE:a", "[a]\nalg=OID:1.2.840.113549.1.1.11\n",
     [](const Element& e) {
         const auto pair = parsed<AlgAndLength>(e);
         EXPECT_EQ(pair.getAlgID()->getValue(), "1.2.840.113549.1.1.11");
         // Absent rather than 0, so a caller can tell that no minimum was given.
         EXPECT_FALSE(pair.getMinKeyLength());
     }},
    {"the largest 32-bit length reads; a third element is its extensions", "SEQUENCE:a",
     "[a]\nalg=OID:1.2.840.113549.1.1.11\nlen=INTEGER:2147483647\next=SEQUENCE:empty\n",
     [](const Element& e) {
         const auto pair = parsed<AlgAndLength>(e);
         // 2147483647 is 2^31 - 1, the top of the range. The next row uses 0x100000800, whose low
         // 32 bits are 0x800 = 2048, a believable key length if the value were cut down.
         EXPECT_EQ(pair.getMinKeyLength(), 2147483647);
         ASSERT_TRUE(pair.getOther());
         EXPECT_FALSE(pair.getOther()->getExtensions());
     }},
    {"an INTEGER beyond 32 bits fails rather than wrap", "SEQUENCE:a", "[a]\nalg=OID:1.2.3\nlen=INTEGER:0x100000800\n",
     [](const Element& e) { parsed<AlgAndLength>(e); }, true},
    {"a minimum length that is no INTEGER fails", "SEQUENCE:a", "[a]\nalg=OID:1.2.3\nlen=UTF8:2048\n",
     [](const Element& e) { parsed<AlgAndLength>(e); }, true},
    {"an algorithm identifier in a tag fails", "EXPLICIT:0,SEQUENCE:alg", "",
     [](const Element& e) { parsed<AlgorithmIdentifier>(e); }, true},
    {"time-stamp delays are not read: two notices", "SEQUENCE:t",
     "[t]\ncaution=EXPLICIT:3,SEQUENCE:empty\ndelay=EXPLICIT:4,SEQUENCE:empty\n",
     [](const Element& e) {
         const auto condition = parsed<TimestampTrustCondition>(e);
         EXPECT_TRUE(condition.getCautionPeriod());
         EXPECT_TRUE(condition.getSignatureTimestampDelay());
         // Both objects exist because their tags were met, but parsing them prints a notice each
         // and reads nothing, so the day count stays 0.
         EXPECT_EQ(condition.getCautionPeriod()->getDeltaDays(), 0);
     },
     false, "class digitalsignatures.sign.DeltaTime" + kNotRead + "class digitalsignatures.sign.DeltaTime" + kNotRead},
    {"a rule selecting the empty choice prints nothing", "SEQUENCE:rules", "[rules]\nr=SEQUENCE:rule\n[rule]\nsel=SEQUENCE:null\n[null]\nn=NULL\n",
     [](const Element& e) {
         const auto rules = parsed<CommitmentRules>(e);
         ASSERT_TRUE(rules.getCommitmentRules());
         const auto& rule = rules.getCommitmentRules()->front();
         // The choice object exists while the type inside it is absent: NULL is a valid
         // alternative, so neither an exception nor a notice is expected.
         EXPECT_FALSE(rule.getSelCommitmentTypes()->getRecognizedCommitmentType());
         EXPECT_FALSE(rule.getSignerAndVeriferRules());
         EXPECT_FALSE(rule.getAlgorithmConstraintSet());
     }},
    {"a recognised commitment type: its identifier is not read, [0] is its field of application", "SEQUENCE:rule",
     "[rule]\nsel=SEQUENCE:sel\nalg=EXPLICIT:4,SEQUENCE:algs\n[sel]\nt=SEQUENCE:type\n"
     "[type]\nid=OID:1.2.840.113549.1.9.16.6.1\nfield=EXPLICIT:0,UTF8:Contratos\nsem=EXPLICIT:1,UTF8:x\n"
     "[algs]\nsigner=EXPLICIT:0,SEQUENCE:pairs\n[pairs]\np=SEQUENCE:pair\n[pair]\nalg=OID:1.2.840.113549.1.1.11\nlen=INTEGER:2048\n",
     [](const Element& e) {
         const auto rule = parsed<CommitmentRule>(e);
         const auto& type = *rule.getSelCommitmentTypes()->getRecognizedCommitmentType();
         // Presence is all this shows. The OID in the input is not kept, as the notice says, so
         // the identifier cannot tell one commitment from another.
         EXPECT_TRUE(type.getIdentifier());
         EXPECT_EQ(type.getFieldOfApplication()->getValue(), "Contratos");
         // The input does carry a [1] element, which is dropped without failing, whereas the [2]
         // of the next row throws.
         EXPECT_FALSE(type.getSemantics());
         // The path is [4] of the rule, [0] of algs, the first pair, then its second element.
         EXPECT_EQ(rule.getAlgorithmConstraintSet()->getSignerAlgorithmConstraints()->getAlgAndLengths()->front().getMinKeyLength(), 2048);
     },
     false, "class digitalsignatures.sign.CommitmentTypeIdentifier" + kNotRead},
    {"a commitment-type tag without a field fails", "SEQUENCE:type", "[type]\nid=OID:1.2.3\nx=EXPLICIT:2,UTF8:x\n",
     [](const Element& e) { parsed<CommitmentType>(e); }, true, "class digitalsignatures.sign.CommitmentTypeIdentifier" + kNotRead},
    {"an algorithm-constraint tag above 4 fails", "SEQUENCE:s", "[s]\nx=EXPLICIT:5,SEQUENCE:empty\n",
     [](const Element& e) { parsed<AlgorithmConstraintSet>(e); }, true},
    {"an extension list reads OID and value; an empty one leaves the list absent", "SEQUENCE:exts",
     "[exts]\na=SEQUENCE:ext\n[ext]\nid=OID:1.2.3.4\nv=FORMAT:HEX,OCTETSTRING:CAFE\n",
     [](const Element& e) {
         const auto extensions = parsed<SignPolExtensions>(e);
         ASSERT_TRUE(extensions.getExtensions());
         // Hex text comes out in lower case whatever the configuration used: CAFE gives cafe.
         EXPECT_EQ(extensions.getExtensions()->front().getExtnValue()->getValue(), "cafe");
         EXPECT_EQ(extensions.getExtensions()->front().getExtnID()->getValue(), "1.2.3.4");
     }},
    {"a trust point whose certificate does not decode is reported and the rest read", "SEQUENCE:tp",
     "[tp]\ncert=SEQUENCE:empty\nlen=EXPLICIT:0,INTEGER:2\nset=EXPLICIT:1,SEQUENCE:ids\nnames=EXPLICIT:2,SEQUENCE:empty\n"
     "[ids]\na=OID:2.16.76.1.2.1.1\nb=OID:2.16.76.1.2.3.1\n",
     [](const Element& e) {
         // ParseRules already captures standard output, and GoogleTest allows one capture per
         // stream at a time, so this one takes standard error alone.
         testing::internal::CaptureStderr();
         const auto point = parsed<CertificateTrustPoint>(e);
         EXPECT_NE(testing::internal::GetCapturedStderr(), "");
         // An empty SEQUENCE is no certificate. That costs the trust point only; the elements [0],
         // [1] and [2] after it are still read.
         EXPECT_FALSE(point.getTrustpoint());
         EXPECT_EQ(point.getPathLenConstraint()->getPathLenConstraints(), std::vector<std::int32_t>{2});
         EXPECT_EQ(point.getAcceptablePolicySet()->getCertPolicyIds()->size(), 2u);
         EXPECT_TRUE(point.getNameConstraints());
         EXPECT_FALSE(point.getPolicyConstraints());
     },
     false, "class digitalsignatures.sign.NameConstraints" + kNotRead},
    {"a second-version list that starts with a version reads its entries from 1", "SEQUENCE:lpa",
     "[lpa]\nv=INTEGER:1\nlist=SEQUENCE:entries\nnext=GENTIME:20240121000000Z\n[entries]\na=SEQUENCE:revoked\nb=SEQUENCE:live\n"
     "[revoked]\np=SEQUENCE:period1\nr=GENTIME:20200101120000Z\noid=OID:1.2.3\nuri=IA5STRING:http://x/a.der\nd=SEQUENCE:digest\n"
     "[live]\np=SEQUENCE:period1\noid=OID:1.2.4\nuri=IA5STRING:http://x/b.der\nd=SEQUENCE:digest\n"
     "[digest]\nalg=SEQUENCE:alg\nv=FORMAT:HEX,OCTETSTRING:ABCD\n",
     [](const Element& e) {
         // The version at index 0 moves the entries to index 1 and the next update to index 2.
         const auto lpa = parsed<policy::icpb2::LPA>(e);
         ASSERT_EQ(lpa.getPolicyInfos()->size(), 2u);
         const auto& revoked = lpa.getPolicyInfos()->front();
         // Only the first entry has a time between its period and its OID. That optional element
         // moves the OID, URI and digest along by one, so the checks below cover both layouts.
         EXPECT_EQ(utc(revoked.getRevocationDate()->getDate()), "2020-01-01 12:00:00");
         EXPECT_EQ(revoked.getPolicyOID()->getValue(), "1.2.3");
         EXPECT_FALSE(lpa.getPolicyInfos()->back().getRevocationDate());
         EXPECT_EQ(lpa.getPolicyInfos()->back().getPolicyDigest()->getHashValue()->getValue(), "abcd");
         EXPECT_EQ(utc(lpa.getNextUpdate()->getDate()), "2024-01-21 00:00:00");
     },
     false, "class digitalsignatures.sign.policy.icpb2.Version" + kNotRead},
    {"a second-version entry whose digest is no SEQUENCE fails", "SEQUENCE:live",
     "[live]\np=SEQUENCE:period1\noid=OID:1.2.4\nuri=IA5STRING:http://x/b.der\nd=FORMAT:HEX,OCTETSTRING:AB\n",
     [](const Element& e) {
         // The handler checks the message and then throws again, because ParseRules must still see
         // the DerError. If nothing is thrown, the handler is skipped and the row fails there.
         try {
             parsed<policy::icpb2::PolicyInfo>(e);
         } catch (const DerError& failure) {
             EXPECT_STREQ(failure.what(), "unknown object in getInstance: OCTET STRING");
             throw;
         }
     },
     true},
    {"a first-version list with no entries leaves them absent; a UTCTime next update reads", "SEQUENCE:lpa",
     "[lpa]\nlist=SEQUENCE:empty\nnext=UTCTIME:160601000000Z\n",
     [](const Element& e) {
         const auto lpa = parsed<policy::icpb::LPA>(e);
         EXPECT_FALSE(lpa.getPolicyInfos());
         EXPECT_EQ(utc(lpa.getNextUpdate()->getTime()), "2016-06-01 00:00:00");
         // An absent list is printed as a count of 0.
         EXPECT_NE(lpa.toString().find("Qtds Pol\xC3\x83\xC2\xADticas......: 0\n"), std::string::npos);
     }},
};

}  // namespace

TEST(SignaturePolicyModel, ParseRules) {
    // Expected texts such as "Mon May 14 00:00:00 UTC 2018" are written in UTC, so the zone is
    // fixed instead of taken from the machine.
    testenv::ZoneGuard zone("UTC");
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.rule);
        // Building and reading the input happen outside the expectation below, so an error in
        // either ends the test and is not counted as the failure a row asks for.
        const auto der = genconf(c.top, c.sections);
        const Element element = platform::der::readSingle(der);
        testing::internal::CaptureStdout();
        // The EXPECT forms report and carry on, even after an unexpected exception, so the capture
        // opened above is closed in each round.
        if (c.fails) EXPECT_THROW(c.check(element), DerError);
        else EXPECT_NO_THROW(c.check(element));
        // Most rows leave notice empty, which makes any stray output a failure.
        EXPECT_EQ(testing::internal::GetCapturedStdout(), c.notice);
    }
}

// Parsing an object again replaces what the first parse read: lists and the
// issuer's name pairs do not grow.
TEST(SignaturePolicyModel, ASecondParseEqualsOne) {
    testenv::ZoneGuard zone("UTC");
    // What the object holds after one parse and after two.
    const auto check = [](auto object, const Element& element, const auto& held) {
        // The copy is made before any parse, so both objects start from the same state and differ
        // only in how often they are parsed.
        auto once = object;
        once.parse(element);
        object.parse(element);
        object.parse(element);
        // If parse appended instead of replacing, a list of 3 would hold 6 here and the two
        // results would differ.
        EXPECT_EQ(held(object), held(once));
    };
    const auto text = [](const auto& object) { return object.toString(); };
    const auto artifacts = testenv::sourceDir() / "resources/digitalsignatures/sign/policy/artifacts";
    for (const auto& file : std::filesystem::directory_iterator(artifacts)) {
        const std::string name = file.path().filename().string();
        SCOPED_TRACE(name);
        const std::string bytes = testenv::readFile(file.path());
        const Element element = platform::der::readSingle(
            std::span(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()));
        // The file name picks the model, and any other name is read as a policy. A new kind of
        // artifact in this folder needs a branch of its own.
        if (name == "LPA.der") {
            check(policy::icpb::LPA{}, element, text);
        } else if (name == "LPAv2.der") {
            check(policy::icpb2::LPA{}, element, text);
        } else {
            check(SignaturePolicy{}, element, text);
            // Indices follow the order seen in kParts: 1 is the policy info, in it 2 is the issuer
            // and 4 the validation policy, whose element 2 is the commitment rules.
            const auto info = element.elements().at(1).elements();
            check(PolicyIssuerName{}, info.at(2), text);
            check(CommitmentRules{}, info.at(4).elements().at(2),
                  [](const CommitmentRules& rules) { return rules.getCommitmentRules()->size(); });
        }
    }
}
