// A SignedData assembled around an MD5withRSA signature made outside the
// CMS generator, over the sample content "XPTO".
#include <iostream>
#include <span>
#include <string_view>

#include "digitalsignatures/sign/ExternalSignatureCMSSignedDataGenerator.hpp"
#include "digitalsignatures/sign/ExternalSignatureSignerInfoGenerator.hpp"
#include "digitalsignatures/store/utils/StoreUtils.hpp"
#include "platform/CommandLine.hpp"
#include "platform/DigestAlgorithm.hpp"
#include "platform/cms/Attribute.hpp"

namespace {

constexpr std::string_view CONTENT = "XPTO";
constexpr std::string_view MD5_OID = "1.2.840.113549.2.5";
// This names the plain RSA key algorithm, not a combined digest-and-RSA one; the digest algorithm
// is given to the signer separately as MD5_OID.
constexpr std::string_view RSA_ENCRYPTION_OID = "1.2.840.113549.1.1.1";

}  // namespace

int main(int argc, char** argv) {
    using digitalsignatures::store::utils::StoreUtils;
    return platform::runConsoleProgram(
        "ExternalSignTest", "ExternalSignTest --keystore=FILE.p12 --out=FILE.p7s (password: --keystore-password-file=PATH or TALVOR_KEYSTORE_PASSWORD)", [&] {
            const platform::CommandLine settings(argc, argv, {"keystore", "out", "keystore-password-file"});
            const auto password = settings.requireSecret("KEYSTORE_PASSWORD");
            const std::string out = settings.path("out");
            const auto store =
                StoreUtils::readFile(digitalsignatures::store::KeyStoreType::PKCS12, settings.path("keystore"), password.view());
            const auto entry = StoreUtils::getPrivateKeyEntry(*store, std::nullopt, password.view());
            const auto& certificate = entry->getChain()->front();

            digitalsignatures::sign::ExternalSignatureSignerInfoGenerator signer{std::string(MD5_OID),
                                                                                 std::string(RSA_ENCRYPTION_OID)};
            signer.setCertificate(certificate);
            const std::span content(reinterpret_cast<const std::uint8_t*>(CONTENT.data()), CONTENT.size());
            const auto digest = platform::digest(platform::DigestAlgorithm::MD5, content);
            const auto toSign = signer.getBytesToSign(platform::cms::oid::Data, digest, std::nullopt);
            signer.setSignedBytes(entry->getValue()->sign(platform::SignatureScheme::MD5_RSA, toSign));

            digitalsignatures::sign::ExternalSignatureCMSSignedDataGenerator generator;
            generator.addCertificatesAndCRLs(std::span(&certificate, 1), {});
            generator.addSignerInf(std::move(signer));
            const auto package = generator.generate(content, true);

            platform::writeFileBytes(out, package);
            return platform::EXIT_DONE;
        });
}
