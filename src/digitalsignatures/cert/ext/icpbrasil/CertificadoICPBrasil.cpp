/*
 * Builds the common part of an ICP-Brasil certificate view and offers the public way to obtain
 * one. getInstance leaves the reading to ICPBrasilHelper and turns its failures into one exception
 * type.
 */
#include "digitalsignatures/cert/ext/icpbrasil/CertificadoICPBrasil.hpp"

#include <new>

#include "digitalsignatures/cert/CertificateException.hpp"
#include "digitalsignatures/cert/ext/icpbrasil/ICPBrasilHelper.hpp"

namespace digitalsignatures::cert::ext::icpbrasil {

CertificadoICPBrasil::CertificadoICPBrasil(platform::X509CertificatePtr certificate, TipoPessoa tipoPessoa,
                                           TipoFormato tipoFormato)
    : DelegateX509Certificate(std::move(certificate)), tipoPessoa_(tipoPessoa), tipoFormato_(tipoFormato) {}

CertificadoICPBrasilPtr CertificadoICPBrasil::getInstance(const platform::X509CertificatePtr& certificate) {
    try {
        return ICPBrasilHelper::getCertificadoICPBrasil(certificate);
    } catch (const std::bad_alloc&) {
        // This handler must stand before the catch-all, which would otherwise wrap the exception
        // as well.
        throw;  // out of memory is no property of the certificate
    } catch (...) {
        // A CertificateException from the helper is wrapped again, so the original is then one
        // level down.
        throw CertificateException(std::current_exception());
    }
}

}  // namespace digitalsignatures::cert::ext::icpbrasil
