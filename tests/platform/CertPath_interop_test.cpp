// Trust anchors and the path check over the openssl-made test PKI: the
// path a verdict rests on, and what never counts as an anchor.
#include "platform/CertPath.hpp"

#include <gtest/gtest.h>

#include <fstream>

#include "platform/IoError.hpp"
#include "support/IcpPki.hpp"
#include "support/TestEnv.hpp"

namespace {

using platform::TrustAnchors;
using platform::X509Certificate;
using platform::X509CertificatePtr;

X509CertificatePtr pki(const std::string& name) { return X509Certificate::fromDer(testenv::icpDer(name)); }

platform::PkixParameters through(std::vector<X509CertificatePtr> intermediates) {
    platform::PkixParameters parameters;
    parameters.intermediates = std::move(intermediates);
    return parameters;
}

TEST(TrustPath, PathRunsFromTheTargetThroughTheIntermediatesToTheAnchorInTheCallersObjects) {
    const auto root = pki("root");
    const auto issuing = pki("issuing");
    const auto person = pki("person");
    const TrustAnchors anchors({root});
    const auto result = platform::validatePkix(person, anchors, through({issuing}));
    ASSERT_EQ(result.path.size(), 3u);
    EXPECT_EQ(result.path[0], person);
    EXPECT_EQ(result.path[1], issuing);
    EXPECT_EQ(result.path[2], root);
    EXPECT_EQ(result.issuer(), issuing);
    EXPECT_EQ(result.trustAnchor, root);
}

TEST(TrustPath, IntermediatesNeverServeAsAnchors) {
    // The package's own certificates may name themselves anything.
    const TrustAnchors unrelated({pki("qa-person")});
    EXPECT_THROW(platform::validatePkix(pki("person"), unrelated, through({pki("issuing"), pki("root")})),
                 platform::CertPathValidatorError);
}

TEST(TrustPath, TheEmbeddedBundleTrustsTheTestHierarchyOnlyWhenAsked) {
    EXPECT_NO_THROW(platform::validatePkix(pki("qa-person"), TrustAnchors::embedded(true)));
    EXPECT_THROW(platform::validatePkix(pki("qa-person"), TrustAnchors::embedded()), platform::CertPathValidatorError);
    EXPECT_THROW(platform::validatePkix(pki("person"), TrustAnchors::embedded(true), through({pki("issuing")})),
                 platform::CertPathValidatorError);
}

TEST(TrustPath, AnchorsFromASettingAreTheFileOrTheEmbeddedBundle) {
    testenv::TempDir dir;
    EXPECT_EQ(TrustAnchors::fromSetting(std::nullopt).get(), &TrustAnchors::embedded());
    const auto named = TrustAnchors::fromSetting((testenv::icpPki() / "root.pem").string());
    ASSERT_EQ(named->certificates().size(), 1u);
    EXPECT_EQ(named->certificates()[0]->getEncoded(), pki("root")->getEncoded());

    EXPECT_THROW(TrustAnchors::fromFile((dir / "missing.pem").string()), platform::IoError);
    std::ofstream((dir / "empty.pem").string()) << "no certificates here\n";
    EXPECT_THROW(TrustAnchors::fromFile((dir / "empty.pem").string()), platform::CertificateError);
}

}  // namespace
