#include "digitalsignatures/util/FileValidationResultSignature.hpp"

#include <exception>

#include "digitalsignatures/cert/CertificateException.hpp"
#include "digitalsignatures/cert/ext/icpbrasil/ICPBrasilHelper.hpp"

namespace digitalsignatures::util {

using cert::ext::icpbrasil::CertificadoPessoaFisicaICPBrasil;

std::shared_ptr<const CertificadoPessoaFisicaICPBrasil> FileValidationResultSignature::getCertificateICPBrasilPF() const {
    if (!certificate_) return nullptr;
    try {
        auto view = cert::ext::icpbrasil::ICPBrasilHelper::getCertificadoICPBrasil(certificate_);
        auto person = std::dynamic_pointer_cast<const CertificadoPessoaFisicaICPBrasil>(view);
        // A view of another type casts to null and becomes an exception here, so a null result can
        // only mean that there was no certificate.
        if (!person) throw cert::CertificateException("not the certificate of a person");
        return person;
    } catch (const cert::CertificateException&) {
        // Passed on as it is; the catch-all below would wrap it a second time.
        throw;
    } catch (...) {
        throw cert::CertificateException(std::current_exception());
    }
}

bool FileValidationResultSignature::isSignatureValid() const {
    if (!valid_ || certificateRevoked_ || policyRepeated_ || !politica_ || !politica_->getId()) return false;
    if (!certificateTrust_.isValid() || !signingCertificateBinding_.isValid() || !policyHash_.isValid()) return false;
    if (!timestampFailures_.empty() || (revocationRequested_ && !revocationChecked_)) return false;
    return politica_->isReferenciaBasica() || (politica_->isReferenciaDeTempo() && timestampVerified_);
}

}  // namespace digitalsignatures::util
