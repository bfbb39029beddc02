/*
 * Turns the chosen certificate format into a policy entry added to those of the base request.
 */
#include "digitalsignatures/cert/ext/icpbrasil/ICPBrasilCertificateBuilderRequest.hpp"

namespace digitalsignatures::cert::ext::icpbrasil {

namespace {

std::optional<std::string_view> policyOf(TipoFormato formato) {
    switch (formato) {
        case TipoFormato::A1: return "2.16.76.1.2.1.1";
        case TipoFormato::A2: return "2.16.76.1.2.2.1";
        case TipoFormato::A3: return "2.16.76.1.2.3.1";
        case TipoFormato::A4: return "2.16.76.1.2.4.1";
        case TipoFormato::DESCONHECIDO: break;
    }
    return std::nullopt;
}

}  // namespace

// Without a format, or with the unknown one, the base entries are returned unchanged.
CertificateBuilderRequest::CertificatePolicies ICPBrasilCertificateBuilderRequest::getCertificatePolicies() const {
    CertificatePolicies policies = CertificateBuilderRequest::getCertificatePolicies();
    if (tipoFormato_) {
        if (const auto policy = policyOf(*tipoFormato_)) policies.put(std::string(*policy), std::string(URL_CRL_LOCAL));
    }
    return policies;
}

}  // namespace digitalsignatures::cert::ext::icpbrasil
