/*
 * Collects a company's identifiers and its responsible person's data through chained setters, and
 * turns them into otherNames when getOtherNames is called. Nothing is checked or padded on the way
 * in, so a value that is too long is stored whole and cut only in the written entry. Setters may
 * be called in any order, and a later call replaces the earlier value.
 */
#pragma once
#include <optional>
#include <string>

#include "digitalsignatures/cert/ext/icpbrasil/DadoPessoa.hpp"
#include "digitalsignatures/cert/ext/icpbrasil/ICPBrasilCertificateBuilderRequest.hpp"

namespace digitalsignatures::cert::ext::icpbrasil {

// A company's certificate: the company's identifiers and its responsible
// person's data become the otherNames that the ICP-Brasil reader understands.
class PessoaJuridicaCertificateBuilderRequest final
    : public FluentRequest<PessoaJuridicaCertificateBuilderRequest, ICPBrasilCertificateBuilderRequest> {
public:
    using FluentRequest::FluentRequest;

    const std::optional<std::string>& getResponsavel() const { return responsavel_; }
    const std::optional<std::string>& getCnpj() const { return cnpj_; }
    const std::optional<DadoPessoa>& getDadoResponsavel() const { return dadoResponsavel_; }
    const std::optional<std::string>& getCei() const { return cei_; }
    const std::optional<std::string>& getNomeEmpresarial() const { return nomeEmpresarial_; }

    // Hides the base setter, whose return type would end the chain of company setters; the shared
    // format field stays in the base class.
    PessoaJuridicaCertificateBuilderRequest& withTipoFormato(std::optional<TipoFormato> tipoFormato) {
        ICPBrasilCertificateBuilderRequest::withTipoFormato(tipoFormato);
        return *this;
    }
    PessoaJuridicaCertificateBuilderRequest& withResponsavel(std::optional<std::string> value) {
        responsavel_ = std::move(value);
        return *this;
    }
    // Fewer than fourteen characters are filled with zeros on the left when written; punctuation
    // is not removed and would take up positions.
    PessoaJuridicaCertificateBuilderRequest& withCnpj(std::optional<std::string> value) {
        cnpj_ = std::move(value);
        return *this;
    }
    PessoaJuridicaCertificateBuilderRequest& withDadoResponsavel(std::optional<DadoPessoa> value) {
        dadoResponsavel_ = std::move(value);
        return *this;
    }
    PessoaJuridicaCertificateBuilderRequest& withCei(std::optional<std::string> value) {
        cei_ = std::move(value);
        return *this;
    }
    PessoaJuridicaCertificateBuilderRequest& withNomeEmpresarial(std::optional<std::string> value) {
        nomeEmpresarial_ = std::move(value);
        return *this;
    }

    // The caller's entries, then 2.16.76.1.3.2, 3.3 (fourteen digits), 3.4
    // (absent without the responsible person's data), 3.7 (twelve digits)
    // and 3.8.
    OtherNames getOtherNames() const override;

private:
    std::optional<std::string> responsavel_;
    std::optional<std::string> cnpj_;
    // The reader needs this data together with the CNPJ to build the company view; with it absent,
    // the certificate reads as invalid.
    std::optional<DadoPessoa> dadoResponsavel_;
    std::optional<std::string> cei_;
    std::optional<std::string> nomeEmpresarial_;
};

}  // namespace digitalsignatures::cert::ext::icpbrasil
