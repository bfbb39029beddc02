#pragma once
#include <memory>
#include <optional>
#include <string>

#include "digitalsignatures/cert/DelegateX509Certificate.hpp"
#include "digitalsignatures/cert/ext/icpbrasil/DadoPessoa.hpp"
#include "digitalsignatures/cert/ext/icpbrasil/TipoFormato.hpp"
#include "digitalsignatures/cert/ext/icpbrasil/TipoPessoa.hpp"

namespace digitalsignatures::cert::ext::icpbrasil {

class CertificadoICPBrasil;
using CertificadoICPBrasilPtr = std::shared_ptr<const CertificadoICPBrasil>;

// A certificate with the ICP-Brasil data read from it: the kind of holder,
// the format, the person data and the e-mail. It is itself a certificate
// (every certificate operation answers as the wrapped one does). Only the
// reader fills it; afterwards it does not change.
class CertificadoICPBrasil : public DelegateX509Certificate {
public:
    // Reads the certificate's ICP-Brasil data. Every failure of the reading,
    // an absent certificate included, is raised as CertificateException
    // whose cause is that failure. Never returns an absent view.
    static CertificadoICPBrasilPtr getInstance(const platform::X509CertificatePtr& certificate);

    const std::optional<DadoPessoa>& getDadoPessoa() const { return dadoPessoa_; }
    const std::optional<std::string>& getEmail() const { return email_; }
    TipoFormato getTipoFormato() const { return tipoFormato_; }
    std::string getTipoFormatoAsString() const { return std::string(platform::enums::name(tipoFormato_)); }
    TipoPessoa getTipoPessoa() const { return tipoPessoa_; }

protected:
    CertificadoICPBrasil(platform::X509CertificatePtr certificate, TipoPessoa tipoPessoa, TipoFormato tipoFormato);

    void setDadoPessoa(std::optional<DadoPessoa> value) { dadoPessoa_ = std::move(value); }
    void setEmail(std::optional<std::string> value) { email_ = std::move(value); }
    void setTipoFormato(TipoFormato value) { tipoFormato_ = value; }
    void setTipoPessoa(TipoPessoa value) { tipoPessoa_ = value; }

private:
    friend class ICPBrasilHelper;
    TipoPessoa tipoPessoa_;
    TipoFormato tipoFormato_;
    std::optional<DadoPessoa> dadoPessoa_;
    std::optional<std::string> email_;
};

}  // namespace digitalsignatures::cert::ext::icpbrasil
