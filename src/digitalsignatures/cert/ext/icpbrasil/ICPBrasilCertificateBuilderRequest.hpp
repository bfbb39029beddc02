#pragma once
#include <optional>
#include <string_view>

#include "digitalsignatures/cert/CertificateBuilderRequest.hpp"
#include "digitalsignatures/cert/ext/icpbrasil/TipoFormato.hpp"

namespace digitalsignatures::cert::ext::icpbrasil {

// The common base of the person and company requests: a certificate format
// that becomes the ICP-Brasil policy identifier of the certificate.
class ICPBrasilCertificateBuilderRequest : public CertificateBuilderRequest {
public:
    // Kept as the text of the policy entry (the text is not written).
    static constexpr std::string_view URL_CRL_LOCAL = "http://ac-teste.talvor.example/lcr/ac-teste.html";

    using CertificateBuilderRequest::CertificateBuilderRequest;

    const std::optional<TipoFormato>& getTipoFormato() const { return tipoFormato_; }
    ICPBrasilCertificateBuilderRequest& withTipoFormato(std::optional<TipoFormato> tipoFormato) {
        tipoFormato_ = tipoFormato;
        return *this;
    }

    // The caller's entries, plus 2.16.76.1.2.N.1 for format AN.
    CertificatePolicies getCertificatePolicies() const override;

private:
    std::optional<TipoFormato> tipoFormato_;
};

}  // namespace digitalsignatures::cert::ext::icpbrasil
