// The CAdES signed attributes, byte for byte.
#include <gtest/gtest.h>

#include "digitalsignatures/sign/SignaturePolicyIdentifierAttribute.hpp"
#include "digitalsignatures/sign/SigningCertificateAttribute.hpp"
#include "digitalsignatures/sign/policy/PolicyFactory.hpp"
#include "platform/SystemProperties.hpp"
#include "platform/codec/Hex.hpp"
#include "support/IcpPki.hpp"
#include "support/TestEnv.hpp"

using digitalsignatures::sign::SignaturePolicyIdentifierAttribute;
using digitalsignatures::sign::SigningCertificateAttribute;
using digitalsignatures::sign::policy::PolicyFactory;
using Bytes = std::vector<std::uint8_t>;

namespace {

// Lets expected encodings be written as hex text, which can be split into adjacent literals.
Bytes hex(std::string_view text) { return platform::hex::decode(text); }

// Takes the first part by value and extends that copy, so the caller's bytes stay as they were.
Bytes concat(Bytes a, const Bytes& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// The certificate's fingerprint as openssl computes it.
Bytes fingerprint(const std::string& digest) {
    // Computes the expected hash outside the code under test, so an error in the library's own
    // digest can't cancel itself out.
    const auto r = testenv::run("openssl x509 -noout -fingerprint -" + digest + " -in '" +
                                (testenv::icpPki() / "person.pem").string() + "'");
    if (r.status != 0) throw std::runtime_error(r.output);
    std::string digits;
    // openssl prints a label, an equals sign and colon-separated pairs. The label has to be cut
    // off first, because letters such as the a in sha1 or the e in Fingerprint would pass as hex
    // digits; the filter then drops the colons and the line end.
    for (char c : r.output.substr(r.output.find('=') + 1))
        if (std::isxdigit(static_cast<unsigned char>(c))) digits += c;
    return hex(digits);
}

using Builder = digitalsignatures::sign::SignaturePolicyIdentifierAttribute;
using Make = platform::cms::Attribute (*)();

// Expected content of one builder's attribute. The file field names the embedded policy from which
// the hash and the URI are taken, so neither is repeated in the table.
struct PolicyRow {
    const char* name;
    // A plain function pointer is enough, as the builders are static and take no arguments.
    Make make;
    std::string oid;
    std::string hashAlgorithm;
    PolicyFactory::Policies file;
};

// The 1.1 policies use SHA-1 (1.3.14.3.2.26) and the later ones SHA-256. A V21 builder and its _V2
// counterpart have equal expectations, because they are two routes to the same attribute.
const PolicyRow kPolicies[] = {
    {"V11RB", &Builder::getPolicyIdentifierAttributeV11RB, "2.16.76.1.7.1.1.1.1", "1.3.14.3.2.26",
     PolicyFactory::Policies::AD_RB_CADES_1_1},
    {"V11RT", &Builder::getPolicyIdentifierAttributeV11RT, "2.16.76.1.7.1.2.1.1", "1.3.14.3.2.26",
     PolicyFactory::Policies::AD_RT_CADES_1_1},
    {"V21RB", &Builder::getPolicyIdentifierAttributeV21RB, "2.16.76.1.7.1.1.2.1", "2.16.840.1.101.3.4.2.1",
     PolicyFactory::Policies::AD_RB_CADES_2_1},
    {"V21RT", &Builder::getPolicyIdentifierAttributeV21RT, "2.16.76.1.7.1.2.2.1", "2.16.840.1.101.3.4.2.1",
     PolicyFactory::Policies::AD_RT_CADES_2_1},
    {"V21RB_V2", &Builder::getPolicyIdentifierAttributeV21RB_V2, "2.16.76.1.7.1.1.2.1", "2.16.840.1.101.3.4.2.1",
     PolicyFactory::Policies::AD_RB_CADES_2_1},
    {"V21RT_V2", &Builder::getPolicyIdentifierAttributeV21RT_V2, "2.16.76.1.7.1.2.2.1", "2.16.840.1.101.3.4.2.1",
     PolicyFactory::Policies::AD_RT_CADES_2_1},
    {"V23RB_V2", &Builder::getPolicyIdentifierAttributeV23RB_V2, "2.16.76.1.7.1.1.2.3", "2.16.840.1.101.3.4.2.1",
     PolicyFactory::Policies::AD_RB_CADES_2_3},
    {"V23RT_V2", &Builder::getPolicyIdentifierAttributeV23RT_V2, "2.16.76.1.7.1.2.2.3", "2.16.840.1.101.3.4.2.1",
     PolicyFactory::Policies::AD_RT_CADES_2_3},
};

}  // namespace

TEST(SigningCertificateAttribute, BothVersionsHoldOnlyTheCertificateHash) {
    const auto certificate = platform::X509Certificate::fromDer(testenv::icpDer("person"));
    const Bytes v1 = SigningCertificateAttribute::getSigningCertificate4CADESAttribute(*certificate).encode();
    // 25 bytes of headers and OID plus the 20 of a SHA-1 hash. The outer length byte 2b is 43, and
    // its own two-byte header makes 45.
    EXPECT_EQ(v1.size(), 45u);
    // The fixed part ends in 04 14, an OCTET STRING of 20 bytes, and the fingerprint fills it.
    // Nothing follows the hash, so there is no issuer and serial number.
    EXPECT_EQ(v1, concat(hex("302b060b2a864886f70d010910020c311c301a3018301604" "14"), fingerprint("sha1")));
    const Bytes v2 = SigningCertificateAttribute::getSigningCertificateV24CADESAttribute(*certificate).encode();
    EXPECT_EQ(v2.size(), 57u);
    // The same layout with 04 20 for 32 bytes. No algorithm identifier precedes the hash: SHA-256
    // is the default in the second version, and DER leaves defaults out.
    EXPECT_EQ(v2, concat(hex("3037060b2a864886f70d010910022f3128302630243022" "0420"), fingerprint("sha256")));
}

TEST(SignaturePolicyIdentifierAttribute, EachBuilderNamesItsPolicyHashAndUri) {
    for (const PolicyRow& row : kPolicies) {
        SCOPED_TRACE(row.name);
        // Kept in a named variable so that the bytes outlive the elements read from them below.
        const Bytes encoded = row.make().encode();
        const auto attribute = platform::der::readSingle(encoded).elements();
        ASSERT_EQ(attribute.size(), 2u);
        EXPECT_EQ(attribute[0].oid(), "1.2.840.113549.1.9.16.2.15");
        const auto values = attribute[1].elements();
        // An attribute's values form a SET, and this one must hold a single value.
        ASSERT_EQ(values.size(), 1u);
        const auto id = values[0].elements();
        // The three parts are the policy's OID, its hash with algorithm, and the qualifiers. The
        // size is asserted because the following lines index into them.
        ASSERT_EQ(id.size(), 3u);
        EXPECT_EQ(id[0].oid(), row.oid);
        const auto hash = id[1].elements();
        // The algorithm identifier is its OID alone, no NULL.
        const auto algorithm = hash.at(0).elements();
        ASSERT_EQ(algorithm.size(), 1u);
        EXPECT_EQ(algorithm[0].oid(), row.hashAlgorithm);
        // The hash as the embedded file stores it.
        const auto policy = PolicyFactory::getInstance().loadPolicy(row.file);
        const auto& stored = *policy.getSignPolicyHash()->getDerOctetString();
        // Compares whole encodings, tag and length included, since getDerOctetString keeps the
        // header as well.
        EXPECT_EQ(Bytes(hash.at(1).raw().begin(), hash.at(1).raw().end()), stored);
        const auto qualifiers = id[2].elements();
        ASSERT_EQ(qualifiers.size(), 1u);
        const auto qualifier = qualifiers[0].elements();
        // This OID marks the qualifier as a URI, which has to be an IA5String.
        EXPECT_EQ(qualifier.at(0).oid(), "1.2.840.113549.1.9.16.5.1");
        EXPECT_TRUE(qualifier.at(1).isUniversal(platform::der::tag::Ia5String));
        // The loaded policy gives the expected URI, so the check holds for whichever host is
        // configured.
        EXPECT_EQ(qualifier.at(1).stringValue(), policy.getSignPolicyURI());
    }
}

TEST(SignaturePolicyIdentifierAttribute, FixedAndFileBasedAgreeUnderAnyUriHost) {
    // Compares the fixed builders with the file-based ones. It is a lambda so that the identical
    // comparison can run under the default host and again under a changed one.
    const auto same = [] {
        EXPECT_EQ(Builder::getPolicyIdentifierAttributeV21RB().encode(),
                  Builder::getPolicyIdentifierAttributeV21RB_V2().encode());
        EXPECT_EQ(Builder::getPolicyIdentifierAttributeV21RT().encode(),
                  Builder::getPolicyIdentifierAttributeV21RT_V2().encode());
    };
    same();
    const Bytes defaultHost = Builder::getPolicyIdentifierAttributeV11RB().encode();
    // The property is shared by the whole process. It is read when an attribute is built, so
    // builders called after this line use the new host.
    platform::SystemProperties::set(PolicyFactory::POLICY_URI_HOST_PROPERTY, "policies.example");
    same();
    const Bytes otherHost = Builder::getPolicyIdentifierAttributeV11RB().encode();
    // Removed as soon as the last attribute is built, so that later tests get the default host
    // again.
    platform::SystemProperties::remove(PolicyFactory::POLICY_URI_HOST_PROPERTY);
    const std::string text(otherHost.begin(), otherHost.end());
    // An IA5String stores its characters as plain bytes, so the URI can be searched for in the raw
    // encoding.
    EXPECT_NE(text.find("http://policies.example/PA_AD_RB_v1_1.der"), std::string::npos);
    // Shows that the property really changed the output; otherwise the second comparison would
    // only repeat the first.
    EXPECT_NE(defaultHost, otherHost);
    EXPECT_EQ(Builder::getSigPolicyIdRT21(), "2.16.76.1.7.1.2.2.1");
}
