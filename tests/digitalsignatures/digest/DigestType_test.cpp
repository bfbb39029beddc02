/*
 * Two lookups lead to a digest type and must not be mixed up: one takes the algorithm text in any
 * case and answers nullopt when it fails, the other takes the exact enumerator name and throws.
 */
#include "digitalsignatures/digest/DigestType.hpp"

#include <gtest/gtest.h>

using digitalsignatures::digest::DigestType;
using digitalsignatures::digest::getDigestAlgorithmEnum;

TEST(DigestType, LookupByAlgorithmIgnoresCase) {
    EXPECT_EQ(getDigestAlgorithmEnum("md5"), DigestType::MD5);
    EXPECT_EQ(getDigestAlgorithmEnum("sha-256"), DigestType::SHA_256);
    EXPECT_EQ(getDigestAlgorithmEnum("SHA-512"), DigestType::SHA_512);
    EXPECT_EQ(getDigestAlgorithmEnum("SHA-384"), std::nullopt);
    // The hyphen is part of the text; only letter case is forgiven.
    EXPECT_EQ(getDigestAlgorithmEnum("SHA256"), std::nullopt);
    EXPECT_EQ(getDigestAlgorithmEnum(" SHA-1"), std::nullopt);
    EXPECT_EQ(getDigestAlgorithmEnum(std::nullopt), std::nullopt);
    EXPECT_EQ(getAlgorithm(DigestType::SHA_1), "SHA-1");
}

TEST(DigestType, DefaultIsSha1AndEnumeratorLookupIsExact) {
    static_assert(DigestType::DEFAULT == DigestType::SHA_1);
    // DEFAULT shares SHA_1's value and is not listed, which leaves four entries.
    EXPECT_EQ(platform::enums::values<DigestType>().size(), 4u);
    EXPECT_EQ(platform::enums::valueOf<DigestType>("SHA_256"), DigestType::SHA_256);
    EXPECT_THROW(platform::enums::valueOf<DigestType>("SHA-256"), std::invalid_argument);
    EXPECT_THROW(platform::enums::valueOf<DigestType>("DEFAULT"), std::invalid_argument);
}
