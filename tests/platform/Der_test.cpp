#include "platform/Der.hpp"

#include <gtest/gtest.h>

using platform::der::DerError;
using platform::der::readFirst;
using Bytes = std::vector<std::uint8_t>;

TEST(Der, ReadsNestedElementsAndIgnoresTrailingBytes) {
    // SEQUENCE { OID 2.16.76.1.3.1, [0] { UTF8String "ok" } } then junk
    const Bytes bytes = {0x30, 0x0d, 0x06, 0x05, 0x60, 0x4c, 0x01, 0x03, 0x01, 0xa0, 0x04, 0x0c, 0x02, 'o', 'k', 0xff};
    const auto o = readFirst(bytes);
    ASSERT_TRUE(o);
    ASSERT_TRUE(o->isSequence());
    ASSERT_EQ(o->children().size(), 2u);
    EXPECT_EQ(o->children()[0].oid(), "2.16.76.1.3.1");
    EXPECT_TRUE(o->children()[1].isContext(0));
    EXPECT_EQ(o->children()[1].children()[0].stringValue(), "ok");
    EXPECT_EQ(o->encoded(), Bytes(bytes.begin(), bytes.end() - 1));
    EXPECT_FALSE(readFirst({}));
}

TEST(Der, StringTypesBecomeUtf8) {
    struct Case {
        Bytes der;
        const char* text;
    };
    const Case cases[] = {
        {{0x1e, 0x06, 0x00, 'S', 0x00, 0xe3, 0x00, 'o'}, "S\xc3\xa3o"},          // BMPString
        {{0x14, 0x03, 'S', 0xe3, 'o'}, "S\xc3\xa3o"},                            // T61String as Latin-1
        {{0x0c, 0x03, 'S', 0xe3, 'o'}, "S\xef\xbf\xbdo"},                        // bad UTF-8 replaced
        {{0x1c, 0x04, 0x00, 0x01, 0xf6, 0x00}, "\xf0\x9f\x98\x80"},              // UniversalString
        {{0x13, 0x02, 'A', 'B'}, "AB"},                                          // PrintableString
    };
    for (const auto& c : cases) EXPECT_EQ(readFirst(c.der)->stringValue(), c.text) << c.text;
    EXPECT_THROW(readFirst(Bytes{0x04, 0x01, 'x'})->stringValue(), DerError);
}

TEST(Der, MalformedInputFails) {
    const Bytes cases[] = {
        {0x30},                          // no length
        {0x30, 0x05, 0x02, 0x01},        // truncated content
        {0x30, 0x80, 0x00, 0x00},        // indefinite length
        {0x30, 0x03, 0x02, 0x05, 0x01},  // child overruns its parent
        {0x1f},                          // high tag number cut off
        {0x30, 0x89, 1, 2, 3, 4, 5, 6, 7, 8, 9},  // length beyond any buffer
    };
    for (const auto& c : cases) EXPECT_THROW(readFirst(c), DerError);
    // Well-formed but nested far deeper than any certificate field.
    Bytes deep;
    for (int i = 0; i < 100; ++i) {
        Bytes header = {0x30};
        if (deep.size() < 0x80) header.push_back(static_cast<std::uint8_t>(deep.size()));
        else header.insert(header.end(), {0x81, static_cast<std::uint8_t>(deep.size())});
        deep.insert(deep.begin(), header.begin(), header.end());
    }
    EXPECT_THROW(readFirst(deep), DerError);
    deep.erase(deep.begin(), deep.begin() + 150);  // some 40 levels left: fine
    EXPECT_NO_THROW(readFirst(deep));
    EXPECT_THROW(readFirst(Bytes{0x06, 0x01, 0x81})->oid(), DerError);
}
