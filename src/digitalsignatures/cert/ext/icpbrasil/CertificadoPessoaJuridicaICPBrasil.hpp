/*
 * Describes a company's certificate by combining two sources. The company's identifiers and the
 * responsible person's name are fields of this class, while that person's CPF, birth date, PIS and
 * RG details are read from the base class's person data.
 */
#pragma once
#include "digitalsignatures/cert/ext/icpbrasil/CertificadoICPBrasil.hpp"

namespace digitalsignatures::cert::ext::icpbrasil {

// A company's certificate: the company's identifiers and, as person data,
// the responsible person's data.
class CertificadoPessoaJuridicaICPBrasil final : public CertificadoICPBrasil {
public:
    // Kind PESSOA_JURIDICA, format DESCONHECIDO until the reader sets it.
    explicit CertificadoPessoaJuridicaICPBrasil(platform::X509CertificatePtr certificate);

    const std::optional<std::string>& getCei() const { return cei_; }
    const std::optional<std::string>& getCnpj() const { return cnpj_; }
    // This and the other by-value getters can be absent for two reasons: no person data at all, or
    // person data lacking that field.
    std::optional<std::string> getCpfResponsavel() const;
    std::optional<platform::DateValue> getDataNascimentoResponsavel() const;
    std::optional<std::string> getEmissorRGResponsavel() const;
    const std::optional<std::string>& getNomeEmpresarial() const { return nomeEmpresarial_; }
    std::optional<std::string> getPisResponsavel() const;
    // Kept apart from the person data, so it can be present while getDadoPessoa is absent, and the
    // other way round.
    const std::optional<std::string>& getResponsavel() const { return responsavel_; }
    std::optional<std::string> getRgResponsavel() const;

private:
    // Opens this class's private setters to the helper; the friend declaration in the base class
    // does not reach them.
    friend class ICPBrasilHelper;
    void setCei(std::optional<std::string> value) { cei_ = std::move(value); }
    void setCnpj(std::optional<std::string> value) { cnpj_ = std::move(value); }
    void setNomeEmpresarial(std::optional<std::string> value) { nomeEmpresarial_ = std::move(value); }
    void setResponsavel(std::optional<std::string> value) { responsavel_ = std::move(value); }

    std::optional<std::string> responsavel_;
    std::optional<std::string> cnpj_;
    std::optional<std::string> cei_;
    std::optional<std::string> nomeEmpresarial_;
};

}  // namespace digitalsignatures::cert::ext::icpbrasil
