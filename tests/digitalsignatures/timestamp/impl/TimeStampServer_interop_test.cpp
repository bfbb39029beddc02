/*
 * Checks the time stamp server from the outside: queries made by openssl or built by hand go in,
 * and the replies are verified by openssl, printed as text and read back with the platform's own
 * parser. The Issuer fixture supplies a key, a certificate chain and a server to each test, along
 * with helpers that write query and reply to a temporary folder for the openssl command. Further
 * tests cover which keys the server accepts, how it makes serial numbers, and how it works behind
 * a local client, a delegate and a chain of servers.
 */
#include "digitalsignatures/timestamp/impl/BouncyCastleTimeStampServer.hpp"

#include <gtest/gtest.h>

#include <openssl/pem.h>

#include "digitalsignatures/store/MemoryStore.hpp"
#include "digitalsignatures/timestamp/TimeStampException.hpp"
#include "digitalsignatures/timestamp/impl/DelegateTimeStampServer.hpp"
#include "digitalsignatures/timestamp/impl/LocalTimeStampClient.hpp"
#include "digitalsignatures/timestamp/impl/TimeStampServerChain.hpp"
#include "digitalsignatures/util/AssertionFailedException.hpp"
#include "platform/DerWriter.hpp"
#include "platform/keys/SoftwarePrivateKey.hpp"
#include "platform/tsp/TimeStampMessages.hpp"
#include "support/IcpPki.hpp"
#include "support/OpensslTs.hpp"
#include "support/TestEnv.hpp"

using namespace digitalsignatures;
using namespace digitalsignatures::timestamp;
using namespace digitalsignatures::timestamp::impl;
using testenv::TsBytes;

namespace {

const std::string kData = "documento a carimbar";

std::shared_ptr<const platform::SoftwarePrivateKey> keyOf(const std::filesystem::path& pem) {
    const std::string text = testenv::readFile(pem);
    // The BIO reads from the memory of `text` without copying it, so `text` must live until the
    // key has been parsed.
    platform::ossl::BioPtr bio(BIO_new_mem_buf(text.data(), static_cast<int>(text.size())));
    return std::make_shared<platform::SoftwarePrivateKey>(
        platform::ossl::EvpPkeyPtr(PEM_read_bio_PrivateKey(bio.get(), nullptr, nullptr, nullptr)));
}

platform::X509CertificatePtr certOf(const std::filesystem::path& pem) {
    return platform::X509Certificate::fromPem(testenv::readFile(pem));
}

// gtest builds a new fixture for each test, so no test sees another's files or server.
class Issuer : public ::testing::Test {
protected:
    Issuer()
        : pki(testenv::icpTsa("tsa")),
          server(std::make_shared<BouncyCastleTimeStampServer>(
              keyOf(pki / "tsa.key"),
              std::vector{certOf(pki / "tsa.pem"), certOf(pki / "issuing.pem")})) {}

    // openssl ts -verify of our reply to that query.
    // The token's own certificate comes from `untrusted` when the token
    // carries none.
    testenv::CommandResult verify(const TsBytes& query, const TsBytes& reply, bool withTsaCertificate = false) {
        // With -queryfile openssl also compares the reply to the query, hash and nonce included,
        // instead of checking the signature alone.
        testenv::writeFile(dir / "q.tsq", testenv::tsTextOf(query));
        // These certificates only help to build the path; trust comes from root.pem. Without the
        // signer's certificate in either the token or this file, openssl could not find the key to
        // check with.
        testenv::writeFile(dir / "untrusted.pem", testenv::readFile(pki / "issuing.pem") +
                                                      (withTsaCertificate ? testenv::readFile(pki / "tsa.pem") : ""));
        return testenv::opensslTsVerify(reply, "-queryfile " + (dir / "q.tsq").string() + " -CAfile " +
                                                   (pki / "root.pem").string() + " -untrusted " +
                                                   (dir / "untrusted.pem").string());
    }

    std::string text(const TsBytes& reply) {
        testenv::writeFile(dir / "r.tsr", testenv::tsTextOf(reply));
        return testenv::run("openssl ts -reply -in " + (dir / "r.tsr").string() + " -text 2>&1").output;
    }

    // Declared ahead of `server`, whose initialiser reads files from this folder; members are
    // initialised in the order of declaration.
    std::filesystem::path pki;
    std::shared_ptr<BouncyCastleTimeStampServer> server;
    testenv::TempDir dir;
};

TEST_F(Issuer, RepliesToOpensslQueriesPassOpensslVerification) {
    struct Case {
        const char* name;
        std::string options;
        std::string policy;
        // Whether the query asks for the certificate, which is what -cert does.
        bool certificates;
    };
    // A query without -tspolicy gets the server's default policy, and one that names a policy gets
    // that policy back. openssl adds a nonce unless told -no_nonce.
    const std::vector<Case> cases = {
        {"sha256 with nonce", "-sha256 -cert", std::string(BouncyCastleTimeStampServer::TSA_POLICY_ID), true},
        {"a requested policy", "-sha512 -cert -tspolicy 1.2.3", "1.2.3", true},
        {"sha1 without nonce", "-sha1 -cert -no_nonce", std::string(BouncyCastleTimeStampServer::TSA_POLICY_ID), true},
        {"no certificate asked", "-sha256", std::string(BouncyCastleTimeStampServer::TSA_POLICY_ID), false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const TsBytes query = testenv::opensslTsQuery(kData, c.options);
        const TsBytes reply = server->getTimeStamp(query);
        const auto verified = verify(query, reply, !c.certificates);
        EXPECT_EQ(verified.status, 0) << verified.output;
        const auto printed = testenv::parseTsReplyText(text(reply));
        EXPECT_EQ(printed.status, "Granted.");
        EXPECT_EQ(printed.policy, c.policy);
        const auto response = platform::tsp::TimeStampResponse::read(reply);
        ASSERT_TRUE(response.token());
        // The server was given two certificates, but a token that carries any holds just one.
        EXPECT_EQ(response.token()->certificates().size(), c.certificates ? 1u : 0u);
        EXPECT_EQ(response.statusText(), std::vector<std::string>{"Operation Okay"});
        // The nonce must be there exactly when the query had one: the server neither drops it nor
        // makes one up.
        EXPECT_EQ(response.token()->nonce().has_value(), c.options.find("-no_nonce") == std::string::npos);
    }
}

TEST_F(Issuer, RequestsItCannotServeAreAnsweredWithARejection) {
    const TsBytes md5 = testenv::opensslTsQuery(kData, "-md5 -cert");
    // A well-formed request with a digest the server does not support still gets a regular reply,
    // with a status and no token. Input that is not a request at all throws instead, as the last
    // two checks show.
    const auto response = platform::tsp::TimeStampResponse::read(server->getTimeStamp(md5));
    EXPECT_EQ(response.status(), 2);
    EXPECT_EQ(response.failInfo(), 128u);  // badAlg
    EXPECT_FALSE(response.token());
    EXPECT_NE(text(response.encoded()).find("unrecognized or unsupported algorithm"), std::string::npos);

    EXPECT_THROW(server->getTimeStamp(testenv::tsBytesOf("no request")), TimeStampException);
    EXPECT_THROW(server->getTimeStamp({}), TimeStampException);
}

TEST_F(Issuer, RequestExtensionsTravelIntoTheToken) {
    namespace der = platform::der;
    const auto hash = platform::digest(platform::DigestAlgorithm::SHA256, testenv::tsBytesOf(kData));
    // An identifier and a value wrapped in an octet string. No critical flag is given, which by
    // default means not critical.
    const TsBytes extension = der::sequence({der::oid("1.2.3.4.5"), der::octetString(der::utf8String("valor"))});
    // Version 1, the SHA-256 hash, nonce 99, a request for the certificate, and the extension list
    // under tag 0. The optional policy, which would follow the hash, is left out.
    const TsBytes query = der::sequence(
        {der::integer(1), der::sequence({der::sequence({der::oid("2.16.840.1.101.3.4.2.1"), der::null()}), der::octetString(hash)}),
         der::integer(99), der::boolean(true), der::implicitTag(0, der::sequence({extension}))});
    const TsBytes reply = server->getTimeStamp(query);
    const auto verified = verify(query, reply);
    EXPECT_EQ(verified.status, 0) << verified.output;
    const auto printed = text(reply);
    EXPECT_NE(printed.find("1.2.3.4.5"), std::string::npos) << printed;
}

TEST_F(Issuer, OnlyASoftwareRsaKeyOfATimeStampingCertificateServes) {
    // Here and in the next case the key belongs to the certificate, so the refusal is due to the
    // certificate itself: this one lacks the critical mark on its time stamping usage, the next
    // belongs to a person.
    const auto nonCritical = testenv::icpTsa("tsa-noncritical", "timeStamping");
    EXPECT_THROW(BouncyCastleTimeStampServer(keyOf(nonCritical / "tsa-noncritical.key"),
                                             {certOf(nonCritical / "tsa-noncritical.pem")}),
                 TimeStampException);
    const auto icp = testenv::icpPki();
    EXPECT_THROW(BouncyCastleTimeStampServer(keyOf(icp / "person.key"), {certOf(icp / "person.pem")}),
                 TimeStampException);
    EXPECT_THROW(BouncyCastleTimeStampServer(keyOf(icp / "person.key"), {certOf(pki / "tsa.pem")}),
                 TimeStampException);  // not the certificate's key

    // Reports RSA but is not a SoftwarePrivateKey. The constructor has to refuse it by its type,
    // so the empty signature is never put to use.
    class StoreKey : public platform::PrivateKey {
    public:
        std::string algorithm() const override { return "RSA"; }
        std::vector<std::uint8_t> sign(platform::SignatureScheme, std::span<const std::uint8_t>) const override {
            return {};
        }
    };
    EXPECT_THROW(BouncyCastleTimeStampServer(std::make_shared<StoreKey>(), {certOf(pki / "tsa.pem")}),
                 TimeStampException);
}

TEST_F(Issuer, AKeyFromAStore) {
    auto store = std::make_shared<store::MemoryStore>();
    auto alias = std::make_shared<Alias>("carimbo");
    // Stored under the alias with its chain, signer first, in the same order the fixture uses.
    store->add(std::make_shared<store::PrivateKeyEntry>(
        alias, keyOf(pki / "tsa.key"), store::CertificateChain{certOf(pki / "tsa.pem"), certOf(pki / "issuing.pem")}));
    BouncyCastleTimeStampServer fromStore(store, alias);
    const TsBytes query = testenv::opensslTsQuery(kData, "-sha256 -cert");
    EXPECT_EQ(verify(query, fromStore.getTimeStamp(query)).status, 0);
    // Written out with try because the exact message, with the missing alias in it, is part of the
    // check; EXPECT_THROW would only see the type.
    try {
        BouncyCastleTimeStampServer(store, std::make_shared<Alias>("outro"));
        ADD_FAILURE() << "no failure";
    } catch (const TimeStampException& e) {
        EXPECT_STREQ(e.what(), "Private key not found for outro");
    }
}

TEST_F(Issuer, SerialNumbersAreTheMillisecondAndRandomDigits) {
    const auto a = server->getSerialNumber().toDecimal();
    const auto b = server->getSerialNumber().toDecimal();
    // Milliseconds since 1970 have 13 digits at present, which leaves 45 - 13 = 32 random ones.
    // These keep two serials of the same millisecond apart.
    EXPECT_EQ(a.size(), 45u);
    EXPECT_NE(a, b);
    const auto millis = std::to_string(std::chrono::duration_cast<std::chrono::milliseconds>(
                                           std::chrono::system_clock::now().time_since_epoch())
                                           .count());
    // Compares 9 of the 13 digits. The 4 left out span 10,000 ms, which allows for the time
    // between making the serial and reading the clock.
    EXPECT_EQ(a.substr(0, 9), millis.substr(0, 9));
}

TEST_F(Issuer, TheLocalClientAndTheComposedServers) {
    // The full client runs against the server in the same process, with no transport between them.
    LocalTimeStampClient client(server);
    client.setTspOID("1.2.3.4");
    const auto stamp = client.getTimeStamp(testenv::tsBytesOf(kData));
    EXPECT_EQ(stamp->getHash(), platform::digest(platform::DigestAlgorithm::SHA256, testenv::tsBytesOf(kData)));
    // Read back from the encoded token, so the policy set on the client has gone through the
    // request and the server into the signed content.
    EXPECT_EQ(platform::tsp::TimeStampToken::read(stamp->getEncoded()).policy(), "1.2.3.4");

    class Failing : public TimeStampServer {
    public:
        explicit Failing(std::string why) : why_(std::move(why)) {}
        std::vector<std::uint8_t> getTimeStamp(const std::vector<std::uint8_t>&) override {
            throw TimeStampException(why_);
        }

    private:
        std::string why_;
    };
    const TsBytes query = testenv::opensslTsQuery(kData, "-sha256 -cert");
    // The first server throws, so the chain must move on to the second. That one reaches the
    // fixture's server through a delegate and a local processor, and its reply must still verify.
    TimeStampServerChain chain({std::make_shared<Failing>("first"), std::make_shared<DelegateTimeStampServer>(
                                                                         std::make_shared<LocalTimeStampProcessor>(server))});
    EXPECT_EQ(verify(query, chain.getTimeStamp(query)).status, 0);
    // When every server fails, the caller sees the last failure and not the first.
    TimeStampServerChain failing({std::make_shared<Failing>("first"), std::make_shared<Failing>("second")});
    try {
        failing.getTimeStamp(query);
        ADD_FAILURE() << "no failure";
    } catch (const TimeStampException& e) {
        EXPECT_STREQ(e.what(), "second");
    }
    EXPECT_THROW(TimeStampServerChain({}), util::AssertionFailedException);
}

}  // namespace
