/*
 * Checks that a delegate gives the same answers as the certificate it wraps, and that it cannot be
 * built without one.
 */
#include "digitalsignatures/cert/DelegateX509Certificate.hpp"

#include <gtest/gtest.h>

#include "digitalsignatures/util/AssertionFailedException.hpp"
#include "support/IcpPki.hpp"

using digitalsignatures::cert::DelegateX509Certificate;

TEST(DelegateX509Certificate, AnswersAsTheWrappedCertificate) {
    const auto wrapped = platform::X509Certificate::fromDer(testenv::icpDer("person-expired"));
    const DelegateX509Certificate delegate(wrapped);
    // Compares pointers: the delegate hands back the very object it was given, not a copy.
    EXPECT_EQ(delegate.getDelegate(), wrapped);
    EXPECT_EQ(delegate.getEncoded(), wrapped->getEncoded());
    EXPECT_EQ(delegate.getSerialNumber(), wrapped->getSerialNumber());
    EXPECT_EQ(delegate.getSubjectName(), wrapped->getSubjectName());
    EXPECT_EQ(delegate.getNotAfter(), wrapped->getNotAfter());
    EXPECT_EQ(delegate.getExtensionValue("2.5.29.17"), wrapped->getExtensionValue("2.5.29.17"));
    EXPECT_EQ(delegate.hashCode(), wrapped->hashCode());
    EXPECT_EQ(delegate.toString(), wrapped->toString());
    EXPECT_TRUE(delegate.equals(*wrapped));
    // The wrapped certificate is expired, and its exception must come through with its own type.
    EXPECT_THROW(delegate.checkValidity(), platform::CertificateExpiredError);
}

TEST(DelegateX509Certificate, AbsentCertificateFailsTheAssertion) {
    try {
        DelegateX509Certificate delegate(nullptr);
        // Reached only if the constructor accepts null, since a refusal leaves the block before
        // this line.
        ADD_FAILURE() << "built on nothing";
    } catch (const digitalsignatures::util::AssertionFailedException& e) {
        EXPECT_STREQ(e.what(), "error.notNull");
    }
}
