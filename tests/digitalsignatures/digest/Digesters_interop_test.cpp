// Digesters and password encoders: the published test vectors, and the
// texts openssl derives from the same bytes (`openssl dgst -binary | base64`),
// since stored hashes are compared with exactly these texts.
#include <gtest/gtest.h>

#include <memory>

#include "digitalsignatures/digest/AsStringDigester.hpp"
#include "digitalsignatures/digest/Base64Digester.hpp"
#include "digitalsignatures/digest/BasicDigester.hpp"
#include "digitalsignatures/digest/HexDigester.hpp"
#include "digitalsignatures/util/AssertionFailedException.hpp"
#include "digitalsignatures/util/MD5PasswordEncoder.hpp"
#include "digitalsignatures/util/SHA1PasswordEncoder.hpp"
#include "support/ParamNames.hpp"
#include "support/TestEnv.hpp"

using namespace digitalsignatures::digest;
using digitalsignatures::util::AssertionFailedException;

namespace {

using Bytes = std::vector<std::uint8_t>;

Bytes bytes(std::string_view s) { return {s.begin(), s.end()}; }
std::string text(const Bytes& b) { return {b.begin(), b.end()}; }

// Builds the digester chain afresh for each call: BasicDigester computes the raw digest and
// HexDigester turns it into text, still held as bytes.
std::string hexOf(DigestType type, std::string_view data) {
    return text(HexDigester(std::make_shared<BasicDigester>(type)).digest(bytes(data)));
}

// One known answer: the digest type, the input text and the lower-case hex expected for it; name
// only labels the case.
struct Vector {
    std::string name;
    DigestType type;
    std::string data;
    std::string hex;
};

// GoogleTest finds this by argument-dependent lookup and prints the case name on failure; without
// it the parameter would be shown as a raw byte dump.
void PrintTo(const Vector& v, std::ostream* os) { *os << v.name; }

class PublishedVectors : public ::testing::TestWithParam<Vector> {};

// FIPS 180-2 appendix examples and the RFC 1321 test suite.
INSTANTIATE_TEST_SUITE_P(
    Digests, PublishedVectors,
    ::testing::Values(
        Vector{"sha1_abc", DigestType::SHA_1, "abc", "a9993e364706816aba3e25717850c26c9cd0d89d"},
        Vector{"sha256_abc", DigestType::SHA_256, "abc",
               "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"},
        Vector{"sha256_two_blocks", DigestType::SHA_256, "abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq",
               "248d6a61d20638b8e5c026930c3e6039a33ce45964ff2167f6ecedd419db06c1"},
        Vector{"sha512_abc", DigestType::SHA_512, "abc",
               "ddaf35a193617abacc417349ae20413112e6fa4e89a97ea20a9eeee64b55d39a"
               "2192992a274fc1a836ba3c23a3feebbd454d4423643ce80e2a9ac94fa54ca49f"},
        Vector{"md5_a", DigestType::MD5, "a", "0cc175b9c0f1b6a831c399e269772661"},
        Vector{"md5_abc", DigestType::MD5, "abc", "900150983cd24fb0d6963f7d28e17f72"},
        Vector{"md5_message_digest", DigestType::MD5, "message digest", "f96b697d7cb7938d525a2f31aaf161d0"},
        Vector{"md5_digits", DigestType::MD5,
               "12345678901234567890123456789012345678901234567890123456789012345678901234567890",
               "57edf4a22be3c955ac49da2e2107b67a"}),
    testenv::caseName);

}  // namespace

// The comparison is case-sensitive, so upper-case hex digits would fail even when the digest
// itself is right.
TEST_P(PublishedVectors, LowerCaseHexOfTheDigest) {
    EXPECT_EQ(hexOf(GetParam().type, GetParam().data), GetParam().hex);
}

// Empty input is refused with an exception, although a digest of zero bytes is well defined;
// callers must not expect the hash of the empty string.
TEST(BasicDigester, EmptyDataFailsTheArgumentCheck) {
    BasicDigester sha256(DigestType::SHA_256);
    try {
        sha256.digest(Bytes{});
        // Reached only if digest returns normally; without it a missing exception would let the
        // test pass unnoticed.
        FAIL() << "empty data was digested";
    } catch (const AssertionFailedException& e) {
        EXPECT_STREQ(e.what(), "Objeto sem Conteudo");
    }
}

TEST(DelegateDigester, ANullDigesterFailsAsAbsent) {
    try {
        // The constructor itself must throw: no digest call follows, so a check postponed until
        // first use would run into FAIL.
        HexDigester hex(nullptr);
        FAIL();
    } catch (const AssertionFailedException& e) {
        EXPECT_STREQ(e.what(), "error.notNull");
    }
}

// Every digest and encoder text equals openssl's over the same bytes,
// non-ASCII text included (read as its UTF-8 bytes).
TEST(Digesters, TextsEqualOpensslOverTheSameBytes) {
    testenv::TempDir tmp;
    const std::string password = "s3nh@ de acesso ção";
    testenv::writeFile(tmp / "in", password);
    // Hashes the file written above with the openssl command line, and tail pipes the raw digest
    // into a text encoder. Trailing newlines are stripped because base64 ends its output with one,
    // while the encoders' texts are compared without it.
    const auto openssl = [&](const std::string& md, const std::string& tail) {
        auto r = testenv::run("openssl dgst -" + md + " -binary " + (tmp / "in").string() + tail);
        EXPECT_EQ(r.status, 0) << r.output;
        while (!r.output.empty() && r.output.back() == '\n') r.output.pop_back();
        return r.output;
    };
    // Pairs each digest type with the name openssl uses for it on the command line.
    const std::pair<DigestType, std::string> rows[] = {
        {DigestType::MD5, "md5"}, {DigestType::SHA_1, "sha1"}, {DigestType::SHA_256, "sha256"},
        {DigestType::SHA_512, "sha512"}};
    for (const auto& [type, md] : rows) {
        const auto basic = std::make_shared<BasicDigester>(type);
        // od prints the bytes as spaced hex pairs over several lines; tr removes the spaces and
        // newlines, leaving one continuous string to compare.
        EXPECT_EQ(text(HexDigester(basic).digest(bytes(password))), openssl(md, " | od -An -tx1 | tr -d ' \\n'"))
            << md;
        // SHA-512's 64 bytes pass 57, so its Base64 is broken after 76 characters with CR LF.
        std::string base64 = openssl(md, " | base64 -w 0");
        // 64 bytes give 22 groups of four, 88 characters, so the break leaves lines of 76 and 12.
        // SHA-256's 32 bytes give only 44 characters and stay on one line, as do the shorter
        // digests.
        if (base64.size() > 76) base64.insert(76, "\r\n");
        // digestAsString takes the text directly, so this also covers the conversion of non-ASCII
        // characters to bytes before hashing.
        EXPECT_EQ(AsStringDigester(std::make_shared<Base64Digester>(basic)).digestAsString(password), base64) << md;
    }
    // The encoders need no line-break handling: 16 and 20 digest bytes encode to 24 and 28
    // characters, well below 76.
    EXPECT_EQ(digitalsignatures::util::MD5PasswordEncoder().encode(password), openssl("md5", " | base64"));
    EXPECT_EQ(digitalsignatures::util::SHA1PasswordEncoder().encode(password), openssl("sha1", " | base64"));
}

TEST(PasswordEncoders, FixedLengthsAndBlankPasswords) {
    const digitalsignatures::util::MD5PasswordEncoder md5;
    const digitalsignatures::util::SHA1PasswordEncoder sha1;
    // The 300-character password shows that the encoded length depends on the digest, not on the
    // input.
    for (const std::string& p : {std::string("a"), std::string("senha"), std::string(300, 'x')}) {
        const auto m = md5.encode(p);
        // 16 bytes are five groups of three plus one byte: 6 * 4 = 24 characters, the last group
        // padded with "==".
        EXPECT_EQ(m.size(), 24u);
        EXPECT_TRUE(m.ends_with("=="));
        const auto s = sha1.encode(p);
        // 20 bytes are six groups of three plus two bytes: 7 * 4 = 28 characters, with a single
        // "=" as padding.
        EXPECT_EQ(s.size(), 28u);
        EXPECT_TRUE(s.ends_with("="));
        EXPECT_EQ(md5.encode(p), m);  // no salt: equal passwords, equal texts
    }
    // Whitespace alone counts as blank, so tabs and newlines are refused just like the empty
    // string, with the message used for empty data.
    for (const char* blank : {"", "   ", "\t\n"}) {
        try {
            md5.encode(blank);
            FAIL() << "blank password encoded";
        } catch (const AssertionFailedException& e) {
            EXPECT_STREQ(e.what(), "Objeto sem Conteudo");
        }
    }
}
