/*
 * A key pair type is looked up from its algorithm text in any letter case; unknown, empty or
 * absent text gives nullopt instead of an exception.
 */
#include "digitalsignatures/crypt/KeyPairType.hpp"

#include <gtest/gtest.h>

using digitalsignatures::crypt::getKeyPairType;
using digitalsignatures::crypt::KeyPairType;

TEST(KeyPairType, LookupByAlgorithmIgnoresCase) {
    EXPECT_EQ(getKeyPairType("ec"), KeyPairType::EC);
    EXPECT_EQ(getKeyPairType("diffiehellman"), KeyPairType::DIFFIE_HELLMAN);
    EXPECT_EQ(getKeyPairType("RSA"), KeyPairType::RSA);
    EXPECT_EQ(getKeyPairType("ECDSA"), std::nullopt);
    EXPECT_EQ(getKeyPairType(""), std::nullopt);
    EXPECT_EQ(getKeyPairType(std::nullopt), std::nullopt);
    EXPECT_EQ(getAlgorithm(KeyPairType::DIFFIE_HELLMAN), "DiffieHellman");
    // valueOf takes the enumerator's own spelling, underscore included, not the algorithm text
    // "DiffieHellman".
    EXPECT_EQ(platform::enums::valueOf<KeyPairType>("DIFFIE_HELLMAN"), KeyPairType::DIFFIE_HELLMAN);
}
