#pragma once
#include "digitalsignatures/cert/ext/icpbrasil/CertificadoICPBrasil.hpp"

namespace digitalsignatures::cert::ext::icpbrasil {

// A certificate without ICP-Brasil holder data: kind and format DESCONHECIDO.
class CertificadoInvalidoICPBrasil final : public CertificadoICPBrasil {
public:
    explicit CertificadoInvalidoICPBrasil(platform::X509CertificatePtr certificate)
        : CertificadoICPBrasil(std::move(certificate), TipoPessoa::DESCONHECIDO, TipoFormato::DESCONHECIDO) {}

private:
    friend class ICPBrasilHelper;
};

}  // namespace digitalsignatures::cert::ext::icpbrasil
