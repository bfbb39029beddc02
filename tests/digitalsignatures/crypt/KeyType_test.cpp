/*
 * A key type is looked up from its algorithm text, with letter case ignored but nothing trimmed or
 * treated as a synonym.
 */
#include "digitalsignatures/crypt/KeyType.hpp"

#include <gtest/gtest.h>

using digitalsignatures::crypt::getKeyType;
using digitalsignatures::crypt::KeyType;

TEST(KeyType, LookupByAlgorithmIgnoresCase) {
    EXPECT_EQ(getKeyType("desede"), KeyType::DESEDE);
    EXPECT_EQ(getKeyType("BLOWFISH"), KeyType::BLOWFISH);
    EXPECT_EQ(getKeyType("ARCFOUR"), KeyType::ARCFOUR);
    EXPECT_EQ(getKeyType("RC4"), std::nullopt);
    EXPECT_EQ(getKeyType(" AES"), std::nullopt);
    EXPECT_EQ(getKeyType(std::nullopt), std::nullopt);
    EXPECT_EQ(getAlgorithm(KeyType::DESEDE), "DESede");
    // Ordinals follow declaration order, so an enumerator inserted before AES breaks this.
    EXPECT_EQ(platform::enums::ordinal(KeyType::AES), 3u);
}
