/*
 * Checks the defaults of a certificate build request, its chained setters, and the lookups of two
 * small enum types used with certificates. The setters return the request, so a chain of calls
 * fills one object that the getters then read. Usages are kept as sets, while other names and
 * policies are entries keyed by OID.
 */
#include "digitalsignatures/cert/CertificateBuilderRequest.hpp"

#include <gtest/gtest.h>

#include "digitalsignatures/cert/AlternativeNameType.hpp"
#include "digitalsignatures/cert/CertificateType.hpp"

using namespace digitalsignatures::cert;

TEST(CertificateBuilderRequest, OneArgumentRequestHasTheDefaultIssuerAndVersion3) {
    const CertificateBuilderRequest request("Maria");
    EXPECT_EQ(request.getSubject(), "Maria");
    EXPECT_EQ(request.getIssuerName(), CertificateBuilderRequest::DEFAULT_ISSUER);
    EXPECT_EQ(request.getVersion(), CertificateVersionType::V3);
    EXPECT_FALSE(request.isCa());
    EXPECT_EQ(request.getKeySize(), 0);
    // These have no default and stay empty until set. One value present is enough to fail the
    // joined condition.
    EXPECT_FALSE(request.getKeyPair() || request.getSignType() || request.getSerialNumber() || request.getNotBefore() ||
                 request.getNotAfter() || request.getIssuerKeyHolder());
    EXPECT_EQ(CertificateBuilderRequest("Maria", "AC Teste").getIssuerName(), "AC Teste");
}

TEST(CertificateBuilderRequest, UsageSetsKeepEachValueOnce) {
    CertificateBuilderRequest request("x");
    // Four key usages go in and three remain, and the pair given in a single call shrinks to one
    // in the same way.
    request.withKeyUsage(KeyUsageType::DIGITAL_SIGNATURE)
        .withKeyUsage(KeyUsageType::DIGITAL_SIGNATURE)
        .withKeyUsage(KeyUsageType::NON_REPUDIATION, KeyUsageType::KEY_ENCIPHERMENT)
        .withExtendedKeyUsage(ExtendedKeyUsageType::CLIENT_AUTH, ExtendedKeyUsageType::CLIENT_AUTH);
    EXPECT_EQ(request.getKeyUsage(), (std::set<KeyUsageType>{KeyUsageType::DIGITAL_SIGNATURE, KeyUsageType::NON_REPUDIATION,
                                                             KeyUsageType::KEY_ENCIPHERMENT}));
    EXPECT_EQ(request.getExtendedKeyUsage().size(), 1u);
}

TEST(CertificateBuilderRequest, MapEntriesKeepTheirOrderAndTheSameOidReplaces) {
    CertificateBuilderRequest request("x");
    // The third call changes the value of 1.2.3 but leaves the entry in first place. An absent
    // value is stored as such and does not remove the entry, so the size stays 2.
    request.withOtherName("1.2.3", "a").withOtherName("1.2.4", "b").withOtherName("1.2.3", std::nullopt);
    request.withCertificatePolicies("2.16.76.1.2.1.1", "one").withCertificatePolicies("2.16.76.1.2.1.1", "two");
    const auto names = request.getOtherNames();
    ASSERT_EQ(names.size(), 2u);
    EXPECT_EQ(names.begin()->first, "1.2.3");
    EXPECT_EQ(names.begin()->second, std::nullopt);
    EXPECT_EQ(*names.find("1.2.4"), "b");
    EXPECT_EQ(*request.getCertificatePolicies().find("2.16.76.1.2.1.1"), "two");
}

TEST(CertificateType, LookupIgnoresCase) {
    EXPECT_EQ(getCertificateType("x.509"), CertificateType::X509);
    EXPECT_EQ(getCertificateType("X.509"), CertificateType::X509);
    // Only the case of letters is ignored. Without the point the name is unknown, and the answer
    // is absent, not an exception.
    EXPECT_EQ(getCertificateType("X509"), std::nullopt);
    EXPECT_EQ(getCertificateType(std::nullopt), std::nullopt);
    EXPECT_EQ(getType(CertificateType::X509), "X.509");
}

TEST(AlternativeNameType, TypesAreTheGeneralNameTags) {
    // The numbers are the context tags of GeneralName in X.509, so they must not follow a
    // reordering of the enum.
    EXPECT_EQ(getType(AlternativeNameType::OTHER_NAME), 0);
    EXPECT_EQ(getType(AlternativeNameType::RFC_822_NAME), 1);
    EXPECT_EQ(getType(AlternativeNameType::UNIFORM_RESOURCE_IDENTIFIER), 6);
    EXPECT_EQ(getType(AlternativeNameType::REGISTERED_ID), 8);
}
