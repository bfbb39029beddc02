#include "digitalsignatures/applet/TestPKCS7.hpp"

#include <chrono>
#include <fstream>
#include <iostream>
#include <iterator>
#include <sstream>

#include "digitalsignatures/applet/TestTSTRequest.hpp"
#include "digitalsignatures/sign/SignerException.hpp"
#include "digitalsignatures/store/StoreException.hpp"
#include "digitalsignatures/store/utils/StoreUtils.hpp"
#include "digitalsignatures/util/CertificateUtil.hpp"
#include "platform/CertPath.hpp"
#include "platform/CommandLine.hpp"
#include "platform/DigestAlgorithm.hpp"
#include "platform/IoError.hpp"
#include "platform/OpenSsl.hpp"
#include "platform/Resources.hpp"
#include "platform/cms/Attribute.hpp"
#include "platform/cms/SignedData.hpp"
#include "platform/cms/SignerCheck.hpp"
#include "platform/cms/SignerInfo.hpp"
#include "platform/tsp/TimeStampMessages.hpp"
#include "platform/tsp/TimeStampToken.hpp"

namespace digitalsignatures::applet {

namespace {

constexpr std::string_view USAGE =
    "TestPKCS7 [verify] --pkcs7=FILE.p7s [--anchors=CAS.pem]\n"
    "       TestPKCS7 sign|signOldWay --keystore=FILE.jks --alias=NAME --content=FILE --out=FILE.p7s --tsa-url=URL\n"
    "passwords: --keystore-password-file=PATH or TALVOR_KEYSTORE_PASSWORD; the key's (the store's when not given):\n"
    "  --key-password-file=PATH or TALVOR_KEY_PASSWORD";

// Takes the first certificate of the chain as the signer's, so the chain must hold at least one.
// The clock is read once here, and the signing time stays fixed for as long as the setup is used.
platform::cms::SignerSetup setupFor(const store::PrivateKeyEntry& entry) {
    platform::cms::SignerSetup setup;
    setup.certificate = entry.getChain()->front();
    setup.digest = platform::DigestAlgorithm::SHA1;
    setup.signingTime = std::chrono::time_point_cast<std::chrono::milliseconds>(std::chrono::system_clock::now());
    return setup;
}

}  // namespace

// An unset password is passed on as absent, not as empty text. Calling this again replaces the
// store but keeps a key entry that was already fetched.
void TestPKCS7::initKeystore() {
    keystore_ = store::utils::StoreUtils::readFile(store::KeyStoreType::JKS, keystoreLocation_,
                                                   password_ ? std::optional(password_->view()) : std::nullopt);
}

void TestPKCS7::initalizePrivateKey() {
    if (!keystore_) initKeystore();
    try {
        privateKey_ = store::utils::StoreUtils::getPrivateKeyEntry(
            *keystore_, alias_, keyPassword_ ? std::optional(keyPassword_->view()) : std::nullopt);
    } catch (const store::StoreException& e) {
        // An entry that is there but cannot be read (a wrong key password)
        // says so; only a missing one is "not found".
        if (e.cause()) throw;
        throw sign::SignerException("PrivateKey not found ");
    }
}

const store::PrivateKeyEntry& TestPKCS7::getPrivateKey() {
    // A loaded entry is reused, so a later setAlias or setKeyPassword takes effect only when
    // initalizePrivateKey is called again.
    if (!privateKey_) initalizePrivateKey();
    return *privateKey_;
}

std::vector<std::uint8_t> TestPKCS7::timestamp(std::span<const std::uint8_t> digest) const {
    // The request labels the digest as SHA-1, so callers must pass the 20 bytes that getDigest
    // returns, as both signing methods do.
    const auto request = platform::tsp::TimeStampRequest::make(
        {std::string(platform::oidOf(platform::DigestAlgorithm::SHA1)), {digest.begin(), digest.end()}},
        std::nullopt, std::nullopt, true);
    const auto reply = TestTSTRequest::exchange(tsaUrl_, request, std::cout);
    // Throwing here keeps both signing methods from returning a package without a time stamp.
    if (!reply.token()) throw platform::tsp::TspError("time stamp refused, status " + std::to_string(reply.status()));
    return reply.token()->encoded();
}

std::vector<std::uint8_t> TestPKCS7::sign(std::span<const std::uint8_t> content) {
    const auto& entry = getPrivateKey();
    auto setup = setupFor(entry);
    const auto toSign = platform::cms::signedAttributesFor(setup, platform::cms::oid::Data, content);
    const auto signature = entry.getValue()->sign(platform::SignatureScheme::SHA1_RSA, toSign);
    platform::cms::Attribute token;
    token.type = std::string(platform::cms::oid::SignatureTimeStampToken);
    token.values.push_back(timestamp(TestTSTRequest::getDigest(signature)));
    setup.unsignedAttributes.push_back(std::move(token));

    platform::cms::SignedDataBuilder builder;
    builder.setContent(content);
    builder.addSignerInfo(platform::cms::signerInfoFor(
        setup, toSign, platform::cms::signatureAlgorithmIdentifier("RSA", setup.digest), signature));
    builder.addCertificate(*setup.certificate);
    return builder.encode();
}

std::vector<std::uint8_t> TestPKCS7::signOldWay(std::span<const std::uint8_t> content) {
    const auto& entry = getPrivateKey();
    const auto setup = setupFor(entry);
    platform::cms::SignedDataBuilder builder;
    builder.setContent(content);
    const auto signerInfo = builder.addSigner(setup, *entry.getValue());
    builder.addCertificate(*setup.certificate);

    const auto view = platform::cms::SignerInfoView::read(signerInfo);
    platform::cms::Attribute token;
    token.type = std::string(platform::cms::oid::SignatureTimeStampToken);
    token.values.push_back(timestamp(TestTSTRequest::getDigest(view.signature())));
    builder.replaceSignerInfo(0, view.withAddedUnsignedAttribute(token));
    const auto encoded = builder.encode();

    const auto package = platform::cms::SignedDataView::read(encoded);
    platform::cms::SignedDataBuilder again;
    again.setContent(*package.content());
    again.addAllFrom(package);
    return again.encode();
}

bool TestPKCS7::verifyPKCS7Data(std::span<const std::uint8_t> pkcs7, const platform::TrustAnchors& anchors) {
    try {
        const auto package = platform::cms::CheckedPackage::read(pkcs7);
        // No signer vouches for nothing.
        if (package.signerCount() == 0) return false;
        platform::cms::SignerCheckOptions options;
        options.anchors = &anchors;
        options.timeStamps = false;
        for (std::size_t i = 0; i < package.signerCount(); ++i) {
            const auto answer = platform::cms::checkSigner(package, i, options).withoutStamps();
            if (!answer.isValid()) {
                std::cerr << answer.reason << std::endl;
                return false;
            }
        }
        return true;
    } catch (const std::exception& e) {
        std::cerr << e.what() << std::endl;
        return false;
    }
}

int TestPKCS7::main(int argc, const char* const* argv) {
    return platform::runConsoleProgram("TestPKCS7", USAGE, [&] {
        const platform::CommandLine settings(
            argc, argv, {"verify", "sign", "signOldWay"},
            {"pkcs7", "anchors", "keystore", "alias", "content", "out", "tsa-url", "keystore-password-file",
             "key-password-file"});
        const std::string operation = settings.operation().value_or("verify");
        if (operation == "verify") {
            const auto anchors = platform::TrustAnchors::fromSetting(settings.get("anchors"));
            const bool valid = verifyPKCS7Data(platform::readFileBytes(settings.path("pkcs7")), *anchors);
            std::cout << "VERIFICACAO DA ASSINATURA : " << (valid ? "true" : "false") << std::endl;
            return valid ? platform::EXIT_DONE : 1;
        }
        TestPKCS7 program;
        program.setKeystoreLocation(settings.path("keystore"));
        program.setAlias(settings.require("alias"));
        program.setPassword(settings.requireSecret("KEYSTORE_PASSWORD").view());
        if (const auto key = settings.secret("KEY_PASSWORD")) program.setKeyPassword(key->view());
        else program.setKeyPassword(settings.requireSecret("KEYSTORE_PASSWORD").view());
        program.setTsaUrl(settings.require("tsa-url"));
        const auto content = platform::readFileBytes(settings.path("content"));
        const std::string out = settings.path("out");
        const auto package = operation == "sign" ? program.sign(content) : program.signOldWay(content);
        platform::writeFileBytes(out, package);
        return platform::EXIT_DONE;
    });
}

}  // namespace digitalsignatures::applet
