/*
 * Compares DER output with OpenSSL's own encoding, with what the project's reader gets back, and
 * with literal octets. Identifiers are written and read again, times are checked by their content
 * text and then handed to OpenSSL, and the last test covers lengths, tag forms, set order and
 * retagging. Malformed input must end in an exception.
 */
#include "platform/DerWriter.hpp"

#include <gtest/gtest.h>

#include <openssl/asn1.h>
#include <openssl/objects.h>

#include "platform/OpenSsl.hpp"

using namespace platform;
using Bytes = std::vector<std::uint8_t>;

namespace {

// OpenSSL's DER of the same identifier.
Bytes opensslOid(const std::string& dotted) {
    // The 1 makes OpenSSL take dotted numbers only, not registered names.
    const ossl::Asn1ObjectPtr object(OBJ_txt2obj(dotted.c_str(), 1));
    return ossl::encode(object.get(), i2d_ASN1_OBJECT);
}

TEST(DerWriter, ObjectIdentifiersAsOpensslWritesThem) {
    // The first two arcs share one number, 40 * first + second, so 2.999.1 starts with 1079 and
    // needs two octets for it. The last identifier has an arc of 2^64 - 1.
    for (const std::string oid : {"1.2.840.113549.1.7.2", "2.5.4.3", "0.0", "2.999.1", "1.3.6.1.4.1.14975.2.1.0",
                                  "2.16.840.1.101.3.4.2.1", "1.2.18446744073709551615"}) {
        SCOPED_TRACE(oid);
        EXPECT_EQ(der::oid(oid), opensslOid(oid));
        const Bytes encoded = der::oid(oid);
        EXPECT_EQ(der::readSingle(encoded).oid(), oid);
    }
    // 1.40 would encode like 2.0 and 0.40 like 1.0, so a second arc above 39 is refused under 0
    // and 1. The long one has an arc of 2^64.
    for (const std::string bad : {"", "1", "3.1", "1.40", "0.40", "1..2", "1.2.", ".1.2", "1.02", "1.2.x",
                                  "1.2.18446744073709551616", " 1.2"}) {
        SCOPED_TRACE(bad);
        EXPECT_THROW(der::oid(bad), der::DerError);
    }
}

TEST(DerWriter, TimesInTheirDerForms) {
    using namespace std::chrono;
    const DateValue at = sys_days(year(2024) / 3 / 5) + hours(17) + minutes(7) + seconds(9) + milliseconds(120);
    auto text = [](const Bytes& element) {
        const auto c = der::readSingle(element).content();
        return std::string(c.begin(), c.end());
    };
    EXPECT_EQ(text(der::utcTime(at)), "240305170709Z");
    EXPECT_EQ(text(der::generalizedTime(at)), "20240305170709.12Z");  // no trailing zeros
    EXPECT_EQ(text(der::generalizedTime(floor<seconds>(at))), "20240305170709Z");
    // UTCTime has a two-digit year that covers 1950 to 2049, so the choice of type turns on the
    // year.
    EXPECT_EQ(der::time(at)[0], der::tag::UtcTime);
    const DateValue later = sys_days(year(2050) / 1 / 1) + milliseconds(5);
    EXPECT_EQ(der::time(later)[0], der::tag::GeneralizedTime);
    // The 5 ms are dropped here, whereas generalizedTime keeps a fraction.
    EXPECT_EQ(text(der::time(later)), "20500101000000Z");
    EXPECT_THROW(der::utcTime(later), std::invalid_argument);
    // OpenSSL reads what we write.
    for (const auto& element : {der::utcTime(at), der::generalizedTime(at)}) {
        // d2i_ASN1_TIME advances the pointer it is given, so it needs a variable of its own.
        const unsigned char* p = element.data();
        ASN1_TIME* t = d2i_ASN1_TIME(nullptr, &p, static_cast<long>(element.size()));
        EXPECT_NE(t, nullptr);
        EXPECT_EQ(ASN1_TIME_check(t), 1);
        ASN1_TIME_free(t);
    }
}

TEST(DerWriter, LengthsTagsAndSets) {
    const Bytes big(300, 0xAB);
    const Bytes octets = der::octetString(big);
    // 300 is 0x012C: 82 announces two length octets, then come 01 and 2C.
    EXPECT_EQ(Bytes(octets.begin(), octets.begin() + 4), (Bytes{0x04, 0x82, 0x01, 0x2C}));
    EXPECT_EQ(der::readSingle(octets).content().size(), 300u);
    // 31 is the first number to need the high-tag form: BF joins context (80), constructed (20)
    // and the marker 1F, then 1F is the number itself.
    EXPECT_EQ(der::element(der::TagClass::Context, true, 31, Bytes{}), (Bytes{0xBF, 0x1F, 0x00}));
    // SET OF sorts by encoding and keeps duplicates.
    EXPECT_EQ(der::setOf(std::vector<Bytes>{{0x02, 0x01, 0x05}, {0x01, 0x01, 0xFF}, {0x02, 0x01, 0x05}}),
              (Bytes{0x31, 0x09, 0x01, 0x01, 0xFF, 0x02, 0x01, 0x05, 0x02, 0x01, 0x05}));
    // IMPLICIT keeps the content and the constructed bit.
    EXPECT_EQ(der::implicitTag(0, der::setOf(std::vector<Bytes>{der::null()})), (Bytes{0xA0, 0x02, 0x05, 0x00}));
    EXPECT_EQ(der::implicitTag(1, der::integer(5)), (Bytes{0x81, 0x01, 0x05}));
    // The header announces five octets that are not there, so there is no whole element to retag.
    EXPECT_THROW(der::implicitTag(0, Bytes{0x30, 0x05}), der::DerError);
    EXPECT_EQ(der::integer(BigInteger(128)), (Bytes{0x02, 0x02, 0x00, 0x80}));
    EXPECT_EQ(der::integer(BigInteger(-129)), (Bytes{0x02, 0x02, 0xFF, 0x7F}));
    // Unused bits belong to a last octet, and empty content has none.
    EXPECT_THROW(der::bitString(Bytes{}, 1), std::invalid_argument);
}

}  // namespace
