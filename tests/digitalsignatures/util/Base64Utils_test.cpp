/*
 * Pins the output format and the tolerance of the Base64 helpers: lines of 76 characters joined by
 * CR LF, a closing line end in the text form only, and a reader that skips or accepts much that a
 * strict one would refuse. The optional forms pass an absent value through.
 */
#include "digitalsignatures/util/Base64Utils.hpp"

#include <gtest/gtest.h>

#include <string>

using digitalsignatures::util::Base64Utils;
using Bytes = std::vector<std::uint8_t>;

namespace {
Bytes bytesOf(std::string_view s) { return Bytes(s.begin(), s.end()); }
std::string textOf(const Bytes& b) { return std::string(b.begin(), b.end()); }
}  // namespace

TEST(Base64Utils, ByteFormHasNoTrailingLineEndTextFormHasOne) {
    EXPECT_EQ(textOf(Base64Utils::toBase64(bytesOf("abc"))), "YWJj");
    EXPECT_EQ(Base64Utils::toBase64("abc"), "YWJj\r\n");
    EXPECT_EQ(Base64Utils::toBase64(""), "");
    EXPECT_EQ(Base64Utils::toBase64(Bytes{}), Bytes{});
    EXPECT_EQ(Base64Utils::toBase64(std::optional<Bytes>()), std::nullopt);
}

TEST(Base64Utils, LinesOf76JoinedByCrLf) {
    // 57 bytes are 19 groups of three, so 19 * 4 = 76 characters fill one line exactly. The 58th
    // byte adds a line end and a padded group: 76 + 2 + 4 = 82.
    const std::string at57 = textOf(Base64Utils::toBase64(Bytes(57, 'x')));
    EXPECT_EQ(at57.size(), 76u);
    EXPECT_EQ(at57.find('\n'), std::string::npos);

    const std::string at58 = textOf(Base64Utils::toBase64(Bytes(58, 'x')));
    ASSERT_EQ(at58.size(), 82u);
    EXPECT_EQ(at58.substr(76, 2), "\r\n");
    EXPECT_EQ(at58.substr(78), "eA==");

    const std::string text58 = Base64Utils::toBase64(std::string(58, 'x'));
    EXPECT_EQ(text58, at58 + "\r\n");

    // Several lines read back whole.
    Bytes big(1000);
    for (std::size_t i = 0; i < big.size(); ++i) big[i] = static_cast<std::uint8_t>(i * 7);
    const Bytes encoded = Base64Utils::toBase64(big);
    const std::string encodedText = textOf(encoded);
    // Each step covers 76 characters and the two of the line end.
    for (std::size_t pos = 76; pos < encodedText.size(); pos += 78) EXPECT_EQ(encodedText.substr(pos, 2), "\r\n");
    EXPECT_EQ(Base64Utils::fromBase64(encoded), big);
}

TEST(Base64Utils, ReadsLeniently) {
    // Reading stops at the padding sign, so what follows it is ignored.
    for (const char* in : {"YWJj", "YWJj\r\n", "YW Jj", "YWJj=", "YWJj=garbage"}) {
        EXPECT_EQ(Base64Utils::fromBase64(in), "abc") << '"' << in << '"';
        EXPECT_EQ(Base64Utils::fromBase64(bytesOf(in)), bytesOf("abc")) << '"' << in << '"';
    }
    // The URL-safe alphabet is accepted too: '-', '_' and '8' are 62, 63 and 60, giving FB FF.
    EXPECT_EQ(Base64Utils::fromBase64(bytesOf("-_8")), (Bytes{0xFB, 0xFF}));
    EXPECT_EQ(Base64Utils::fromBase64(Bytes{}), Bytes{});
    EXPECT_EQ(Base64Utils::fromBase64(std::optional<Bytes>()), std::nullopt);
}
