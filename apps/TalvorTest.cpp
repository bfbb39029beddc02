// Console program: issues a test CA and a person certificate, reads their
// ICP-Brasil data, signs a document (CAdES, time-stamped over the framed
// TCP transport) and verifies signatures.
#include <charconv>
#include <chrono>
#include <iostream>
#include <iterator>
#include <memory>
#include <span>
#include <sstream>

#include "digitalsignatures/cert/CertificateException.hpp"
#include "digitalsignatures/cert/CertificateType.hpp"
#include "digitalsignatures/cert/CertificateVersionType.hpp"
#include "digitalsignatures/cert/ExtendedKeyUsageType.hpp"
#include "digitalsignatures/cert/KeyUsageType.hpp"
#include "digitalsignatures/cert/PrivateKeyHolder.hpp"
#include "digitalsignatures/cert/ext/icpbrasil/ICPBrasilHelper.hpp"
#include "digitalsignatures/cert/ext/icpbrasil/PessoaFisicaCertificateBuilderRequest.hpp"
#include "digitalsignatures/cert/impl/BouncyCastleCertificateBuilder.hpp"
#include "digitalsignatures/sign/PKCS7SignatureParameters.hpp"
#include "digitalsignatures/sign/impl/BouncyCastlePKCS7Signer.hpp"
#include "digitalsignatures/store/JCAStore.hpp"
#include "digitalsignatures/store/PasswordAlias.hpp"
#include "digitalsignatures/store/StoreException.hpp"
#include "digitalsignatures/store/utils/StoreUtils.hpp"
#include "digitalsignatures/test/CertificateReport.hpp"
#include "digitalsignatures/timestamp/impl/STFTimeStampClient.hpp"
#include "digitalsignatures/util/DateBuilder.hpp"
#include "digitalsignatures/util/SecurityUtils.hpp"
#include "platform/CertPath.hpp"
#include "platform/CommandLine.hpp"
#include "platform/DateText.hpp"
#include "platform/EnumTable.hpp"
#include "platform/IoError.hpp"

namespace {

using namespace digitalsignatures;
using store::utils::StoreUtils;

// The sample issuer and holder; fixed, they are what the checks look for.
constexpr std::string_view ORGANISATION = "Talvor Certificadora de Teste";
// Used as the subject of the CA in createCA and as the issuer name in createCert; the two must
// stay equal, because a certificate is linked to its issuer by name.
constexpr std::string_view CA_NAME = "AC Talvor Teste";
constexpr std::string_view CA_EMAIL = "ac-teste@talvor.example";
constexpr std::string_view PERSON_NAME = "FULANO DE TAL TESTE";
constexpr std::string_view PERSON_EMAIL = "fulano@talvor.example";

constexpr std::string_view USAGE =
    "TalvorTest [OPERATION] --name=value ...\n"
    "  signFile (the default): --work-dir=DIR --document=NAME --keystore=FILE.p12 --request-keystore=FILE.p12\n"
    "      --tsa-host-1=HOST (two steps) or --external=false --tsa-host-2=HOST (time-stamped) [--tsa-port=318]\n"
    "      --out=FILE.p7s\n"
    "  createCA: --ca-keystore=FILE.p12 --ca-alias=NAME\n"
    "  createCert: --ca-keystore=FILE.p12 --ca-alias=NAME --person-keystore=FILE.p12 --person-alias=NAME\n"
    "      --person-cert=FILE.der\n"
    "  testICPBrasil: --person-cert=FILE.der\n"
    "  validatePKCS7: --work-dir=DIR --document=NAME --signature=FILE.p7s [--anchors=CAS.pem]\n"
    "passwords: --keystore-password-file=PATH and --request-keystore-password-file=PATH (signFile),\n"
    "  --ca-password-file=PATH (createCA, createCert), --person-password-file=PATH (createCert); each may come\n"
    "  from TALVOR_KEYSTORE_PASSWORD, TALVOR_REQUEST_KEYSTORE_PASSWORD, TALVOR_CA_PASSWORD, TALVOR_PERSON_PASSWORD";

// The port of the time-stamp servers: digits only, 1 to 65535.
std::uint16_t tsaPort(const platform::CommandLine& settings) {
    const auto text = settings.get("tsa-port").value_or("318");
    unsigned number = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), number);
    if (text.empty() || error != std::errc{} || end != text.data() + text.size() || number == 0 || number > 65535)
        throw platform::UsageError("bad --tsa-port=\"" + text + "\": a port is a number from 1 to 65535");
    return static_cast<std::uint16_t>(number);
}

// The key and chain under the alias, in a new PKCS#12 file only its owner reads.
void writeStore(const cert::PrivateKeyHolder& holder, const std::string& alias, const platform::Secret& password,
                const std::string& path) {
    store::JCAStore store(store::KeyStoreType::PKCS12);
    const auto entryAlias = std::make_shared<store::PasswordAlias>(alias, password.view());
    store.add(std::make_shared<store::PrivateKeyEntry>(entryAlias, holder.getPrivateKey(), holder.getChain()));
    std::ostringstream out;
    store.write(&out, password.view());
    const std::string bytes = std::move(out).str();
    platform::writeFileBytes(path, std::span(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()),
                             platform::FileAccess::Private);
}

// Joins the document name to the work directory. An absolute document path replaces the directory
// altogether: "/data" joined with "/tmp/a.txt" gives "/tmp/a.txt".
std::string document(const platform::CommandLine& settings) {
    return (std::filesystem::path(settings.path("work-dir")) / settings.require("document")).string();
}

// Builds the CA that createCert later signs with, and so has to run first. No issuer key holder is
// set in this request, unlike the one for the person.
void createCA(const platform::CommandLine& settings) {
    cert::CertificateBuilderRequest request{std::string(CA_NAME), std::string(ORGANISATION)};
    request.withVersion(cert::CertificateVersionType::V3)
        .withCa(true)
        .withComment(std::string(CA_NAME))
        .withEmail(std::string(CA_EMAIL))
        .withKeySize(4096);
    const auto holder = cert::impl::BouncyCastleCertificateBuilder::getInstance().build(request);
    // The temporary Secret lives until the end of this full statement, so the reference writeStore
    // receives stays valid throughout the call.
    writeStore(holder, settings.require("ca-alias"), settings.requireSecret("CA_PASSWORD"), settings.path("ca-keystore"));
}

void createCert(const platform::CommandLine& settings) {
    using namespace cert::ext::icpbrasil;
    const auto caPassword = settings.requireSecret("CA_PASSWORD");
    const auto caStore = StoreUtils::readFile(store::KeyStoreType::PKCS12, settings.path("ca-keystore"), caPassword.view());
    const auto ca = StoreUtils::getPrivateKeyEntry(*caStore, settings.require("ca-alias"), caPassword.view());

    const auto now = std::chrono::time_point_cast<std::chrono::milliseconds>(std::chrono::system_clock::now());
    PessoaFisicaCertificateBuilderRequest request{std::string(PERSON_NAME), std::string(CA_NAME)};
    request
        .withDadoTitular(DadoPessoa(platform::parseDateLenient("dd/MM/yyyy", "15/03/1980"), std::string("12345678909"),
                                    std::string("12345678901"), std::string("123456789"), std::string("SSP/SP")))
        .withTituloEleitor("1234567890")
        .withCei("123456789012")
        .withRic("12345678901")
        .withRegistroOAB("123456SP")
        .withTipoFormato(TipoFormato::A3)
        .withEmail(std::string(PERSON_EMAIL))
        .withKeyUsage(cert::KeyUsageType::DIGITAL_SIGNATURE, cert::KeyUsageType::NON_REPUDIATION,
                      cert::KeyUsageType::KEY_ENCIPHERMENT)
        .withExtendedKeyUsage(cert::ExtendedKeyUsageType::CLIENT_AUTH, cert::ExtendedKeyUsageType::EMAIL_PROTECTION)
        .withNotBefore(util::DateBuilder(now).removeDays(1).getDate())
        .withNotAfter(util::DateBuilder(now).addYears(1).getDate())
        .withIssuerKeyHolder(cert::PrivateKeyHolder(ca->getValue(), *ca->getChain(), settings.require("ca-alias")));
    const auto holder = cert::impl::BouncyCastleCertificateBuilder::getInstance().build(request);
    writeStore(holder, settings.require("person-alias"), settings.requireSecret("PERSON_PASSWORD"),
               settings.path("person-keystore"));
    platform::writeFileBytes(settings.path("person-cert"), holder.getChain().front()->getEncoded());
}

// Works on the certificate file alone, so it needs no password; createCert writes such a file
// under the same person-cert option.
void testICPBrasil(const platform::CommandLine& settings) {
    const auto certificate = util::SecurityUtils::getCertificateFromFile(platform::readFileBytes(settings.path("person-cert")),
                                                                         cert::CertificateType::X509);
    const auto icp = cert::ext::icpbrasil::ICPBrasilHelper::getCertificadoICPBrasil(certificate);
    std::cout << platform::enums::name(icp->getTipoPessoa()) << '\n';
    test::print(*icp, std::cout);
}

bool validatePKCS7(const platform::CommandLine& settings) {
    const auto content = platform::readFileBytes(document(settings));
    const auto signature = platform::readFileBytes(settings.path("signature"));
    // With anchors the signers must be trusted; without, integrity only.
    auto parameters = std::make_shared<sign::PKCS7SignatureParameters>();
    if (const auto anchors = settings.get("anchors"))
        parameters->setTrustAnchors(platform::TrustAnchors::fromSetting(anchors));
    const sign::impl::BouncyCastlePKCS7Signer signer(parameters);
    const bool ret = signer.verify(content, signature);
    std::cout << "ret = " << (ret ? "true" : "false") << std::endl;
    return ret;
}

bool signFile(const platform::CommandLine& settings, bool external, std::uint16_t port) {
    const auto content = platform::readFileBytes(document(settings));
    const auto password = settings.requireSecret("KEYSTORE_PASSWORD");
    const auto store = StoreUtils::readFile(store::KeyStoreType::PKCS12, settings.path("keystore"), password.view());
    const auto aliases = store->aliases();
    if (aliases.empty()) throw store::StoreException("PrivateKey not found ");
    const auto alias = std::make_shared<store::PasswordAlias>(aliases.front()->getName(), password.view());

    const auto requestPassword = std::make_shared<platform::Secret>(settings.requireSecret("REQUEST_KEYSTORE_PASSWORD").view());
    const auto requestStore = StoreUtils::readFile(store::KeyStoreType::PKCS12, settings.path("request-keystore"),
                                                   requestPassword->view());
    const auto requestAliases = requestStore->aliases();
    if (requestAliases.empty()) throw store::StoreException("the request-signing store holds no entry");

    auto client = std::make_shared<timestamp::impl::STFTimeStampClient>(
        settings.require(external ? "tsa-host-1" : "tsa-host-2"), port);
    client->setSignRequest(true);
    client->setSignKeystore(requestStore->toKeyStore());
    client->setSignKeystorePassword(requestPassword);
    client->setSignKeystoreAlias(requestAliases.front()->getName());
    if (external) client->setTspOID("2.16.76.1.6.6");

    auto parameters = std::make_shared<sign::PKCS7SignatureParameters>(std::vector<store::AliasPtr>{alias}, store);
    parameters->setUseTimestamp(false);
    parameters->setUseTimestampForADRB(false);
    std::vector<std::uint8_t> package;
    if (external) {
        // Two steps, as with a key outside the library: both need the same signing time.
        parameters->setCryptAlg("SHA512WithRSA");
        const sign::impl::BouncyCastlePKCS7Signer twoStep(parameters);
        const auto entry = StoreUtils::getPrivateKeyEntry(*store, alias->getName(), password.view());
        const auto& certificate = *entry->getChain()->front();
        const auto time = std::chrono::time_point_cast<std::chrono::milliseconds>(std::chrono::system_clock::now());
        const auto toSign = twoStep.getBytesToSign(time, content, certificate);
        const auto signature = entry->getValue()->sign(platform::SignatureScheme::SHA512_RSA, toSign);
        package = twoStep.generateCMSPackage(time, content, certificate, signature);
        std::cout << "Primeira assinatura OK" << std::endl;
    } else {
        parameters->setCryptAlg("SHA256WITHRSA");
        parameters->setTimeStampClient(client);
        package = sign::impl::BouncyCastlePKCS7Signer(parameters).sign(content);
    }
    const sign::impl::BouncyCastlePKCS7Signer signer(parameters);
    const bool verified = signer.verify(content, package);
    std::cout << "Validacao da primeira assinatura : " << (verified ? "true" : "false") << std::endl;
    platform::writeFileBytes(settings.path("out"), package);
    return verified;
}

}  // namespace

int main(int argc, char** argv) {
    return platform::runConsoleProgram("TalvorTest", USAGE, [&] {
        const platform::CommandLine settings(
            argc, argv, {"signFile", "createCA", "createCert", "testICPBrasil", "validatePKCS7"},
            {"work-dir", "document", "keystore", "request-keystore", "tsa-host-1", "tsa-host-2", "tsa-port", "external",
             "ca-keystore", "ca-alias", "person-keystore", "person-alias", "person-cert", "signature", "anchors", "out",
             "keystore-password-file", "request-keystore-password-file", "ca-password-file", "person-password-file"});
        const std::string operation = settings.operation().value_or("signFile");
        const std::uint16_t port = tsaPort(settings);  // before any store is read
        if (operation == "createCA") {
            createCA(settings);
        } else if (operation == "createCert") {
            createCert(settings);
        } else if (operation == "testICPBrasil") {
            testICPBrasil(settings);
        } else if (operation == "validatePKCS7") {
            return validatePKCS7(settings) ? platform::EXIT_DONE : 1;
        } else {
            const auto external = settings.get("external").value_or("true");
            if (external != "true" && external != "false") throw platform::UsageError("--external=true|false");
            return signFile(settings, external == "true", port) ? platform::EXIT_DONE : 1;
        }
        return platform::EXIT_DONE;
    });
}
