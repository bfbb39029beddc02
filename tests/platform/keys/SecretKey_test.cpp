/*
 * Checks the value semantics of a secret key: it owns its bytes, compares by algorithm name and
 * content, and gives its bytes up when moved.
 */
#include "platform/keys/SecretKey.hpp"

#include <gtest/gtest.h>

using platform::SecretKey;

TEST(SecretKey, KeepsACopyOfTheBytesAndTheNameAsGiven) {
    std::vector<std::uint8_t> raw(16, 0x42);
    const SecretKey key("DESede", raw);
    // Changing the source afterwards shows that the key shares no storage with it.
    raw[0] = 0;
    EXPECT_EQ(key.algorithm(), "DESede");
    EXPECT_EQ(key.getEncoded(), std::vector<std::uint8_t>(16, 0x42));
}

TEST(SecretKey, EqualByNameIgnoringCaseAndByBytes) {
    const std::vector<std::uint8_t> a(16, 1), b(16, 2);
    EXPECT_EQ(SecretKey("AES", a), SecretKey("aes", a));
    EXPECT_FALSE(SecretKey("AES", a) == SecretKey("AES", b));
    EXPECT_FALSE(SecretKey("AES", a) == SecretKey("Blowfish", a));
    // Fifteen equal bytes against sixteen: a shared prefix is not enough, the lengths must match
    // too.
    EXPECT_FALSE(SecretKey("AES", a) == SecretKey("AES", std::vector<std::uint8_t>(15, 1)));
}

TEST(SecretKey, AMovedFromKeyHoldsNothing) {
    SecretKey from("AES", std::vector<std::uint8_t>(16, 7));
    const SecretKey to(std::move(from));
    EXPECT_EQ(to.bytes().size(), 16u);
    EXPECT_TRUE(from.bytes().empty());  // NOLINT(bugprone-use-after-move)
}
