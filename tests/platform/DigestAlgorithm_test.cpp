/*
 * Pins the exact bytes that digestInfo puts in front of a hash, then checks digest itself against
 * the known SHA-256 value of "abc". Both compare hex text, so a failure shows readable bytes.
 */
#include "platform/DigestAlgorithm.hpp"

#include <gtest/gtest.h>

#include "platform/codec/Hex.hpp"

namespace {

using platform::DigestAlgorithm;

TEST(DigestInfoTest, WrapsTheHashWithTheDigestIdentifier) {
    const std::vector<std::uint8_t> h32(32, 0xab), h64(64, 0xcd);
    struct Case {
        DigestAlgorithm digest;
        // Some rows bind this reference to a temporary vector. Brace initialisation of the array
        // extends such a temporary's life to that of cases.
        const std::vector<std::uint8_t>& hash;
        const char* prefix;
    };
    const Case cases[] = {
        {DigestAlgorithm::SHA256, h32, "3031300d060960864801650304020105000420"},
        {DigestAlgorithm::SHA512, h64, "3051300d060960864801650304020305000440"},
        {DigestAlgorithm::SHA1, std::vector<std::uint8_t>(20, 1), "3021300906052b0e03021a05000414"},
        {DigestAlgorithm::MD5, std::vector<std::uint8_t>(16, 1), "3020300c06082a864886f70d020505000410"},
        // The identifier follows the algorithm, whatever the hash's length.
        {DigestAlgorithm::SHA256, h64, "3051300d060960864801650304020105000440"},
    };
    // The second prefix byte counts what follows it: 17 more prefix bytes plus the hash, so 0x31
    // is 17 + 32 and 0x51 is 17 + 64.
    for (const auto& c : cases) {
        const auto info = platform::digestInfo(c.digest, c.hash);
        EXPECT_EQ(platform::hex::encode(info), c.prefix + platform::hex::encode(c.hash)) << c.prefix;
    }
}

TEST(DigestTest, KnownAnswer) {
    const std::vector<std::uint8_t> data{'a', 'b', 'c'};
    EXPECT_EQ(platform::hex::encode(platform::digest(DigestAlgorithm::SHA256, data)),
              "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
}

}  // namespace
