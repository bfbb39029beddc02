// The ICP-Brasil report of a key-store certificate, its issuers downloaded
// from the authority-information-access address, and the verifier chain over
// its path through them to the configured trust anchors.
#include <fstream>
#include <iostream>
#include <memory>
#include <sstream>
#include <vector>

#include "digitalsignatures/cert/CertificateException.hpp"
#include "digitalsignatures/cert/CertificateVerifierChain.hpp"
#include "digitalsignatures/cert/ext/icpbrasil/ICPBrasilHelper.hpp"
#include "digitalsignatures/cert/impl/CRLCertificateVerifier.hpp"
#include "digitalsignatures/cert/impl/DateCertificateVerifier.hpp"
#include "digitalsignatures/cert/impl/HierarchyCertificateVerifier.hpp"
#include "digitalsignatures/cert/impl/ICPBrasilCertificateVerifier.hpp"
#include "digitalsignatures/cert/impl/OCSPCertificateVerifier.hpp"
#include "digitalsignatures/store/PasswordAlias.hpp"
#include "digitalsignatures/store/StoreException.hpp"
#include "digitalsignatures/store/utils/StoreUtils.hpp"
#include "digitalsignatures/test/CertificateReport.hpp"
#include "digitalsignatures/util/CertificateUtil.hpp"
#include "platform/CertPath.hpp"
#include "platform/CommandLine.hpp"
#include "platform/EnumTable.hpp"
#include "platform/IoError.hpp"
#include "platform/Resources.hpp"

namespace {

using namespace digitalsignatures;
using util::CertificateUtil;

// Ten seconds, set separately on the CRL and the OCSP verifier, so the two together may wait
// longer.
constexpr int TIMEOUT_MS = 10000;


}  // namespace

int main(int argc, char** argv) {
    return platform::runConsoleProgram(
        "ValidateCertificate",
        "ValidateCertificate --keystore=FILE.p12 --alias=NAME [--anchors=CAS.pem] (password: --keystore-password-file=PATH "
        "or TALVOR_KEYSTORE_PASSWORD; the entry's, when it has one: --entry-password-file=PATH or "
        "TALVOR_ENTRY_PASSWORD)",
        [&] {
            const platform::CommandLine settings(
                argc, argv, {"keystore", "alias", "anchors", "keystore-password-file", "entry-password-file"});
            const auto password = settings.requireSecret("KEYSTORE_PASSWORD");
            const auto entryPassword = settings.secret("ENTRY_PASSWORD");
            const std::string alias = settings.require("alias");
            // A chain is only as good as the anchors it ends in: never the
            // downloaded certificates themselves.
            const auto trusted = platform::TrustAnchors::fromSetting(settings.get("anchors"));

            const auto store = store::utils::StoreUtils::readFile(store::KeyStoreType::PKCS12,
                                                                  settings.path("keystore"), password.view());
            for (const auto& each : store->aliases()) std::cout << "Alias: '" << each->toString() << "'\n";
            const auto entry = std::dynamic_pointer_cast<const store::CertificateEntry>(store->get(
                std::make_shared<store::PasswordAlias>(alias,
                                                       entryPassword ? std::optional(entryPassword->view())
                                                                     : std::nullopt),
                store::StoreEntryType::CERTIFICATE));
            if (!entry || !entry->getValue()) throw store::StoreException("no certificate under alias " + alias);
            const auto& certificate = entry->getValue();

            const auto icp = cert::ext::icpbrasil::ICPBrasilHelper::getCertificadoICPBrasil(certificate);
            std::cout << platform::enums::name(icp->getTipoPessoa()) << '\n';
            test::print(*icp, std::cout);

            auto issuers = CertificateUtil::getChain(certificate);
            if (!issuers) throw cert::CertificateException("no issuer certificates at the authority-information-access address");
            // The verifiers judge the path that validated, or the
            // certificate alone: never an issuer nobody checked.
            const auto chain = CertificateUtil::getValidatedChain(certificate, *trusted, std::move(*issuers));

            auto crl = std::make_shared<cert::impl::CRLCertificateVerifier>();
            crl->setTimeout(TIMEOUT_MS);
            auto ocsp = std::make_shared<cert::impl::OCSPCertificateVerifier>();
            ocsp->setTimeout(TIMEOUT_MS);
            cert::CertificateVerifierChain verifiers({std::make_shared<cert::impl::DateCertificateVerifier>(), crl, ocsp,
                                                      std::make_shared<cert::impl::ICPBrasilCertificateVerifier>(),
                                                      std::make_shared<cert::impl::HierarchyCertificateVerifier>(
                                                          trusted->certificates())});
            verifiers.setDebug(true);
            const bool ok = verifiers.verify(chain);
            std::cout << "OK: " << (ok ? "true" : "false") << std::endl;
            return ok ? platform::EXIT_DONE : 1;
        });
}
