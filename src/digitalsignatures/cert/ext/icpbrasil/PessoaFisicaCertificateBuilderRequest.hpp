/*
 * Collects the data of a person's certificate through chained setters and turns it into otherNames
 * on request. The setters store values as they are given; padding, cutting and leaving out happen
 * in getOtherNames, so the getters return the original values. Since getOtherNames overrides the
 * base method, calling it through a base reference also yields the person's entries.
 */
#pragma once
#include <optional>
#include <string>

#include "digitalsignatures/cert/ext/icpbrasil/DadoPessoa.hpp"
#include "digitalsignatures/cert/ext/icpbrasil/ICPBrasilCertificateBuilderRequest.hpp"

namespace digitalsignatures::cert::ext::icpbrasil {

// A person's certificate: the holder's data and registrations become the
// otherNames that the ICP-Brasil reader understands.
class PessoaFisicaCertificateBuilderRequest final
    : public FluentRequest<PessoaFisicaCertificateBuilderRequest, ICPBrasilCertificateBuilderRequest> {
public:
    using FluentRequest::FluentRequest;

    const std::optional<DadoPessoa>& getDadoTitular() const { return dadoTitular_; }
    const std::optional<std::string>& getTituloEleitor() const { return tituloEleitor_; }
    const std::optional<std::string>& getCei() const { return cei_; }
    const std::optional<std::string>& getRic() const { return ric_; }
    const std::optional<std::string>& getRegistroSINCOR() const { return registroSINCOR_; }
    const std::optional<std::string>& getRegistroOAB() const { return registroOAB_; }

    // Repeats the base setter to return this class, so that a chain can go on with setters such as
    // withDadoTitular. The call must name the base class, or it would call itself.
    PessoaFisicaCertificateBuilderRequest& withTipoFormato(std::optional<TipoFormato> tipoFormato) {
        ICPBrasilCertificateBuilderRequest::withTipoFormato(tipoFormato);
        return *this;
    }
    PessoaFisicaCertificateBuilderRequest& withDadoTitular(std::optional<DadoPessoa> value) {
        dadoTitular_ = std::move(value);
        return *this;
    }
    PessoaFisicaCertificateBuilderRequest& withTituloEleitor(std::optional<std::string> value) {
        tituloEleitor_ = std::move(value);
        return *this;
    }
    // The length is not checked here; a number over twelve characters is cut to its leftmost
    // twelve when the otherNames are built.
    PessoaFisicaCertificateBuilderRequest& withCei(std::optional<std::string> value) {
        cei_ = std::move(value);
        return *this;
    }
    PessoaFisicaCertificateBuilderRequest& withRic(std::optional<std::string> value) {
        ric_ = std::move(value);
        return *this;
    }
    PessoaFisicaCertificateBuilderRequest& withRegistroSINCOR(std::optional<std::string> value) {
        registroSINCOR_ = std::move(value);
        return *this;
    }
    PessoaFisicaCertificateBuilderRequest& withRegistroOAB(std::optional<std::string> value) {
        registroOAB_ = std::move(value);
        return *this;
    }

    // The caller's entries, then 2.16.76.1.3.1 (absent without holder data),
    // 3.5 and 3.6 (twelve digits), 3.9 (eleven characters), and SINCOR and
    // OAB when they are not blank.
    OtherNames getOtherNames() const override;

private:
    // Starts absent like the fields below. Without it no holder text is produced, and the reader
    // needs that text to recognise a person's certificate.
    std::optional<DadoPessoa> dadoTitular_;
    std::optional<std::string> tituloEleitor_;
    std::optional<std::string> cei_;
    std::optional<std::string> ric_;
    std::optional<std::string> registroSINCOR_;
    std::optional<std::string> registroOAB_;
};

}  // namespace digitalsignatures::cert::ext::icpbrasil
