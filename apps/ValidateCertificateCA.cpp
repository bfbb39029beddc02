// Validates the first key entry's certificate of a PKCS#12 store against the
// embedded CA bundle, the test hierarchy included.
#include <iostream>

#include "digitalsignatures/store/utils/StoreUtils.hpp"
#include "digitalsignatures/util/CertificateUtil.hpp"
#include "platform/CommandLine.hpp"

int main(int argc, char** argv) {
    using digitalsignatures::store::utils::StoreUtils;
    return platform::runConsoleProgram(
        "ValidateCertificateCA", "ValidateCertificateCA --keystore=FILE.p12 (password: --keystore-password-file=PATH or TALVOR_KEYSTORE_PASSWORD)", [&] {
            const platform::CommandLine settings(argc, argv, {"keystore", "keystore-password-file"});
            const auto password = settings.requireSecret("KEYSTORE_PASSWORD");
            const auto store = StoreUtils::readFile(digitalsignatures::store::KeyStoreType::PKCS12,
                                                    settings.path("keystore"), password.view());
            const auto entry = StoreUtils::getPrivateKeyEntry(*store, std::nullopt, password.view());
            const bool valid =
                digitalsignatures::util::CertificateUtil::checkCertificateCA(entry->getChain()->front(), true);
            std::cout << (valid ? "Certificate OK" : "Certificate NOT VALID") << std::endl;
            return valid ? platform::EXIT_DONE : 1;
        });
}
