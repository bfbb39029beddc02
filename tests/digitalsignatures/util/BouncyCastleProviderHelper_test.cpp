/*
 * Checks the conversions between OpenSSL objects and the platform's own types by comparing each
 * result with the value it came from. Distinguished names are built in memory from field and value
 * pairs, while the certificate cases start from DER of the test PKI.
 */
#include "digitalsignatures/util/BouncyCastleProviderHelper.hpp"

#include <gtest/gtest.h>

#include "support/IcpPki.hpp"

using digitalsignatures::util::BouncyCastleProviderHelper;

namespace {

// Length -1 makes OpenSSL measure the C string. Location -1 with set 0 appends each pair as its
// own RDN, so the name keeps the order of the list.
platform::ossl::X509NamePtr nameOf(std::initializer_list<std::pair<const char*, const char*>> entries) {
    platform::ossl::X509NamePtr name(X509_NAME_new());
    for (const auto& [field, value] : entries)
        X509_NAME_add_entry_by_txt(name.get(), field, MBSTRING_UTF8, reinterpret_cast<const unsigned char*>(value), -1, -1, 0);
    return name;
}

}  // namespace

TEST(BouncyCastleProviderHelper, NameIsTheCommonNameOrTheWholeName) {
    EXPECT_EQ(BouncyCastleProviderHelper::getName(nameOf({{"C", "BR"}, {"O", "ICP-Brasil"}, {"CN", "AC Teste"}}).get()),
              "AC Teste");
    EXPECT_EQ(BouncyCastleProviderHelper::getName(nameOf({{"C", "BR"}, {"O", "Org, Inc"}}).get()), "C=BR,O=Org\\, Inc");
    // With two common names the first is taken, and its plus sign comes back escaped even though
    // only the value is returned.
    EXPECT_EQ(BouncyCastleProviderHelper::getName(nameOf({{"CN", "A+B"}, {"CN", "second"}}).get()), "A\\+B");
}

TEST(BouncyCastleProviderHelper, ConversionsKeepTheEncoding) {
    const auto cert = platform::X509Certificate::fromDer(testenv::icpDer("issuing"));
    EXPECT_EQ(*BouncyCastleProviderHelper::getCertificate(cert->native()), *cert);
    const auto copy = BouncyCastleProviderHelper::toX500Name(X509_get_subject_name(cert->native()));
    EXPECT_EQ(X509_NAME_cmp(copy.get(), X509_get_subject_name(cert->native())), 0);
    const auto cn = BouncyCastleProviderHelper::toX500Principal("Jos\xc3\xa9");
    EXPECT_EQ(platform::rfc2253Name(cn.get()), "CN=Jos\xc3\xa9");
    // The byte 0xff cannot occur in UTF-8, so no name can be made from it.
    EXPECT_THROW(BouncyCastleProviderHelper::toX500Principal("\xff"), platform::CertificateError);
    EXPECT_FALSE(BouncyCastleProviderHelper::toASN1Primitive({}));
    // A SEQUENCE header that announces two content bytes with none following. Empty input above
    // gives an empty result, but cut-off input throws.
    const std::vector<std::uint8_t> truncated = {0x30, 0x02};
    EXPECT_THROW(BouncyCastleProviderHelper::toASN1Primitive(truncated), platform::der::DerError);
}
