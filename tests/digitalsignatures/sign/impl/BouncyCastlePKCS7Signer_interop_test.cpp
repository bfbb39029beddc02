// The CAdES signer against openssl cms and SoftHSM2.
#include "digitalsignatures/sign/impl/BouncyCastlePKCS7Signer.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <fstream>
#include <functional>
#include <set>

#include "digitalsignatures/sign/SignerException.hpp"
#include "digitalsignatures/store/JCAStore.hpp"
#include "digitalsignatures/store/MemoryStore.hpp"
#include "digitalsignatures/store/utils/StoreUtils.hpp"
#include "digitalsignatures/store/PasswordAlias.hpp"
#include "digitalsignatures/util/AssertionFailedException.hpp"
#include "digitalsignatures/util/RequiredException.hpp"
#include "platform/CertPath.hpp"
#include "platform/DerWriter.hpp"
#include "platform/Providers.hpp"
#include "platform/cms/SignedData.hpp"
#include "support/IcpPki.hpp"
#include "support/OpensslTs.hpp"
#include "support/SoftHsm.hpp"
#include "support/TestEnv.hpp"

using namespace digitalsignatures;
using digitalsignatures::sign::PKCS7SignatureParameters;
using digitalsignatures::sign::SignerException;
using digitalsignatures::sign::impl::BouncyCastlePKCS7Signer;
using Bytes = std::vector<std::uint8_t>;

namespace {

// These two conversions copy byte for byte, zero bytes included, so binary packages can pass
// through the string-based file helpers unchanged.
Bytes bytesOf(const std::string& s) { return {s.begin(), s.end()}; }
std::string textOf(const Bytes& b) { return {b.begin(), b.end()}; }

// Keeps spaces and shell characters in a path from splitting the command line. The path itself
// must not hold a single quote.
std::string quoted(const std::filesystem::path& p) { return "'" + p.string() + "'"; }

// The private-key entry of a fixture's PKCS#12 file.
store::StoreEntryPtr p12Entry(const std::string& name) {
    // One name serves three purposes: the file is name.p12, the entry's alias inside it is the
    // same name, and so is the alias the signer later looks up. File and entry share one password.
    const auto p12 = store::utils::StoreUtils::readFile(
        store::KeyStoreType::PKCS12, (testenv::icpPki() / (name + ".p12")).string(), testenv::kIcpP12Password);
    return store::utils::StoreUtils::getPrivateKeyEntry(*p12, name, testenv::kIcpP12Password);
}

// GoogleTest makes a new fixture for each test, so keys and folder are not shared between tests.
// Within one test the file names in dir are reused, and each helper overwrites what it wrote
// before.
class CadesSigner : public ::testing::Test {
protected:
    void SetUp() override {
        const auto pki = testenv::icpPki();
        // The fixtures' certificates are verified through the issuing authority up to the root, so
        // openssl is given both in one CA file.
        testenv::writeFile(dir / "chain.pem",
                           testenv::readFile(pki / "issuing.pem") + testenv::readFile(pki / "root.pem"));
        // Both keys go into the one store, so a test picks its signers by alias alone.
        for (const std::string name : {"person", "company"}) keys->add(p12Entry(name));
    }

    // Builds the parameters for the named signers. No algorithm leaves the choice to the signer,
    // and no store means the fixture's own keys; the aliases are not looked up here, so an unknown
    // name fails only when signing.
    std::shared_ptr<PKCS7SignatureParameters> parameters(std::vector<std::string> names,
                                                        std::optional<std::string> cryptAlg = std::nullopt,
                                                        store::StorePtr from = nullptr) {
        std::vector<store::AliasPtr> aliases;
        for (const auto& n : names) aliases.push_back(std::make_shared<Alias>(n));
        auto p = std::make_shared<PKCS7SignatureParameters>(aliases, from ? from : keys);
        // Set even when absent, which is the case the first row of the mode table tests.
        p->setCryptAlg(std::move(cryptAlg));
        return p;
    }

    // openssl cms -verify -cades: its exit status; the content it gives back.
    testenv::CommandResult opensslVerify(const Bytes& package, const std::filesystem::path& caFile, std::string* back = nullptr) {
        testenv::writeFile(dir / "p.der", textOf(package));
        // Removes the content of an earlier run first, so a verification that writes nothing
        // cannot appear to give back the right bytes.
        std::filesystem::remove(dir / "out.bin");
        // The -binary option stops openssl from translating line endings, and -cades makes it
        // check the signing-certificate attribute as well as the signature.
        auto r = testenv::run("openssl cms -verify -binary -cades -inform DER -in " + quoted(dir / "p.der") +
                              " -CAfile " + quoted(caFile) + " -out " + quoted(dir / "out.bin") + " 2>&1");
        // On failure the caller's string stays as it was, so a test that passes an empty one sees
        // its content comparison fail too.
        if (back && r.status == 0) *back = testenv::readFile(dir / "out.bin");
        return r;
    }

    // Returns openssl's text dump of the package for counting attribute names. The exit status is
    // dropped, so a package openssl cannot read shows up as counts that do not match.
    std::string cmsPrint(const Bytes& package) {
        testenv::writeFile(dir / "print.der", textOf(package));
        return testenv::run("openssl cms -cmsout -print -inform DER -in " + quoted(dir / "print.der")).output;
    }

    testenv::TempDir dir;
    std::shared_ptr<store::MemoryStore> keys = std::make_shared<store::MemoryStore>();
    // The length is given because the text holds a zero byte: 18 characters, the newline, 00 and
    // ff make 21. Built from the pointer alone, the string would stop after 19, and the bytes most
    // likely to be damaged by text handling would be gone.
    const std::string content = std::string("conteudo a assinar\n\x00\xff", 21);
};

// Counts the places where the text occurs. The search resumes one character after each hit, so
// overlapping hits count as well: "aa" is found twice in "aaa".
std::size_t count(const std::string& text, const std::string& what) {
    std::size_t n = 0;
    for (auto at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
    return n;
}

}  // namespace

// Each mode is signed once and then judged three ways: openssl verifies it and returns the
// content, the openssl dump shows one set of attributes per signer, and the signer's own verify
// agrees.
TEST_F(CadesSigner, PackagesVerifyInOpensslWithTheAttributesOfTheMode) {
    struct Case {
        const char* name;
        std::optional<std::string> cryptAlg;
        std::vector<std::string> aliases;
        // The blank and bracket after the name matter: without them the first-version name would
        // also match the start of signingCertificateV2.
        const char* certificateAttribute;
        const char* policy;
    };
    // The rows pin how the algorithm selects the mode: the name is matched without regard to case,
    // and a missing algorithm and SHA512 both lead to the first-version attribute and the same
    // policy.
    const Case cases[] = {
        {"sha1, one alias", std::nullopt, {"person"}, "id-smime-aa-signingCertificate (", "2.16.76.1.7.1.1.1.1"},
        {"sha256 in lower case, two aliases", "sha256withrsa", {"person", "company"},
         "id-smime-aa-signingCertificateV2 (", "2.16.76.1.7.1.1.2.1"},
        {"sha512 selects sha1", "SHA512WITHRSA", {"company"}, "id-smime-aa-signingCertificate (", "2.16.76.1.7.1.1.1.1"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        BouncyCastlePKCS7Signer signer(parameters(c.aliases, c.cryptAlg));
        testing::internal::CaptureStdout();
        const Bytes package = signer.sign(bytesOf(content));
        std::string printed = testing::internal::GetCapturedStdout();
        // The provider line is printed once for each signer, not once for each call.
        EXPECT_EQ(count(printed, "Utilizando PROVIDER : BC\n"), c.aliases.size());
        std::string back;
        const auto r = opensslVerify(package, dir / "chain.pem", &back);
        EXPECT_EQ(r.status, 0) << r.output;
        EXPECT_EQ(back, content);

        const std::string print = cmsPrint(package);
        // The dump has one signerInfos heading and one issuerAndSerialNumber line per signer, so
        // two aliases give 1 + 2 - 1 = 2. A second heading would upset the sum.
        EXPECT_EQ(count(print, "signerInfos:") + count(print, "d.issuerAndSerialNumber:") - 1, c.aliases.size());
        EXPECT_EQ(count(print, "object: contentType"), c.aliases.size()) << print;
        EXPECT_EQ(count(print, "object: signingTime"), c.aliases.size());
        EXPECT_EQ(count(print, "object: messageDigest"), c.aliases.size());
        EXPECT_EQ(count(print, c.certificateAttribute), c.aliases.size());
        EXPECT_EQ(count(print, "object: id-smime-aa-ets-sigPolicyId"), c.aliases.size());
        // Signing alone adds no time stamp, so each signer's unsigned attributes are absent. The
        // line break and the ten blanks are part of openssl's layout.
        EXPECT_EQ(count(print, "unsignedAttrs:\n          <ABSENT>"), c.aliases.size());
        EXPECT_NE(print.find(c.policy), std::string::npos);
        EXPECT_TRUE(signer.verify(bytesOf(content), package));
    }
}

// The private key stays in a PKCS#11 token, so signing has to go through the provider registered
// for it. The test covers both modes, then a provider name that was not registered.
TEST_F(CadesSigner, ATokenKeySignsUnderItsProviderName) {
    testenv::SoftHsm hsm;
    hsm.token("tok", "1234");
    hsm.keyCert("tok", "1234", "signer");
    // The name given here must be the one passed to setProviderName below. Registration is shared
    // by the whole process, which is why the test removes it at the end.
    platform::Providers::add({"SunPKCS11-tok", "name = tok\nlibrary = " + hsm.module() + "\nslotListIndex = 0\n"});
    auto token = std::make_shared<store::JCAStore>(store::KeyStoreType::PKCS11);
    token->read(nullptr, "1234");
    // Runs once with no algorithm and once with SHA256, so both signing-certificate forms are made
    // with the token's key.
    for (const auto& cryptAlg : {std::optional<std::string>(), std::optional<std::string>("SHA256WITHRSA")}) {
        auto p = parameters({"signer"}, cryptAlg, token);
        p->setProviderName("SunPKCS11-tok");
        BouncyCastlePKCS7Signer signer(p);
        testing::internal::CaptureStdout();
        const Bytes package = signer.sign(bytesOf(content));
        // The full output is compared, so a fallback to BC would fail here even if the signature
        // were good.
        EXPECT_EQ(testing::internal::GetCapturedStdout(), "Utilizando PROVIDER : SunPKCS11-tok\n");
        std::string back;
        // The token's certificate is not issued under the fixture chain, so it serves as the CA
        // file itself.
        const auto r = opensslVerify(package, hsm.certPem("signer"), &back);
        EXPECT_EQ(r.status, 0) << r.output;
        EXPECT_EQ(back, content);
    }
    auto p = parameters({"signer"}, std::nullopt, token);
    p->setProviderName("SunPKCS11-other");
    BouncyCastlePKCS7Signer unknown(p);
    testing::internal::CaptureStdout();
    // The key is still reachable in the store; only the provider name is wrong, and that alone
    // must stop the signature.
    EXPECT_THROW(unknown.sign(bytesOf(content)), SignerException);
    testing::internal::GetCapturedStdout();
    platform::Providers::remove("SunPKCS11-tok");
}

TEST_F(CadesSigner, FailuresOfSign) {
    // Building a signer for an unknown alias succeeds; the missing key is noticed when sign runs.
    BouncyCastlePKCS7Signer signer(parameters({"nobody"}));
    testing::internal::CaptureStdout();
    // Written as a try block because the message matters: it has to name the alias that was not
    // found. ADD_FAILURE covers the case in which nothing is thrown.
    try {
        signer.sign(bytesOf(content));
        ADD_FAILURE() << "signed without a key";
    } catch (const SignerException& e) {
        EXPECT_NE(std::string(e.what()).find("PrivateKey not found for alias 'nobody'"), std::string::npos);
    }
    // The signer still has the unknown alias, so this exception type also shows that empty content
    // is refused before any key is looked up.
    EXPECT_THROW(signer.sign(Bytes{}), util::AssertionFailedException);
    // Null parameters are accepted by the constructor and refused at the first use, for signing
    // and for reading alike.
    EXPECT_THROW(BouncyCastlePKCS7Signer(nullptr).sign(bytesOf(content)), util::RequiredException);
    EXPECT_THROW(BouncyCastlePKCS7Signer(nullptr).getSignatures(bytesOf(content)), util::RequiredException);
    // A store or an alias left out fails as a signer failure, not a crash.
    BouncyCastlePKCS7Signer storeless(std::make_shared<PKCS7SignatureParameters>(std::make_shared<Alias>("a"), nullptr));
    EXPECT_THROW(storeless.sign(bytesOf(content)), SignerException);
    testing::internal::GetCapturedStdout();
}

TEST_F(CadesSigner, CoSigningAnOpensslPackageAndOpensslResigningOurs) {
    const auto pki = testenv::icpPki();
    testenv::writeFile(dir / "content.bin", content);
    // The -nodetach option puts the content inside the package, so there is embedded content for
    // the co-signing call to compare with.
    auto r = testenv::run("openssl cms -sign -nodetach -cades -binary -outform DER -in " + quoted(dir / "content.bin") +
                          " -signer " + quoted(pki / "company.pem") + " -inkey " + quoted(pki / "company.key") +
                          " -out " + quoted(dir / "theirs.der") + " 2>&1");
    ASSERT_EQ(r.status, 0) << r.output;
    const Bytes theirs = bytesOf(testenv::readFile(dir / "theirs.der"));

    BouncyCastlePKCS7Signer signer(parameters({"person"}, "SHA256WITHRSA"));
    testing::internal::CaptureStdout();
    // Adds person beside the openssl signer company. The original content is passed in again and
    // has to match what the package holds.
    const Bytes both = signer.cosign(theirs, bytesOf(content), std::make_shared<Alias>("person"));
    testing::internal::GetCapturedStdout();
    r = opensslVerify(both, dir / "chain.pem");
    EXPECT_EQ(r.status, 0) << r.output;
    EXPECT_TRUE(signer.verify(bytesOf(content), both));
    // One signer from openssl and one added here.
    EXPECT_EQ(signer.getSignatures(both).size(), 2u);
    // Their signer travels byte for byte.
    const auto before = platform::cms::SignedDataView::read(theirs);
    const auto after = platform::cms::SignedDataView::read(both);
    bool kept = false;
    // All signers are searched because the added one may sort ahead of the original, so its
    // position is not fixed. The raw encodings are compared: a signer decoded and written anew
    // could change its bytes and lose its signature.
    for (const auto& si : after.signerInfos()) kept = kept || std::ranges::equal(si.raw(), before.signerInfos()[0].raw());
    EXPECT_TRUE(kept);
    // Other content than the package's would break their signer.
    EXPECT_THROW(signer.cosign(theirs, bytesOf("other"), std::make_shared<Alias>("person")), SignerException);

    // openssl adds a signer to ours.
    testing::internal::CaptureStdout();
    const Bytes ours = signer.sign(bytesOf(content));
    testing::internal::GetCapturedStdout();
    testenv::writeFile(dir / "ours.der", textOf(ours));
    // The reverse direction: openssl has to read our package well enough to add company to it and
    // leave person's signature valid.
    r = testenv::run("openssl cms -resign -cades -binary -inform DER -outform DER -in " + quoted(dir / "ours.der") +
                     " -signer " + quoted(pki / "company.pem") + " -inkey " + quoted(pki / "company.key") + " -out " +
                     quoted(dir / "resigned.der") + " 2>&1");
    ASSERT_EQ(r.status, 0) << r.output;
    const Bytes resigned = bytesOf(testenv::readFile(dir / "resigned.der"));
    EXPECT_TRUE(signer.verify(bytesOf(content), resigned));
    EXPECT_EQ(signer.getSignatures(resigned).size(), 2u);

    // Two packages merged around their content.
    const Bytes merged = signer.coSignInCMSPackage(ours, bytesOf(content), theirs);
    r = opensslVerify(merged, dir / "chain.pem");
    EXPECT_EQ(r.status, 0) << r.output;
    EXPECT_EQ(signer.getSignatures(merged).size(), 2u);
}

TEST_F(CadesSigner, SignatureReports) {
    BouncyCastlePKCS7Signer signer(parameters({"person", "company"}, "SHA256WITHRSA"));
    testing::internal::CaptureStdout();
    // A signing time holds whole seconds. Signing at 12:00:00.7 records 12:00:00, which is earlier
    // than the clock reading, so one second of slack keeps the comparison below true.
    const auto before = std::chrono::system_clock::now() - std::chrono::seconds(1);
    const Bytes package = signer.sign(bytesOf(content));
    testing::internal::GetCapturedStdout();
    const auto reports = signer.getSignatures(package);
    ASSERT_EQ(reports.size(), 2u);
    std::set<std::string> subjects;
    for (const auto& report : reports) {
        // Each signer has a report of its own with one signatory, so two signers do not end up
        // together in a single report.
        ASSERT_EQ(report.getSignatories().size(), 1u);
        EXPECT_EQ(report.getValid(), true);
        ASSERT_TRUE(report.getDate());
        EXPECT_GE(*report.getDate(), before);
        EXPECT_FALSE(report.getTimeStamp());
        const auto& signatory = report.getSignatories()[0];
        subjects.insert(*signatory.getSubject());
        EXPECT_EQ(signatory.getIssuer(), signatory.getCertificate()->getIssuerCommonName());
    }
    // Distinct subjects prove that the two reports describe different signers, not the first one
    // twice.
    EXPECT_EQ(subjects.size(), 2u);
}

namespace {

// A token from openssl ts over the bytes (by default carrying its certificate).
Bytes tokenOver(const testenv::OpensslTsa& tsa, const Bytes& data, const std::string& query = "-sha256 -cert") {
    // A time-stamp reply is a SEQUENCE of a status and the token, so the token is element 1. A
    // refused request has no such element, and at() then fails instead of returning something
    // else.
    const Bytes reply = tsa.reply(testenv::opensslTsQuery(textOf(data), query));
    const auto parts = platform::der::readSingle(reply).elements();
    return {parts.at(1).raw().begin(), parts.at(1).raw().end()};
}

// The package with each signer carrying only the token made for it (by its index).
Bytes withTokens(const Bytes& package, const std::function<Bytes(std::size_t)>& tokenFor) {
    // Rebuilds the package with the same content, certificates and signers, then exchanges each
    // signer for a copy with new unsigned attributes. These lie outside the signature, so the
    // signatures stay valid. The package must embed its content.
    const auto view = platform::cms::SignedDataView::read(package);
    platform::cms::SignedDataBuilder builder(view.contentType());
    builder.setContent(*view.content());
    builder.addAllFrom(view);
    for (std::size_t i = 0; i < view.signerInfos().size(); ++i) {
        const platform::cms::Attribute attribute{std::string(platform::cms::oid::SignatureTimeStampToken), {tokenFor(i)}};
        // Index i means the same signer in the view and in the builder, because addAllFrom took
        // them over from that view.
        builder.replaceSignerInfo(i, view.signerInfo(i).withUnsignedAttributes({attribute}));
    }
    return builder.encode();
}

// The token with one more certificate in its set (outside what it signs).
Bytes withCertificate(const Bytes& token, const Bytes& certificate) {
    const auto view = platform::cms::SignedDataView::read(token);
    // A token is itself a signed package whose content type is not plain data. The type has to be
    // carried over, since the token's signed attributes name it.
    platform::cms::SignedDataBuilder builder(view.contentType());
    builder.setContent(*view.content());
    builder.addAllFrom(view);
    builder.addCertificate(certificate);
    return builder.encode();
}

}  // namespace

TEST_F(CadesSigner, VerifyTable) {
    BouncyCastlePKCS7Signer signer(parameters({"person", "company"}, "SHA256WITHRSA"));
    testing::internal::CaptureStdout();
    const Bytes package = signer.sign(bytesOf(content));
    testing::internal::GetCapturedStdout();
    const auto view = platform::cms::SignedDataView::read(package);
    // Read from the finished package rather than in the order of the aliases, because the signers
    // may be sorted when it is encoded.
    const Bytes firstSignature = view.signerInfo(0).signature();
    const Bytes secondSignature = view.signerInfo(1).signature();

    const testenv::OpensslTsa tsa;
    const Bytes issuing = testenv::icpDer("issuing");
    // Both signers stamped (stamping makes a signer sort after an unstamped
    // one, so the first signer carries a token only when both do); `over`
    // picks the signature each token is made over, by the signer's index.
    const Bytes signatures[] = {firstSignature, secondSignature};
    // Each variant starts again from the same unstamped package, so nothing from one carries over
    // to another.
    const auto stamped = [&](const std::function<Bytes(std::size_t)>& tokenFor) { return withTokens(package, tokenFor); };
    const Bytes own = stamped([&](std::size_t i) { return tokenOver(tsa, signatures[i]); });
    // 1 - i swaps the two: signer 0 gets a token over signature 1 and the other way round. Each
    // token is intact in itself and fails only because it covers the wrong signature.
    const Bytes moved = stamped([&](std::size_t i) { return tokenOver(tsa, signatures[1 - i]); });
    // The token's set now holds a further certificate beside the authority's, so the check must
    // not depend on there being just one.
    const Bytes withChain = stamped([&](std::size_t i) { return withCertificate(tokenOver(tsa, signatures[i]), issuing); });

    // The byte of the package at the end of the first signature value, and one inside the content.
    const auto at = [&](const Bytes& what) {
        return static_cast<std::size_t>(std::search(package.begin(), package.end(), what.begin(), what.end()) -
                                        package.begin());
    };
    Bytes alteredSignature = package;
    // Flips the lowest bit of the signature's last byte. The length stays the same, so the package
    // still decodes and the change can only show in the signature check.
    alteredSignature[at(firstSignature) + firstSignature.size() - 1] ^= 0x01;
    Bytes alteredContent = package;
    // Offset 3 is the t of "conteudo"; 0x74 becomes 0x75, which makes it "conueudo". The signature
    // itself is untouched.
    alteredContent[at(bytesOf(content)) + 3] ^= 0x01;
    // A well-formed package with content but no signer at all, for the row that expects an
    // exception rather than a vacuous true.
    platform::cms::SignedDataBuilder empty;
    empty.setContent(bytesOf(content));

    // The answer has three outcomes: true, false, or absent for an exception. The report flag is
    // separate because a false answer may also come without any text on standard error.
    struct Row {
        const char* name;
        Bytes package;
        std::string data;
        std::optional<bool> answer;  // absent: raises SignerException
        bool report = false;         // a failure report on standard error
    };
    // Two rows look alike but end differently: content altered inside the package raises an
    // exception, while an intact package checked against other data answers false.
    const Row rows[] = {
        {"as signed", package, content, true},
        {"altered signature value", alteredSignature, content, false},
        {"altered content", alteredContent, content, std::nullopt},
        {"other data", package, "outro conteudo", false},
        {"its own token", own, content, true},
        {"a token moved from another signer", moved, content, false, true},
        {"a token carrying its chain", withChain, content, true},
        {"no signers", empty.encode(), content, std::nullopt},
        {"no package", bytesOf("not a package"), content, std::nullopt},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        testing::internal::CaptureStderr();
        if (row.answer) EXPECT_EQ(signer.verify(bytesOf(row.data), row.package), *row.answer);
        else EXPECT_THROW(signer.verify(bytesOf(row.data), row.package), SignerException);
        // Holds for the throwing rows too: they explain themselves through the exception and print
        // nothing.
        EXPECT_EQ(testing::internal::GetCapturedStderr().empty(), !row.report);
    }
    // The stamped package passes openssl, and its token openssl ts over the signature it stamps.
    auto r = opensslVerify(own, dir / "chain.pem");
    EXPECT_EQ(r.status, 0) << r.output;
    const auto stampedSigner = platform::cms::SignedDataView::read(own).signerInfo(0);
    const auto token = platform::cms::findAttributeValue(*stampedSigner.unsignedAttributes(),
                                                         platform::cms::oid::SignatureTimeStampToken);
    ASSERT_TRUE(token);
    // A signature time stamp covers the signature value and not the content, so the signature
    // bytes are what openssl ts is given as data.
    testenv::writeFile(dir / "sig.bin", textOf(stampedSigner.signature()));
    // The -token_in option is needed because this is the bare token taken from the attribute, not
    // a whole reply.
    r = testenv::opensslTsVerify(Bytes(token->raw().begin(), token->raw().end()),
                                 "-token_in -data " + quoted(dir / "sig.bin") + " -CAfile " +
                                     quoted(tsa.pki() / "root.pem") + " -untrusted " + quoted(tsa.pki() / "issuing.pem"));
    EXPECT_EQ(r.status, 0) << r.output;
}

// verify binds each signer to the certificate its signing-certificate
// attribute names; with anchors it also wants the signer's and the first
// signer's authority's certificates to chain to them, and then checks a
// token that leaves its certificate out against the anchors' certificates.
TEST_F(CadesSigner, VerifyBindsTheCertificateAndWithAnchorsChecksTrust) {
    // Made before the signing time, so that they are valid at it.
    const auto forged = testenv::icpForged();
    BouncyCastlePKCS7Signer signer(parameters({"person"}, "SHA256WITHRSA"));
    testing::internal::CaptureStdout();
    const Bytes package = signer.sign(bytesOf(content));
    testing::internal::GetCapturedStdout();
    const auto view = platform::cms::SignedDataView::read(package);
    const Bytes signatureValue = view.signerInfo(0).signature();
    // The signer as it was, beside other certificates than its own.
    const auto carrying = [&](const std::vector<std::string>& certificates) {
        platform::cms::SignedDataBuilder builder;
        builder.setContent(bytesOf(content));
        // The signer's bytes go in unchanged, so its signature still holds. What varies between
        // rows is the set of certificates offered beside it.
        builder.addSignerInfo(view.signerInfos()[0].raw());
        for (const auto& name : certificates) builder.addCertificate(bytesOf(testenv::readFile(forged / (name + ".der"))));
        return builder.encode();
    };
    const testenv::OpensslTsa tsa;
    // A second authority whose certificate comes from the forged folder. Its tokens are sound in
    // themselves but do not chain to the root used below.
    testenv::OpensslTsaOptions self;
    self.certificate = "forged-tsa";
    self.folder = forged;
    const testenv::OpensslTsa selfMade(self);
    // Hands the same token to each signer index, which is enough because this package has one
    // signer.
    const auto stampedWith = [&](const Bytes& token) { return withTokens(package, [&](std::size_t) { return token; }); };

    const auto root = std::make_shared<const platform::TrustAnchors>(platform::TrustAnchors::fromFile((forged / "root.pem").string()));
    // Holds the authority's own certificate as well as the root, so that a token which leaves the
    // certificate out can be matched to it.
    const auto rootAndAuthority = std::make_shared<const platform::TrustAnchors>(std::vector<platform::X509CertificatePtr>{
        platform::X509Certificate::fromDer(bytesOf(testenv::readFile(forged / "root.der"))),
        platform::X509Certificate::fromDer(bytesOf(testenv::readFile(tsa.pki() / "tsa.der")))});
    // Null means that no anchors are given: verify then checks integrity and the certificate
    // binding, and leaves trust aside.
    const std::shared_ptr<const platform::TrustAnchors> none;
    // Shares a pointer without owning it: the empty first argument means nothing is deleted when
    // the last copy goes away. The object behind the reference must therefore outlive the rows.
    const auto embedded = std::shared_ptr<const platform::TrustAnchors>(std::shared_ptr<void>(), &platform::TrustAnchors::embedded());

    struct Row {
        const char* name;
        Bytes package;
        std::shared_ptr<const platform::TrustAnchors> anchors;
        bool answer;
    };
    // The rows work in groups. The token without its certificate is refused with no anchors and
    // with the root alone, and accepted once the anchors hold that certificate. The self-made
    // authority's token is accepted on integrity and refused under the root.
    const Row rows[] = {
        {"as signed, integrity only", package, none, true},
        {"as signed, under its root", package, root, true},
        {"as signed, under anchors that do not hold its root", package, embedded, false},
        {"the same key's certificate of another person", carrying({"swap-person", "lookalike"}), none, false},
        {"a token leaving its certificate out, integrity only", stampedWith(tokenOver(tsa, signatureValue, "-sha256")), none,
         false},
        {"a token leaving its certificate out, the anchors without it",
         stampedWith(tokenOver(tsa, signatureValue, "-sha256")), root, false},
        {"a token leaving its certificate out, the anchors holding it",
         stampedWith(tokenOver(tsa, signatureValue, "-sha256")), rootAndAuthority, true},
        {"a self-made authority's token, integrity only", stampedWith(tokenOver(selfMade, signatureValue)), none, true},
        {"a self-made authority's token, under the root", stampedWith(tokenOver(selfMade, signatureValue)), root, false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // Anchors are set on the parameters, so each row takes a new set and none is left over
        // from the row before.
        auto p = parameters({"person"});
        p->setTrustAnchors(row.anchors);
        testing::internal::CaptureStderr();
        EXPECT_EQ(BouncyCastlePKCS7Signer(p).verify(bytesOf(content), row.package), row.answer);
        // A refusal says why.
        EXPECT_EQ(testing::internal::GetCapturedStderr().empty(), row.answer);
    }
}

TEST_F(CadesSigner, VerifyLooksForTheTimeStampOnlyInTheUnsignedAttributes) {
    // A signature-time-stamp attribute among the signed attributes is signed
    // content, not the signer's time stamp: verify does not read it.
    const auto entry = std::dynamic_pointer_cast<const store::PrivateKeyEntry>(p12Entry("person"));
    ASSERT_TRUE(entry);
    platform::cms::SignedDataBuilder builder;
    builder.setContent(bytesOf(content));
    platform::cms::SignerSetup setup;
    setup.certificate = entry->getChain()->front();
    // The value is a DER NULL, which is no token, so any attempt to read it as one would show up
    // as a failure or a message.
    setup.signedAttributes.push_back({std::string(platform::cms::oid::SignatureTimeStampToken), {platform::der::null()}});
    builder.addSigner(setup, *entry->getValue());
    for (const auto& certificate : *entry->getChain()) builder.addCertificate(*certificate);
    const Bytes package = builder.encode();

    BouncyCastlePKCS7Signer signer(parameters({"person"}));
    testing::internal::CaptureStderr();
    EXPECT_TRUE(signer.verify(bytesOf(content), package));
    // An empty error stream shows that the attribute was passed over, not tried and forgiven.
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
    // The reports look in the signed attributes too, and find no token there.
    EXPECT_THROW(signer.getSignatures(package), SignerException);
}

TEST_F(CadesSigner, ReportsOfOpensslPackages) {
    const auto pki = testenv::icpPki();
    testenv::writeFile(dir / "content.bin", content);
    // Makes a self-signed certificate whose subject has no common name, which the fixture chain
    // does not offer.
    auto r = testenv::run("openssl req -x509 -newkey rsa:2048 -nodes -days 30 -subj '/C=BR/O=Org A/OU=Unit B' -keyout " +
                          quoted(dir / "nocn.key") + " -out " + quoted(dir / "nocn.pem") + " 2>&1");
    ASSERT_EQ(r.status, 0) << r.output;
    const auto opensslSign = [&](const std::string& name, const std::filesystem::path& cert,
                                 const std::filesystem::path& key, const std::string& options) {
        auto s = testenv::run("openssl cms -sign -nodetach -binary -outform DER " + options + " -in " +
                              quoted(dir / "content.bin") + " -signer " + quoted(cert) + " -inkey " + quoted(key) +
                              " -out " + quoted(dir / name) + " 2>&1");
        // EXPECT and not ASSERT, because ASSERT needs a function that returns nothing and this
        // lambda returns the package.
        EXPECT_EQ(s.status, 0) << s.output;
        return bytesOf(testenv::readFile(dir / name));
    };
    BouncyCastlePKCS7Signer signer(parameters({"person"}));

    auto reports = signer.getSignatures(opensslSign("nocn.der", dir / "nocn.pem", dir / "nocn.key", ""));
    ASSERT_EQ(reports.size(), 1u);
    ASSERT_EQ(reports[0].getSignatories().size(), 1u);
    // With no common name to show, the report falls back to the whole distinguished name. Issuer
    // and subject agree because the certificate is self-signed.
    EXPECT_EQ(reports[0].getSignatories()[0].getSubject(), "C=BR,O=Org A,OU=Unit B");
    EXPECT_EQ(reports[0].getSignatories()[0].getIssuer(), "C=BR,O=Org A,OU=Unit B");
    // Valid although no authority vouches for the certificate: no anchors were set.
    EXPECT_EQ(reports[0].getValid(), true);

    // A signer whose certificate the package lacks, and one without signing time.
    reports = signer.getSignatures(
        opensslSign("nocerts.der", pki / "company.pem", pki / "company.key", "-nocerts -noattr"));
    ASSERT_EQ(reports.size(), 1u);
    // Without the certificate there is no one to name and no key to check with, so the report
    // stays, with no signatory and marked invalid, instead of the call failing.
    EXPECT_TRUE(reports[0].getSignatories().empty());
    EXPECT_EQ(reports[0].getValid(), false);
    // The -noattr option drops the signed attributes, and the signing time with them.
    EXPECT_FALSE(reports[0].getDate());
}

TEST_F(CadesSigner, ASigningTimeFrom2050ReadsAsGeneralizedTime) {
    // Written by the assembler as GeneralizedTime; the certificate is not
    // valid then, so the signer reports invalid rather than failing the list.
    const auto entry = std::dynamic_pointer_cast<const store::PrivateKeyEntry>(
        keys->get(std::make_shared<Alias>("person"), store::StoreEntryType::PRIVATE_KEY));
    ASSERT_TRUE(entry);
    platform::cms::SignerSetup setup;
    // Must be set before the signing time, which is worked out from this certificate's end date.
    setup.certificate = entry->getChain()->front();
    // 2050-12-31, or the day after the certificate ends when that is later.
    setup.signingTime = std::max<platform::DateValue>(platform::DateValue(std::chrono::milliseconds(2'556'143'999'000)),
                                 std::chrono::floor<std::chrono::seconds>(setup.certificate->getNotAfter()) +
                                     std::chrono::days(1));
    platform::cms::SignedDataBuilder builder;
    builder.setContent(bytesOf(content));
    builder.addSigner(setup, *entry->getValue());
    builder.addCertificate(*setup.certificate);
    const Bytes package = builder.encode();
    BouncyCastlePKCS7Signer signer(parameters({"person"}));
    const auto reports = signer.getSignatures(package);
    ASSERT_EQ(reports.size(), 1u);
    // An exact match is possible because both candidate times are whole seconds, which is all the
    // encoded time can hold.
    EXPECT_EQ(reports[0].getDate(), setup.signingTime);
    EXPECT_EQ(reports[0].getValid(), false);
    // The same package is handled differently by the two calls: getSignatures lists the signer as
    // invalid, while verify raises an exception.
    EXPECT_THROW(signer.verify(bytesOf(content), package), SignerException);
}
