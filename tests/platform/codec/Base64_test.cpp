/*
 * Checks the three Base64 layouts against OpenSSL's encoder and against worked values, then the
 * lenient decoder against a table of odd input. The reference function gives the standard layout,
 * from which the tests derive the broken and the URL-safe forms, so neither expected value depends
 * on the code under test.
 */
#include "platform/codec/Base64.hpp"

#include <gtest/gtest.h>
#include <openssl/evp.h>

#include <random>
#include <string>

namespace b64 = platform::base64;
using Bytes = std::vector<std::uint8_t>;

namespace {

Bytes bytesOf(std::string_view s) { return Bytes(s.begin(), s.end()); }

Bytes randomBytes(std::size_t n, std::uint32_t seed) {
    // The generator's output is fixed by the C++ standard, so a failing length can be reproduced
    // anywhere from its seed.
    std::mt19937 gen(seed);
    Bytes out(n);
    for (auto& b : out) b = static_cast<std::uint8_t>(gen());
    return out;
}

// OpenSSL's unbroken, padded encoding is the reference for the standard layout.
std::string reference(const Bytes& in) {
    // Four characters for each started group of three, plus one for the zero byte that
    // EVP_EncodeBlock writes. For 58 bytes that is 4 * 20 + 1 = 81; the resize then drops the zero
    // byte.
    std::string out(4 * ((in.size() + 2) / 3) + 1, '\0');
    int n = EVP_EncodeBlock(reinterpret_cast<unsigned char*>(out.data()), in.data(), static_cast<int>(in.size()));
    out.resize(static_cast<std::size_t>(n));
    return out;
}

std::string breakLines(const std::string& s) {
    std::string out;
    for (std::size_t i = 0; i < s.size(); i += 76) {
        // The break goes before each line but the first, so text of exactly 76 characters gets
        // none.
        if (i) out += "\r\n";
        out += s.substr(i, 76);
    }
    return out;
}

}  // namespace

TEST(Base64, LayoutsAgreeWithOpenSslAndReadBack) {
    // Covers each remainder of division by three, and line breaks after 57, 114, 171 and 228
    // bytes.
    for (std::size_t n = 0; n <= 240; ++n) {
        const Bytes in = randomBytes(n, static_cast<std::uint32_t>(n));
        const std::string standard = reference(in);
        std::string url = standard;
        while (!url.empty() && url.back() == '=') url.pop_back();
        for (char& c : url) c = c == '+' ? '-' : c == '/' ? '_' : c;

        EXPECT_EQ(b64::encode(in, b64::Layout::Standard), standard) << n;
        EXPECT_EQ(b64::encode(in, b64::Layout::Mime), breakLines(standard)) << n;
        EXPECT_EQ(b64::encode(in, b64::Layout::UrlSafe), url) << n;
        for (auto layout : {b64::Layout::Standard, b64::Layout::Mime, b64::Layout::UrlSafe}) {
            EXPECT_EQ(b64::encodedLength(n, layout), b64::encode(in, layout).size()) << n;
            EXPECT_EQ(b64::decode(b64::encode(in, layout)), in) << n;
        }
    }
}

TEST(Base64, MimeBreaksAfter76CharactersWithNoTrailingLineEnd) {
    const std::string one = b64::encode(Bytes(57, 0xAB), b64::Layout::Mime);
    EXPECT_EQ(one.size(), 76u);
    EXPECT_EQ(one.find('\r'), std::string::npos);

    const std::string two = b64::encode(Bytes(58, 0xAB), b64::Layout::Mime);
    ASSERT_EQ(two.size(), 76u + 2 + 4);
    EXPECT_EQ(two.substr(76, 2), "\r\n");
    // The 58th byte stands alone: AB is 101010 11, padded to 110000, which gives q and w and two
    // padding signs.
    EXPECT_EQ(two.substr(78), "qw==");

    const std::string full = b64::encode(Bytes(114, 0), b64::Layout::Mime);
    EXPECT_EQ(full.size(), 76u + 2 + 76);
    EXPECT_NE(full.back(), '\n');
}

TEST(Base64, UrlSafeUsesDashAndUnderscoreWithoutPadding) {
    // FB FF splits into 62, 63 and 60. Only the first two differ between the alphabets; 60 is 8 in
    // both.
    EXPECT_EQ(b64::encode(Bytes{0xFB, 0xFF}, b64::Layout::UrlSafe), "-_8");
    EXPECT_EQ(b64::encode(Bytes{0xFB, 0xFF}, b64::Layout::Standard), "+/8=");
}

TEST(Base64, LenientReading) {
    struct Case {
        const char* text;
        const char* expected;
    };
    // A lone fifth character, as in YWJjZ, holds six bits, too few for a byte, so it is dropped
    // without an error.
    const Case cases[] = {
        {"YWJj", "abc"},
        {"YWJj\r\n", "abc"},
        {"YW Jj", "abc"},
        {"YWJj=", "abc"},
        {"*Y%W&J\tj~", "abc"},  // everything outside the alphabets is skipped
        {"YWI", "ab"},           // padding is optional
        {"YWI=", "ab"},
        {"YQ", "a"},
        {"YQ==YWJj", "a"},  // the first "=" ends the data
        {"=YWJj", ""},
        {"YWJjZ", "abc"},  // a lone last character carries no byte
        {"", ""},
        {"\r\n", ""},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(b64::decode(std::string_view(c.text)), bytesOf(c.expected)) << '"' << c.text << '"';
    }
    // Both alphabets at once.
    EXPECT_EQ(b64::decode(std::string_view("-_+/")), b64::decode(std::string_view("+/+/")));
    EXPECT_EQ(b64::decode(std::string_view("-_8")), (Bytes{0xFB, 0xFF}));
    // The byte form reads the same way, high bytes included.
    const Bytes withHighBytes{0xC3, 'Y', 0xFF, 'W', 'J', 0x80, 'j'};
    EXPECT_EQ(b64::decode(std::span<const std::uint8_t>(withHighBytes)), bytesOf("abc"));
}
