/*
 * Checks that repeated calls for the same crypter or encoder compare equal, that the digesters
 * give the known MD5 and SHA-1 values for "abc", that the digest encoders agree with them, and
 * that encrypting then decrypting restores the input.
 */
#include "digitalsignatures/SecurityHolder.hpp"

#include <gtest/gtest.h>

#include "platform/UnsupportedOperationError.hpp"

using digitalsignatures::SecurityHolder;

namespace {
std::vector<std::uint8_t> bytes(std::string_view s) { return {s.begin(), s.end()}; }
std::string text(const std::vector<std::uint8_t>& b) { return {b.begin(), b.end()}; }
}  // namespace

TEST(SecurityHolder, MembersAreMadeOnceAndWorkTogether) {
    EXPECT_EQ(SecurityHolder::getSyncCrypter(), SecurityHolder::getSyncCrypter());
    EXPECT_EQ(SecurityHolder::getAsyncEncoder(), SecurityHolder::getAsyncEncoder());

    const auto data = bytes("abc");
    // The digest arrives as hexadecimal text held in bytes, 32 of them for MD5 instead of 16 raw
    // ones, so it is turned into a string before comparing.
    EXPECT_EQ(text(SecurityHolder::getMd5Digester()->digest(data)), "900150983cd24fb0d6963f7d28e17f72");
    EXPECT_EQ(text(SecurityHolder::getSha1Digester()->digest(data)), "a9993e364706816aba3e25717850c26c9cd0d89d");
    EXPECT_EQ(SecurityHolder::getMd5Encoder()->encode(data), SecurityHolder::getMd5Digester()->digest(data));
    EXPECT_EQ(SecurityHolder::getSha1Encoder()->encode(data), SecurityHolder::getSha1Digester()->digest(data));
    // A digest cannot be reversed, so decoding has to throw.
    EXPECT_THROW(SecurityHolder::getMd5Encoder()->decode(data), platform::UnsupportedOperationError);

    // The crypters' keys live in this process: what they encrypt comes back.
    const auto secret = bytes("texto secreto");
    EXPECT_EQ(SecurityHolder::getSyncEncoder()->decode(SecurityHolder::getSyncEncoder()->encode(secret)), secret);
    EXPECT_EQ(SecurityHolder::getAsyncCrypter()->decrypt(SecurityHolder::getAsyncCrypter()->encrypt(secret)), secret);
}
