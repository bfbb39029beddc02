/*
 * Exercises a set of PKCS#9 attributes that is built from decoded attributes or from encoded bytes
 * and then takes further attributes that are already in DER. The cases compare whole encodings, so
 * the order of the elements, the outer tag and what a refused insertion leaves behind all show
 * byte for byte. The outer tag is 0x31 for a plain SET and 0xA0 where a signer carries the set
 * under [0].
 */
#include "digitalsignatures/applet/PKCS9AttributesCustom.hpp"

#include <gtest/gtest.h>

#include <sstream>
#include <stdexcept>

#include "platform/Der.hpp"
#include "platform/DerWriter.hpp"
#include "support/TestEnv.hpp"

namespace der = platform::der;
using digitalsignatures::applet::PKCS9AttributesCustom;
using Bytes = std::vector<std::uint8_t>;

namespace {

const std::string kContentType = "1.2.840.113549.1.9.3", kMessageDigest = "1.2.840.113549.1.9.4",
                  kSigningTime = "1.2.840.113549.1.9.5";

// Builds an attribute with a single value: a SEQUENCE of the type OID and a SET OF that holds the
// value.
Bytes attribute(const std::string& oid, const Bytes& value) {
    return der::sequence(std::vector<Bytes>{der::oid(oid), der::setOf(std::vector<Bytes>{value})});
}

// messageDigest is listed before contentType, so an encoding that starts with contentType shows
// that the set sorts its elements and does not keep the order given.
PKCS9AttributesCustom baseSet() {
    return PKCS9AttributesCustom(std::vector<platform::Pkcs9Attribute>{
        {kMessageDigest, {der::octetString(Bytes(32, 0xab))}, {}},
        {kContentType, {der::oid("1.2.840.113549.1.7.1")}, {}},
    });
}

TEST(PKCS9AttributesCustom, WithoutExtraValuesEncodesAsTheBaseSet) {
    const PKCS9AttributesCustom set = baseSet();
    const Bytes base = set.getDerEncoding();
    ASSERT_EQ(base[0], 0x31);
    // DER order: the shorter contentType attribute first.
    EXPECT_EQ(der::Reader(base).next().elements()[0].elements()[0].oid(), kContentType);
    // Only the tag octet may differ. The length and the contents have to stay as they are in the
    // SET form.
    Bytes tagged;
    set.encode(0xA0, tagged);
    Bytes expected = base;
    expected[0] = 0xA0;
    EXPECT_EQ(tagged, expected);
}

TEST(PKCS9AttributesCustom, AddedAttributeJoinsTheSetInDerOrder) {
    PKCS9AttributesCustom set = baseSet();
    // 1700000000000 ms is 14 November 2023, 22:13:20 UTC.
    const Bytes time = attribute(kSigningTime, der::utcTime(platform::DateValue{std::chrono::milliseconds{1700000000000}}));
    set.addDerValue(time);
    const Bytes withTime = set.getDerEncoding();
    // DER sorts a SET OF by the encoded octets, and here the length octet decides: 0x18 for
    // contentType, 0x1C for signingTime, 0x2F for messageDigest. The new attribute therefore
    // belongs between the two old ones.
    EXPECT_EQ(withTime, der::setOf(std::vector<Bytes>{attribute(kContentType, der::oid("1.2.840.113549.1.7.1")),
                                    attribute(kMessageDigest, der::octetString(Bytes(32, 0xab))), time}));
    Bytes tagged;
    set.encode(0xA0, tagged);
    // openssl reads the attributes straight under [0], as a signer carries them.
    testenv::TempDir dir;
    testenv::writeFile(dir / "attrs.der", std::string(tagged.begin(), tagged.end()));
    const auto parsed = testenv::run("openssl asn1parse -inform DER -in '" + (dir / "attrs.der").string() + "'");
    ASSERT_EQ(parsed.status, 0) << parsed.output;
    std::istringstream lines(parsed.output);
    std::vector<std::string> top;  // the elements directly under [0]
    for (std::string line; std::getline(lines, line);) {
        if (line.find("d=0 ") != std::string::npos) {
            EXPECT_NE(line.find("cons: cont [ 0 ]"), std::string::npos) << line;
        }
        // The blank after the number keeps depths such as d=10 out.
        if (line.find("d=1 ") != std::string::npos) top.push_back(line);
    }
    // Three SEQUENCEs directly at depth 1 show that [0] replaces the SET tag. Had it been wrapped
    // round the SET, this depth would hold one SET line.
    ASSERT_EQ(top.size(), 3u) << parsed.output;
    for (const auto& line : top) EXPECT_NE(line.find("cons: SEQUENCE"), std::string::npos) << parsed.output;
    EXPECT_NE(parsed.output.find(":signingTime"), std::string::npos) << parsed.output;

    // Where it was inserted does not change the set.
    PKCS9AttributesCustom front = baseSet();
    front.addDerValue(attribute("1.2.840.113549.1.9.52", der::null()));
    front.addDerValue(0, time);
    PKCS9AttributesCustom back = baseSet();
    back.addDerValue(time);
    back.addDerValue(attribute("1.2.840.113549.1.9.52", der::null()));
    EXPECT_EQ(front.getDerEncoding(), back.getDerEncoding());
}

TEST(PKCS9AttributesCustom, OnlyAttributesAreAdded) {
    PKCS9AttributesCustom set = baseSet();
    const Bytes before = set.getDerEncoding();
    set.addDerValue(Bytes{});  // absent: nothing
    EXPECT_EQ(set.getDerEncoding(), before);
    // In turn: no SEQUENCE at all, a SEQUENCE without values, one whose values are an OCTET STRING
    // instead of a SET, and a header that promises five content octets but has none.
    for (const Bytes& bad : {der::integer(std::int64_t{5}), der::sequence({der::oid(kSigningTime)}),
                             der::sequence({der::oid(kSigningTime), der::octetString(Bytes{1})}), Bytes{0x30, 0x05}}) {
        EXPECT_THROW(set.addDerValue(bad), der::DerError);
        EXPECT_EQ(set.getDerEncoding(), before);
    }
    // The attribute is well formed, so the failure comes from position 3 in a set of two.
    EXPECT_THROW(set.addDerValue(3, attribute(kSigningTime, der::null())), std::out_of_range);
}

TEST(PKCS9AttributesCustom, ReadsSetsUnderAnyTagAndChecksTypes) {
    const Bytes base = baseSet().getDerEncoding();
    Bytes implicit = base;
    implicit[0] = 0xA0;  // as a signer carries them
    const PKCS9AttributesCustom read(implicit);
    // The tag that was read is not kept: the set encodes again with 0x31.
    EXPECT_EQ(read.getDerEncoding(), base);
    ASSERT_NE(read.getAttribute(kMessageDigest), nullptr);
    EXPECT_EQ(read.getAttribute(kMessageDigest)->values.front(), der::octetString(Bytes(32, 0xab)));

    const Bytes foreign = der::setOf(std::vector<Bytes>{attribute("1.2.3.4", der::null()), attribute(kContentType, der::null())});
    EXPECT_THROW(PKCS9AttributesCustom{foreign}, der::DerError);
    const PKCS9AttributesCustom lenient(foreign, true);
    EXPECT_EQ(lenient.getAttributes().size(), 1u);
    EXPECT_EQ(lenient.getDerEncoding(), foreign);  // what was left out still stands in the encoding
    // A list of OIDs restricts the types that may occur. The set also holds contentType, so a list
    // with messageDigest alone refuses it.
    EXPECT_THROW(PKCS9AttributesCustom(std::vector<std::string>{kMessageDigest}, base), der::DerError);
    EXPECT_NO_THROW(PKCS9AttributesCustom(std::vector<std::string>{kMessageDigest, kContentType}, base));

    // The two values differ, so these are not equal elements. The repeated type alone is what is
    // refused.
    const Bytes twice = der::setOf(std::vector<Bytes>{attribute(kContentType, der::null()), attribute(kContentType, der::boolean(true))});
    EXPECT_THROW(PKCS9AttributesCustom{twice}, der::DerError);
}

}  // namespace
