// Trust anchors and the path check over the openssl-made test PKI: the
// path a verdict rests on, and what never counts as an anchor.
#include "platform/CertPath.hpp"

#include <gtest/gtest.h>

#include <openssl/x509_vfy.h>

#include <atomic>
#include <fstream>
#include <thread>

#include "platform/IoError.hpp"
#include "support/IcpPki.hpp"
#include "support/TestEnv.hpp"

namespace {

using platform::TrustAnchors;
using platform::X509Certificate;
using platform::X509CertificatePtr;

// Tests that compare certificates by pointer keep this result in a local and pass that same
// pointer on, rather than calling again with the same name.
X509CertificatePtr pki(const std::string& name) { return X509Certificate::fromDer(testenv::icpDer(name)); }

// Sets only the intermediates and leaves the other parameters at their defaults, so the tests
// differ in nothing but the certificates offered between target and anchor.
platform::PkixParameters through(std::vector<X509CertificatePtr> intermediates) {
    platform::PkixParameters parameters;
    parameters.intermediates = std::move(intermediates);
    return parameters;
}

// The comparisons are between pointers, not contents: the result has to hand back the very objects
// the caller passed in, so an equal certificate decoded anew would fail here.
TEST(TrustPath, PathRunsFromTheTargetThroughTheIntermediatesToTheAnchorInTheCallersObjects) {
    const auto root = pki("root");
    const auto issuing = pki("issuing");
    const auto person = pki("person");
    const TrustAnchors anchors({root});
    const auto result = platform::validatePkix(person, anchors, through({issuing}));
    // An ASSERT, because the lines below index up to path[2] and would read past the end of a
    // shorter path.
    ASSERT_EQ(result.path.size(), 3u);
    EXPECT_EQ(result.path[0], person);
    EXPECT_EQ(result.path[1], issuing);
    EXPECT_EQ(result.path[2], root);
    // The issuer is the certificate directly after the target, path[1], which here is not the
    // anchor.
    EXPECT_EQ(result.issuer(), issuing);
    EXPECT_EQ(result.trustAnchor, root);
}

// A self-signed anchor must verify its own signature, on every path and
// however often it is asked; a target that is its own anchor too.
TEST(TrustPath, AnAnchorWhoseOwnSignatureFailsEndsNoPath) {
    auto der = testenv::icpDer("root");
    // Flipping one bit keeps every length intact, so the certificate still decodes and only its
    // signature check can fail.
    der.back() ^= 0x01;  // the last octet of the signature value
    const auto broken = X509Certificate::fromDer(der);
    const TrustAnchors anchors({broken});
    // "person" comes twice so that the same anchors object is asked again after it has already
    // refused once; the later answer must match the first.
    for (const std::string target : {"person", "company", "person"}) {
        SCOPED_TRACE(target);
        try {
            platform::validatePkix(pki(target), anchors, through({pki("issuing")}));
            ADD_FAILURE() << "validated";
        } catch (const platform::CertPathValidatorError& e) {
            EXPECT_EQ(e.reason(), X509_V_ERR_CERT_SIGNATURE_FAILURE);
            // Depth counts from the target: person is 0, issuing is 1 and the broken root is 2, so
            // the failure is laid on the anchor and not on a certificate below it.
            EXPECT_EQ(e.depth(), 2);
        }
    }
    EXPECT_THROW(platform::validatePkix(broken, anchors), platform::CertPathValidatorError);
    const TrustAnchors intact({pki("root")});
    // The counterpart with an unaltered root shows that the refusals above come from the flipped
    // bit. The second round repeats the question to the same anchors.
    for (int i = 0; i < 2; ++i) EXPECT_NO_THROW(platform::validatePkix(pki("person"), intact, through({pki("issuing")})));
    EXPECT_NO_THROW(platform::validatePkix(intact.certificates().front(), intact));
}

// One set of anchors serves many threads at once, the first of them
// asking about each anchor's own signature together.
TEST(TrustPath, ThreadsShareOneSetOfAnchors) {
    auto der = testenv::icpDer("root");
    der.back() ^= 0x01;
    const TrustAnchors anchors({X509Certificate::fromDer(der), pki("qa-person")});
    const TrustAnchors intact({pki("root")});
    const auto person = pki("person"), issuing = pki("issuing");
    std::atomic<int> wrong = 0;
    std::vector<std::jthread> threads;
    // Eight threads of 20 rounds make 160 checks against each of the two sets; a single wrong
    // outcome among them leaves the counter above zero.
    for (int t = 0; t < 8; ++t)
        threads.emplace_back([&] {
            for (int i = 0; i < 20; ++i) {
                try {
                    platform::validatePkix(person, anchors, through({issuing}));
                    ++wrong;
                } catch (const platform::CertPathValidatorError& e) {
                    // Only this error type is caught. Another exception leaving the thread's
                    // function would end the whole process through std::terminate.
                    if (e.reason() != X509_V_ERR_CERT_SIGNATURE_FAILURE) ++wrong;
                }
                try {
                    platform::validatePkix(person, intact, through({issuing}));
                } catch (const platform::CertPathValidatorError&) {
                    ++wrong;
                }
            }
        });
    // Destroying a jthread joins it, so every worker has finished before the counter is read.
    threads.clear();
    EXPECT_EQ(wrong, 0);
}

TEST(TrustPath, AnExpiredCaAmongTheAnchorsVouchesForNothing) {
    // qa-expired-ca ended in 2016; the leaf it issued is valid now.
    const auto expiredCa = pki("qa-expired-ca");
    const auto leaf = pki("qa-expired-ca-leaf");
    try {
        platform::validatePkix(leaf, TrustAnchors({expiredCa}));
        ADD_FAILURE() << "an expired CA anchored a path";
    } catch (const platform::CertPathValidatorError& e) {
        EXPECT_EQ(e.reason(), X509_V_ERR_CERT_HAS_EXPIRED);
        // The leaf is depth 0 and the CA depth 1, so the expiry reported is the anchor's own.
        EXPECT_EQ(e.depth(), 1);
    }
}

TEST(TrustPath, IntermediatesNeverServeAsAnchors) {
    // The package's own certificates may name themselves anything.
    const TrustAnchors unrelated({pki("qa-person")});
    // With the root among the intermediates a complete chain from person can be built, yet it must
    // be refused because its end is not in the anchor set.
    EXPECT_THROW(platform::validatePkix(pki("person"), unrelated, through({pki("issuing"), pki("root")})),
                 platform::CertPathValidatorError);
}

TEST(TrustPath, TheEmbeddedBundleTrustsTheTestHierarchyOnlyWhenAsked) {
    EXPECT_NO_THROW(platform::validatePkix(pki("qa-person"), TrustAnchors::embedded(true)));
    EXPECT_THROW(platform::validatePkix(pki("qa-person"), TrustAnchors::embedded()), platform::CertPathValidatorError);
    // The flag adds the issuer needed for qa-person but not the root above person, so this chain
    // still ends at no anchor.
    EXPECT_THROW(platform::validatePkix(pki("person"), TrustAnchors::embedded(true), through({pki("issuing")})),
                 platform::CertPathValidatorError);
}

TEST(TrustPath, AnchorsFromASettingAreTheFileOrTheEmbeddedBundle) {
    testenv::TempDir dir;
    // Compares addresses: without a setting the shared embedded object itself comes back, not a
    // copy of it.
    EXPECT_EQ(TrustAnchors::fromSetting(std::nullopt).get(), &TrustAnchors::embedded());
    const auto named = TrustAnchors::fromSetting((testenv::icpPki() / "root.pem").string());
    ASSERT_EQ(named->certificates().size(), 1u);
    EXPECT_EQ(named->certificates()[0]->getEncoded(), pki("root")->getEncoded());

    EXPECT_THROW(TrustAnchors::fromFile((dir / "missing.pem").string()), platform::IoError);
    // The temporary stream is destroyed at the end of this statement, which flushes and closes the
    // file before it is read. A readable file without certificates is a CertificateError, not an
    // empty set of anchors.
    std::ofstream((dir / "empty.pem").string()) << "no certificates here\n";
    EXPECT_THROW(TrustAnchors::fromFile((dir / "empty.pem").string()), platform::CertificateError);
}

}  // namespace
