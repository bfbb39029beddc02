// The CAdES signer's signature time stamps, from openssl ts -reply behind a
// loopback HTTP authority.
#include <gtest/gtest.h>

#include <atomic>
#include <fstream>

#include "digitalsignatures/sign/SignerException.hpp"
#include "digitalsignatures/sign/impl/BouncyCastlePKCS7Signer.hpp"
#include "digitalsignatures/store/JCAStore.hpp"
#include "digitalsignatures/store/MemoryStore.hpp"
#include "digitalsignatures/store/utils/StoreUtils.hpp"
#include "digitalsignatures/store/PasswordAlias.hpp"
#include "digitalsignatures/timestamp/impl/URLTimeStampClient.hpp"
#include "platform/Providers.hpp"
#include "platform/cms/SignedData.hpp"
#include "support/IcpPki.hpp"
#include "support/LoopbackHttpServer.hpp"
#include "support/OpensslTs.hpp"
#include "support/SoftHsm.hpp"
#include "support/TestEnv.hpp"

using namespace digitalsignatures;
using digitalsignatures::sign::PKCS7SignatureParameters;
using digitalsignatures::sign::SignerException;
using digitalsignatures::sign::impl::BouncyCastlePKCS7Signer;
using Bytes = std::vector<std::uint8_t>;
namespace cms = platform::cms;

namespace {

Bytes bytesOf(const std::string& s) { return {s.begin(), s.end()}; }
std::string textOf(const Bytes& b) { return {b.begin(), b.end()}; }
// Single quotes keep a path with blanks in one piece when it is put into a shell command.
std::string quoted(const std::filesystem::path& p) { return "'" + p.string() + "'"; }

// The private-key entry of a fixture's PKCS#12 file.
store::StoreEntryPtr p12Entry(const std::string& name) {
    // The fixture's name serves twice, as the file name and as the alias inside the file.
    const auto p12 = store::utils::StoreUtils::readFile(
        store::KeyStoreType::PKCS12, (testenv::icpPki() / (name + ".p12")).string(), testenv::kIcpP12Password);
    return store::utils::StoreUtils::getPrivateKeyEntry(*p12, name, testenv::kIcpP12Password);
}

// A client that counts its calls and hands them to the real one.
class CountingClient : public timestamp::TimeStampClient {
public:
    explicit CountingClient(std::shared_ptr<timestamp::TimeStampClient> inner) : inner_(std::move(inner)) {}
    std::unique_ptr<timestamp::TimeStamp> getTimeStamp(const std::vector<std::uint8_t>& data) override {
        // Counted before forwarding, so a request that fails is included.
        ++calls;
        return inner_->getTimeStamp(data);
    }
    std::atomic<int> calls{0};

private:
    std::shared_ptr<timestamp::TimeStampClient> inner_;
};

// The signature-time-stamp token of a signer, absent when it has none.
std::optional<Bytes> tokenOf(const cms::SignerInfoView& signer) {
    // A signer without unsigned attributes and one with others but no token both give an absent
    // result.
    if (!signer.unsignedAttributes()) return std::nullopt;
    const auto value = cms::findAttributeValue(*signer.unsignedAttributes(), cms::oid::SignatureTimeStampToken);
    if (!value) return std::nullopt;
    // Copies the token's full encoding, header included, as the verification command takes it as a
    // file of its own.
    return Bytes(value->raw().begin(), value->raw().end());
}

// Counts attributes, not values; a signer whose attribute set is missing counts as 0.
std::size_t unsignedCount(const cms::SignerInfoView& signer) {
    return signer.unsignedAttributes() ? signer.unsignedAttributes()->elements().size() : 0;
}

// Requires a signer that carries the policy attribute, as the result is dereferenced directly. The
// first element of the attribute's value is the policy's OID.
std::string policyOf(const cms::SignerInfoView& signer) {
    const auto value = cms::findAttributeValue(*signer.signedAttributes(), "1.2.840.113549.1.9.16.2.15");
    return value->elements().at(0).oid();
}

// Sets up two signers' keys, a time-stamp authority and the client that reaches it. Tests choose
// per case whether the client is attached to the parameters, which is what turns stamping on and
// off.
class StampedSigning : public ::testing::Test {
protected:
    void SetUp() override {
        const auto pki = testenv::icpPki();
        // The issuing certificate and the root go into one file, which the package verification
        // passes as its CA file.
        testenv::writeFile(dir / "chain.pem",
                           testenv::readFile(pki / "issuing.pem") + testenv::readFile(pki / "root.pem"));
        for (const std::string name : {"person", "company"}) keys->add(p12Entry(name));
        // A request travels from the counter to the URL client, over HTTP to the loopback server,
        // and from there to the openssl authority.
        client = std::make_shared<CountingClient>(std::make_shared<timestamp::impl::URLTimeStampClient>(http.url("/tsa")));
        // Holds back what the code prints during a test. TearDown has to end the capture, because
        // Google Test aborts when a second one is started on the same stream.
        testing::internal::CaptureStdout();
    }
    void TearDown() override { testing::internal::GetCapturedStdout(); }

    // The order of the names is the order of the aliases handed to the signer. All parameter
    // objects of a test share the same key store.
    std::shared_ptr<PKCS7SignatureParameters> parameters(std::vector<std::string> names) {
        std::vector<store::AliasPtr> aliases;
        for (const auto& n : names) aliases.push_back(std::make_shared<Alias>(n));
        return std::make_shared<PKCS7SignatureParameters>(aliases, keys);
    }

    // Checks the package with an independent implementation. The content is embedded, so none is
    // supplied; -cades adds the check of the signing-certificate attribute, and -binary prevents
    // line-end conversion.
    testenv::CommandResult opensslVerify(const Bytes& package) {
        testenv::writeFile(dir / "p.der", textOf(package));
        return testenv::run("openssl cms -verify -binary -cades -inform DER -in " + quoted(dir / "p.der") +
                            " -CAfile " + quoted(dir / "chain.pem") + " -out /dev/null 2>&1");
    }

    // openssl ts -verify of a signer's token over its signature value.
    testenv::CommandResult opensslTokenVerify(const cms::SignerInfoView& signer) {
        // A signature time stamp covers the signature value and not the signed content, so those
        // bytes are the data to verify.
        testenv::writeFile(dir / "sig.bin", textOf(signer.signature()));
        // The signer has to carry a token, as the optional is dereferenced. -token_in tells
        // openssl that the input is a bare token and not a full time-stamp response.
        return testenv::opensslTsVerify(*tokenOf(signer), "-token_in -data " + quoted(dir / "sig.bin") + " -CAfile " +
                                                              quoted(tsa.pki() / "root.pem") + " -untrusted " +
                                                              quoted(tsa.pki() / "issuing.pem"));
    }

    testenv::TempDir dir;
    std::shared_ptr<store::MemoryStore> keys = std::make_shared<store::MemoryStore>();
    // Declared before the server, whose handler uses it. Members are destroyed in reverse order,
    // so the server goes first and can't call an authority that no longer exists.
    testenv::OpensslTsa tsa;
    // Answers a request by passing its body to the authority and returning the reply under the
    // content type for time-stamp responses.
    testenv::LoopbackHttpServer http{[this](const testenv::HttpRequestSeen& r) {
        return testenv::LoopbackHttpServer::response(200, testenv::tsTextOf(tsa.reply(testenv::tsBytesOf(r.body))),
                                                     {{"Content-Type", "application/timestamp-reply"}});
    }};
    std::shared_ptr<CountingClient> client;
    const std::string content = "conteudo carimbado";
};

}  // namespace

TEST_F(StampedSigning, EachSignerCarriesATokenOverItsOwnSignature) {
    // Without a crypt algorithm the signer uses SHA-1 and the 1.1 policy; with SHA256WITHRSA it
    // uses the 2.1 policy. Both paths have to produce valid stamps.
    for (const auto& cryptAlg : {std::optional<std::string>(), std::optional<std::string>("SHA256WITHRSA")}) {
        SCOPED_TRACE(cryptAlg.value_or("sha1"));
        auto p = parameters({"person", "company"});
        p->setCryptAlg(cryptAlg);
        p->setTimeStampClient(client);
        BouncyCastlePKCS7Signer signer(p);
        const Bytes package = signer.sign(bytesOf(content));
        auto r = opensslVerify(package);
        EXPECT_EQ(r.status, 0) << r.output;
        const auto view = cms::SignedDataView::read(package);
        ASSERT_EQ(view.signerInfos().size(), 2u);
        for (std::size_t i = 0; i < 2; ++i) {
            const auto si = view.signerInfo(i);
            // The token is the only unsigned attribute of a freshly stamped signer.
            EXPECT_EQ(unsignedCount(si), 1u);
            // Each token is checked against the signature of the signer that carries it, so a
            // token shared by both or attached to the wrong one would fail.
            r = opensslTokenVerify(si);
            EXPECT_EQ(r.status, 0) << r.output;
            // Attaching a client selects the time-stamped policy although no flag was set.
            EXPECT_EQ(policyOf(si), cryptAlg ? "2.16.76.1.7.1.2.2.1" : "2.16.76.1.7.1.2.1.1");  // AD-RT
        }
        EXPECT_TRUE(signer.verify(bytesOf(content), package));
        // The library's own report has to agree with openssl: a stamp is present for both signers
        // and the signature is valid.
        for (const auto& report : signer.getSignatures(package)) {
            ASSERT_TRUE(report.getTimeStamp());
            EXPECT_EQ(report.getTimeStamp()->getCertificates().size(), 1u);
            EXPECT_EQ(report.getValid(), true);
        }
    }
}

TEST_F(StampedSigning, PolicyFlags) {
    auto p = parameters({"person"});
    // Asks for the time-stamped policy while no client is attached: the flag decides the policy
    // OID, the client decides whether there is a token.
    p->setUseTimestamp(true);
    BouncyCastlePKCS7Signer signer(p);
    const Bytes unstamped = signer.sign(bytesOf(content));
    auto si = cms::SignedDataView::read(unstamped).signerInfo(0);
    EXPECT_EQ(policyOf(si), "2.16.76.1.7.1.2.1.1");  // AD-RT, no token
    EXPECT_FALSE(si.unsignedAttributes());

    // The signer shares this parameter object and reads it at each signing, so changing flags here
    // affects the next call without building a new signer.
    p->setUseTimestamp(false);
    // Keeps the basic policy even though a client is attached; with the client alone the policy
    // would be the time-stamped one, as in the first test.
    p->setUseTimestampForADRB(true);
    p->setTimeStampClient(client);
    const Bytes package = signer.sign(bytesOf(content));
    si = cms::SignedDataView::read(package).signerInfo(0);
    EXPECT_EQ(policyOf(si), "2.16.76.1.7.1.1.1.1");  // AD-RB, with a token
    EXPECT_TRUE(tokenOf(si));
}

TEST_F(StampedSigning, CoSigningStampsOnlyTheNewSigner) {
    auto p = parameters({"person"});
    BouncyCastlePKCS7Signer signer(p);
    // Signed before the client is attached, so the first signer has no token.
    const Bytes first = signer.sign(bytesOf(content));
    p->setTimeStampClient(client);
    // The same person signs again. This adds a second signer entry and does not replace the first.
    const Bytes both = signer.cosign(first, bytesOf(content), std::make_shared<Alias>("person"));
    const auto view = cms::SignedDataView::read(both);
    ASSERT_EQ(view.signerInfos().size(), 2u);
    int stamped = 0;
    // Counts tokens over both signers instead of testing fixed positions, so the result does not
    // depend on the order in which the entries are encoded.
    for (std::size_t i = 0; i < 2; ++i) stamped += tokenOf(view.signerInfo(i)) ? 1 : 0;
    EXPECT_EQ(stamped, 1);
    // One call shows that the existing signer was neither stamped nor asked about.
    EXPECT_EQ(client->calls, 1);
    auto r = opensslVerify(both);
    // The first signature must still verify after the package was rebuilt with a second one.
    EXPECT_EQ(r.status, 0) << r.output;
}

TEST_F(StampedSigning, TimeStampingAFinishedPackage) {
    auto p = parameters({"person", "company"});
    BouncyCastlePKCS7Signer signer(p);
    // Both signers start unstamped, so later differences come from timestampPKCS7 alone.
    const Bytes package = signer.sign(bytesOf(content));
    p->setTimeStampClient(client);
    const auto person = platform::X509Certificate::fromDer(testenv::icpDer("person"));

    // A signer that already has another unsigned attribute keeps it.
    const auto view = cms::SignedDataView::read(package);
    // Rebuilds the package with one signer changed: content first, then everything from the
    // original, and finally the replacement at the matching index.
    cms::SignedDataBuilder builder;
    builder.setContent(*view.content());
    builder.addAllFrom(view);
    // A placeholder attribute whose value, 05 00, is a DER NULL. Unsigned attributes are outside
    // the signature, so adding it does not invalidate anything.
    const cms::Attribute note{"1.2.3.4", {{0x05, 0x00}}};
    for (std::size_t i = 0; i < 2; ++i)
        if (view.signerInfo(i).sidMatches(*person))
            builder.replaceSignerInfo(i, view.signerInfo(i).withUnsignedAttributes({note}));
    const Bytes noted = builder.encode();

    // The serial number picks the signer to stamp; the other signer has to come through unchanged.
    const Bytes stamped = signer.timestampPKCS7(noted, person->getSerialNumber());
    EXPECT_EQ(client->calls, 1);
    const auto after = cms::SignedDataView::read(stamped);
    for (std::size_t i = 0; i < 2; ++i) {
        const auto si = after.signerInfo(i);
        if (si.sidMatches(*person)) {
            // The note added above plus the new token. A count of 1 would mean that stamping had
            // overwritten the existing attributes.
            EXPECT_EQ(unsignedCount(si), 2u);
            const auto r = opensslTokenVerify(si);
            EXPECT_EQ(r.status, 0) << r.output;
        } else {
            EXPECT_FALSE(si.unsignedAttributes());
        }
    }
    auto r = opensslVerify(stamped);
    EXPECT_EQ(r.status, 0) << r.output;
    EXPECT_TRUE(signer.verify(bytesOf(content), stamped));

    // Already stamped: unchanged, the client not asked.
    EXPECT_EQ(signer.timestampPKCS7(stamped, person->getSerialNumber()), stamped);
    // The count has not moved since the first stamping, so the repeated call returned before
    // contacting the authority.
    EXPECT_EQ(client->calls, 1);
    // No signer of that serial number.
    EXPECT_THROW(signer.timestampPKCS7(stamped, platform::BigInteger(7)), SignerException);
}

// Covers a private key held in a PKCS#11 token, where signing goes through the provider and not
// through key bytes in memory.
TEST_F(StampedSigning, ATokenKeyWithAClient) {
    testenv::SoftHsm hsm;
    hsm.token("tok", "1234");
    // The label given here is the alias by which the signer finds the key below.
    hsm.keyCert("tok", "1234", "signer");
    // Registers the software token's library as a provider. This has to come before the store is
    // read, since the PKCS11 store gets its keys through a provider.
    platform::Providers::add({"SunPKCS11-stamped", "name = tok\nlibrary = " + hsm.module() + "\nslotListIndex = 0\n"});
    auto token = std::make_shared<store::JCAStore>(store::KeyStoreType::PKCS11);
    // There is no stream to read, as the keys are in the token; the PIN takes the place of a store
    // password.
    token->read(nullptr, "1234");
    for (const auto& cryptAlg : {std::optional<std::string>(), std::optional<std::string>("SHA256WITHRSA")}) {
        SCOPED_TRACE(cryptAlg.value_or("sha1"));
        auto p = std::make_shared<PKCS7SignatureParameters>(std::make_shared<Alias>("signer"), token);
        p->setCryptAlg(cryptAlg);
        p->setTimeStampClient(client);
        BouncyCastlePKCS7Signer signer(p);
        const Bytes package = signer.sign(bytesOf(content));
        testenv::writeFile(dir / "t.der", textOf(package));
        // The key's own certificate is the trust anchor here, unlike the fixture's chain, which is
        // why opensslVerify is not reused. The content is also written out for comparison.
        auto r = testenv::run("openssl cms -verify -binary -cades -inform DER -in " + quoted(dir / "t.der") +
                              " -CAfile " + quoted(hsm.certPem("signer")) + " -out " + quoted(dir / "back.bin") + " 2>&1");
        EXPECT_EQ(r.status, 0) << r.output;
        // The content that openssl extracts has to match what was signed, byte for byte.
        EXPECT_EQ(testenv::readFile(dir / "back.bin"), content);
        r = opensslTokenVerify(cms::SignedDataView::read(package).signerInfo(0));
        EXPECT_EQ(r.status, 0) << r.output;
        EXPECT_TRUE(signer.verify(bytesOf(content), package));
    }
    // Providers are registered for the whole process, so this one is taken out before the token it
    // refers to is destroyed at the end of the test.
    platform::Providers::remove("SunPKCS11-stamped");
}
