/*
 * Sends time-stamp requests to an authority run through openssl and checks how the replies and
 * their tokens are read and judged. A request is encoded and answered by OpensslTsa,
 * TimeStampResponse::read parses the answer, and the token in it is compared with openssl's
 * printout or verified. checkResponse judges a reply against its request, while verifyToken judges
 * the token by its signature, data and anchors. The fixture holds an authority with default
 * options, and tests that need others build their own. The last test reads handwritten DER
 * instead.
 */
#include "platform/tsp/TimeStampToken.hpp"

#include <gtest/gtest.h>

#include <ctime>

#include "platform/DigestAlgorithm.hpp"
#include "platform/tsp/TimeStampMessages.hpp"
#include "support/IcpPki.hpp"
#include "support/OpensslTs.hpp"
#include "support/TestEnv.hpp"

using namespace platform;
using namespace platform::tsp;
using testenv::TsBytes;

namespace {

TsBytes bytesOf(const std::string& s) { return {s.begin(), s.end()}; }

// The default nonce needs more than 32 bits, so a reader that cut it short would not match
// openssl's printout. Passing nullopt leaves the policy or nonce out. The final true asks for the
// authority's certificate in the token.
TimeStampRequest requestFor(const std::string& data, std::optional<std::string> policy = std::nullopt,
                            std::optional<BigInteger> nonce = BigInteger(0x1234567890LL)) {
    const TsBytes bytes = bytesOf(data);
    return TimeStampRequest::make({std::string(oid::Sha256), platform::digest(DigestAlgorithm::SHA256, bytes)},
                                  std::move(policy), std::move(nonce), true);
}

X509CertificatePtr pem(const std::filesystem::path& path) {
    return X509Certificate::fromPem(testenv::readFile(path));
}

class TimeStampTokenTest : public ::testing::Test {
protected:
    testenv::OpensslTsa tsa;
    const std::string data = "dados carimbados\n";
};

TEST_F(TimeStampTokenTest, AGrantedReplyReadsAsOpensslPrintsIt) {
    const auto request = requestFor(data);
    const auto reply = TimeStampResponse::read(tsa.reply(request.encoded()));
    ASSERT_EQ(reply.status(), 0);
    EXPECT_FALSE(reply.failInfo());
    ASSERT_TRUE(reply.token());
    const TimeStampToken& token = *reply.token();
    // openssl prints the reply as encoded again by our class, so this also checks that encoded()
    // gives a reply openssl can read.
    const auto printed = testenv::parseTsReplyText(tsa.text(reply.encoded()));
    EXPECT_EQ(printed.status, "Granted.");
    EXPECT_EQ(token.policy(), printed.policy);
    // Both numbers are put into one printed form first, as toHex and openssl may write the same
    // value differently.
    EXPECT_EQ(testenv::tsPrintedNumber(token.serialNumber().toHex()), printed.serial);
    EXPECT_EQ(testenv::tsPrintedNumber(token.nonce()->toHex()), printed.nonce);
    EXPECT_EQ(token.imprint().hashedMessage, printed.hash);
    EXPECT_EQ(token.imprint().algorithm, oid::Sha256);
    EXPECT_EQ(testenv::tsPrintedTime(token.genTime()), printed.time);
    // The token carries the signer's certificate but not the intermediate, which is why the check
    // below supplies issuing.pem.
    ASSERT_EQ(token.certificates().size(), 1u);

    EXPECT_NO_THROW(checkResponse(request, reply));
    const TsBytes bytes = bytesOf(data);
    TokenCheck full;
    // data is a view and trustAnchors a pointer, so bytes and root have to outlive the call to
    // verifyToken.
    full.data = bytes;
    full.certificates = {pem(tsa.pki() / "issuing.pem")};
    const TrustAnchors root({pem(tsa.pki() / "root.pem")});
    full.trustAnchors = &root;
    const auto signer = verifyToken(token, full);
    EXPECT_EQ(*signer, *pem(tsa.certificate()));
}

// A token issued without its certificate is checked when the anchors hold it
// (and what issued it).
TEST_F(TimeStampTokenTest, AnchorsHoldingTheAuthorityCheckATokenWithoutItsCertificate) {
    // The same imprint, but no policy or nonce, and false for the certificate, so the token names
    // its signer without carrying it.
    const auto request = TimeStampRequest::make(requestFor(data).imprint(), std::nullopt, std::nullopt, false);
    const auto reply = TimeStampResponse::read(tsa.reply(request.encoded()));
    ASSERT_TRUE(reply.token());
    ASSERT_TRUE(reply.token()->certificates().empty());
    const TsBytes bytes = bytesOf(data);
    const auto own = pem(tsa.certificate());
    // The issuing certificate serves as an anchor here; the root is not needed.
    const TrustAnchors chain({own, pem(tsa.pki() / "issuing.pem")});
    TokenCheck check;
    check.data = bytes;
    check.trustAnchors = &chain;
    EXPECT_EQ(*verifyToken(*reply.token(), check), *own);
    // The same certificate among the anchors, but nothing that issued it.
    const TrustAnchors alone({own});
    // Only the anchors change, so the refusal is due to the missing issuer.
    check.trustAnchors = &alone;
    EXPECT_THROW(verifyToken(*reply.token(), check), TspError);
}

TEST_F(TimeStampTokenTest, SigningCertificateV2NamesTheSignerToo) {
    testenv::OpensslTsaOptions options;
    options.essCertIdAlg = "sha256";
    testenv::OpensslTsa v2(options);
    const auto request = requestFor(data);
    const auto reply = TimeStampResponse::read(v2.reply(request.encoded()));
    ASSERT_TRUE(reply.token());
    EXPECT_NO_THROW(checkResponse(request, reply));
    // Without a TokenCheck there is no data or anchor to compare with; the signer must still be
    // found through the attribute.
    EXPECT_TRUE(verifyToken(*reply.token()));
}

TEST_F(TimeStampTokenTest, TheCheckerRefusesWhatDoesNotHold) {
    const auto request = requestFor(data);
    const TsBytes good = tsa.reply(request.encoded());
    // Copied into a token of its own, because the response it comes from is a temporary. raw
    // refers into this copy.
    const auto token = *TimeStampResponse::read(good).token();
    const TsBytes& raw = token.encoded();
    const TsBytes other = bytesOf("outros dados");

    struct Case {
        const char* name;
        TsBytes token;
        TokenCheck check;
        // Text expected within the message, so that a case refused for some other reason fails.
        const char* reason;
    };
    TsBytes flipped = raw;
    flipped[flipped.size() - 10] ^= 0x01;  // inside the signature value
    auto checkOf = [](std::optional<std::span<const std::uint8_t>> data, std::vector<X509CertificatePtr> certificates,
                      const TrustAnchors* anchors) {
        // nullopt and null leave out the data and trust checks, so a case can fail on one point
        // alone.
        TokenCheck c;
        c.data = data;
        c.certificates = std::move(certificates);
        c.trustAnchors = anchors;
        return c;
    };
    const auto issuing = pem(tsa.pki() / "issuing.pem");
    const TrustAnchors root({pem(tsa.pki() / "root.pem")});
    const TrustAnchors person({pem(tsa.pki() / "person.pem")});
    // A self-made authority under the same names, its certificate carried:
    // the token's own certificates are never anchors.
    testenv::OpensslTsaOptions selfMade;
    selfMade.certificate = "tsa-self";
    selfMade.selfSigned = true;
    const testenv::OpensslTsa forger(selfMade);
    // Answers the same request as the genuine token, so data and imprint match and only trust can
    // refuse it.
    const TsBytes forged = TimeStampResponse::read(forger.reply(request.encoded())).token()->encoded();
    // The third case has the right root but lacks the intermediate; the fourth has the
    // intermediate but the wrong anchor. Together they show that both are needed.
    const std::vector<Case> cases = {
        {"flipped signature", flipped, {}, "signature does not verify"},
        {"other data", raw, checkOf(other, {}, nullptr), "imprint"},
        {"chain without its intermediate", raw, checkOf(std::nullopt, {}, &root), "not trusted"},
        {"another anchor", raw, checkOf(std::nullopt, {issuing}, &person), "not trusted"},
        {"a self-made authority", forged, checkOf(std::nullopt, {issuing}, &root), "not trusted"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        try {
            verifyToken(TimeStampToken::read(c.token), c.check);
            // Not fatal, so the remaining cases still run.
            ADD_FAILURE() << "accepted";
        } catch (const TspError& e) {
            EXPECT_NE(std::string(e.what()).find(c.reason), std::string::npos) << e.what();
        }
    }
}

TEST_F(TimeStampTokenTest, OnlyACriticalTimeStampingUsageMakesATsaCertificate) {
    EXPECT_NO_THROW(requireTimeStampingCertificate(*pem(tsa.certificate())));
    // Two near misses: the right usage without the critical mark, and a critical one that also
    // allows clientAuth. Both must be refused, as must an ordinary person's certificate.
    const auto nonCritical = testenv::icpTsa("tsa-noncritical", "timeStamping");
    const auto mixed = testenv::icpTsa("tsa-mixed", "critical,timeStamping,clientAuth");
    EXPECT_THROW(requireTimeStampingCertificate(*pem(nonCritical / "tsa-noncritical.pem")), TspError);
    EXPECT_THROW(requireTimeStampingCertificate(*pem(mixed / "tsa-mixed.pem")), TspError);
    EXPECT_THROW(requireTimeStampingCertificate(*X509Certificate::fromDer(testenv::icpDer("person"))), TspError);
}

TEST_F(TimeStampTokenTest, RepliesThatDoNotAnswerTheRequest) {
    const auto request = requestFor(data);
    // An earlier request's reply: another nonce.
    const auto earlier = TimeStampResponse::read(tsa.reply(requestFor(data, std::nullopt, BigInteger(7)).encoded()));
    EXPECT_THROW(checkResponse(request, earlier), TspError);
    // Another imprint under the same (absent) nonce.
    const auto noNonce = requestFor(data, std::nullopt, std::nullopt);
    const auto otherData = TimeStampResponse::read(tsa.reply(requestFor("x", std::nullopt, std::nullopt).encoded()));
    EXPECT_THROW(checkResponse(noNonce, otherData), TspError);
    // Asked for a policy; the token carries the default one.
    testenv::OpensslTsaOptions options;
    // The authority offers this policy, so the mismatch below is not a rejection: the reply is a
    // token under the default policy.
    options.otherPolicies = "1.2.3.4.2";
    testenv::OpensslTsa two(options);
    const auto policyAsked = requestFor(data, "1.2.3.4.2");
    const auto plain = TimeStampResponse::read(two.reply(requestFor(data).encoded()));
    EXPECT_THROW(checkResponse(policyAsked, plain), TspError);
    EXPECT_NO_THROW(checkResponse(policyAsked, TimeStampResponse::read(two.reply(policyAsked.encoded()))));
}

TEST_F(TimeStampTokenTest, RejectionsCarryTheirFailInfo) {
    struct Case {
        const char* name;
        TsBytes query;
        // Bits are numbered as in RFC 3161, with the first byte lowest: badAlg is bit 0, 0x80 in
        // the first byte, so 128; unacceptedPolicy is bit 15, 0x01 in the second byte, so 1 << 8 =
        // 256.
        std::uint32_t failInfo;
    };
    const std::vector<Case> cases = {
        {"policy not offered", requestFor(data, "1.2.3.4.99").encoded(), 256},
        {"digest refused", testenv::opensslTsQuery(data, "-md5 -cert"), 128},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto reply = TimeStampResponse::read(tsa.reply(c.query));
        EXPECT_EQ(reply.status(), 2);
        EXPECT_FALSE(reply.token());
        EXPECT_EQ(reply.failInfo(), c.failInfo);
        EXPECT_NO_THROW(checkResponse(TimeStampRequest::read(c.query), reply));  // a rejection answers
    }
}

TEST(TimeStampResponse, RefusesBytesThatAreNoReply) {
    // The first three rows lack a complete status: no bytes, an empty sequence, and an integer tag
    // with no length after it.
    const std::vector<TsBytes> bad = {
        {},
        {0x30, 0x00},
        {0x30, 0x03, 0x30, 0x01, 0x02},
        {0x30, 0x05, 0x30, 0x03, 0x02, 0x01, 0x00, 0x00},           // trailing byte
        {0x30, 0x07, 0x30, 0x03, 0x02, 0x01, 0x00, 0x30, 0x00},     // a token that is none
        {0x30, 0x06, 0x30, 0x04, 0x02, 0x01, 0x02, 0x05, 0x00},     // something else after the status
    };
    for (const auto& b : bad) EXPECT_THROW(TimeStampResponse::read(b), TspError) << b.size();
    // An outer sequence of 9 bytes holds a status of 7: the integer 2, then a bit string with 7
    // unused bits and the byte 0x80. That leaves bit 0 set, read as 128.
    const TsBytes rejection = {0x30, 0x09, 0x30, 0x07, 0x02, 0x01, 0x02, 0x03, 0x02, 0x07, 0x80};
    const auto r = TimeStampResponse::read(rejection);
    EXPECT_EQ(r.status(), 2);
    EXPECT_EQ(r.failInfo(), 128u);
    EXPECT_THROW(TimeStampRequest::read(TsBytes{0x30, 0x00}), TspError);
    // A malformed policy is refused while the request is being made, before there is anything to
    // send.
    EXPECT_THROW(requestFor("x", "not.an.oid"), Exception);
}

}  // namespace
