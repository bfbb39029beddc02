/*
 * Checks the table of signature types from both directions: from an algorithm name to a type, and
 * from a type to its digest, key type, XML signature method and platform scheme. Lookup ignores
 * case but not surrounding blanks, and gives an absent result instead of throwing for a name it
 * does not know. Two tests loop over the enum's values, so a new type is covered without editing
 * them. The accessors are called unqualified and found through the namespace of their
 * SignatureType argument.
 */
#include "digitalsignatures/sign/SignatureType.hpp"

#include <gtest/gtest.h>

using digitalsignatures::crypt::KeyPairType;
using digitalsignatures::digest::DigestType;
using digitalsignatures::sign::getSignType;
using digitalsignatures::sign::SignatureType;
namespace enums = platform::enums;

TEST(SignatureType, LookupByAlgorithmName) {
    struct Case {
        // Optional because the lookup accepts an absent name as well as an empty one; both give no
        // type.
        std::optional<std::string_view> name;
        std::optional<SignatureType> expected;
    };
    const Case cases[] = {
        {"SHA256WithRSA", SignatureType::SHA256_RSA},  // as the host names its engine
        {"sha1withrsa", SignatureType::SHA1_RSA},
        {"SHA512WITHECDSA", SignatureType::SHA512_ECDSA},
        {"NONEwithDSA", SignatureType::NONE_DSA},
        {"SHA256withRSAEncryption", SignatureType::SHA256_RSA},  // longer name of the same algorithm
        {"NONEwithRSA", std::nullopt},
        {"", std::nullopt},
        {"  \t", std::nullopt},
        {std::nullopt, std::nullopt},
        {" SHA1withRSA", std::nullopt},  // not trimmed
        {"SHA256", std::nullopt},
        // Names of other algorithms never land on a PKCS#1 v1.5 or DER-ECDSA row.
        {"SHA256withRSAandMGF1", std::nullopt},
        {"SHA1WithRSAandMGF1", std::nullopt},
        {"SHA256withRSA/PSS", std::nullopt},
        {"SHA256withRSASSA-PSS", std::nullopt},
        {"SHA1withRSA/ISO9796-2", std::nullopt},
        {"SHA256withRSA/X9.31", std::nullopt},
        {"SHA256withECDSAinP1363Format", std::nullopt},
    };
    for (const auto& c : cases) {
        // The comparison is between optionals, so an unexpected match fails just as a missing one
        // does.
        EXPECT_EQ(getSignType(c.name), c.expected) << '"' << c.name.value_or("<absent>") << '"';
    }
}

TEST(SignatureType, EveryRowResolvesToItself) {
    for (auto type : enums::values<SignatureType>()) {
        // A row whose name was shared with an earlier row, or could not be looked up, would fail
        // here.
        EXPECT_EQ(getSignType(getAlgorithm(type)), type) << getAlgorithm(type);
    }
}

TEST(SignatureType, RowFields) {
    EXPECT_EQ(getDigestType(SignatureType::SHA512_ECDSA), DigestType::SHA_512);
    EXPECT_EQ(getKeyPairType(SignatureType::SHA512_ECDSA), KeyPairType::EC);
    // NONE types sign without a digest of their own, so the field is absent.
    EXPECT_EQ(getDigestType(SignatureType::NONE_DSA), std::nullopt);
    EXPECT_EQ(getKeyPairType(SignatureType::SHA1_DSA), KeyPairType::DSA);
    EXPECT_EQ(getSignatureMethod(SignatureType::SHA1_RSA), "http://www.w3.org/2000/09/xmldsig#rsa-sha1");
    EXPECT_EQ(getSignatureMethod(SignatureType::SHA1_DSA), "http://www.w3.org/2000/09/xmldsig#dsa-sha1");
    // A type may lack an XML signature method; callers have to handle the absent value.
    EXPECT_EQ(getSignatureMethod(SignatureType::SHA256_RSA), std::nullopt);
    EXPECT_EQ(getAlgorithm(SignatureType::MD5_RSA), "MD5withRSA");
    EXPECT_EQ(enums::valueOf<SignatureType>("NONE_ECDSA"), SignatureType::NONE_ECDSA);
    // valueOf takes the constant's name, such as SHA256_RSA. The algorithm name belongs to
    // getSignType, and here it throws.
    EXPECT_THROW(enums::valueOf<SignatureType>("SHA256withRSA"), std::invalid_argument);
}

TEST(SignatureType, EachTypeSignsAsTheSchemeOfItsName) {
    for (auto type : enums::values<SignatureType>()) {
        const auto scheme = getSignatureScheme(type);
        // Ties two separate tables together by name, so a type mapped to the wrong scheme shows
        // up.
        EXPECT_EQ(platform::algorithmName(scheme), getAlgorithm(type));
        EXPECT_EQ(platform::keyAlgorithmOf(scheme), digitalsignatures::crypt::getAlgorithm(getKeyPairType(type)));
    }
}
