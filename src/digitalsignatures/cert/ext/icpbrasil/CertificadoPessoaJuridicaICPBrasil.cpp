/*
 * Answers for the person responsible for a company. The values come from the same person data that
 * a person's certificate uses, under names that mark them as the responsible person's; the
 * company's own identifiers are not touched here.
 */
#include "digitalsignatures/cert/ext/icpbrasil/CertificadoPessoaJuridicaICPBrasil.hpp"

namespace digitalsignatures::cert::ext::icpbrasil {

CertificadoPessoaJuridicaICPBrasil::CertificadoPessoaJuridicaICPBrasil(platform::X509CertificatePtr certificate)
    : CertificadoICPBrasil(std::move(certificate), TipoPessoa::PESSOA_JURIDICA, TipoFormato::DESCONHECIDO) {}

// Gives the CPF as stored, without the padding and punctuation that getCpfFormated applies for a
// person's certificate. Without person data the result is absent.
std::optional<std::string> CertificadoPessoaJuridicaICPBrasil::getCpfResponsavel() const {
    return getDadoPessoa() ? getDadoPessoa()->getCpf() : std::nullopt;
}

std::optional<platform::DateValue> CertificadoPessoaJuridicaICPBrasil::getDataNascimentoResponsavel() const {
    return getDadoPessoa() ? getDadoPessoa()->getDataNascimento() : std::nullopt;
}

std::optional<std::string> CertificadoPessoaJuridicaICPBrasil::getEmissorRGResponsavel() const {
    return getDadoPessoa() ? getDadoPessoa()->getEmissorRG() : std::nullopt;
}

std::optional<std::string> CertificadoPessoaJuridicaICPBrasil::getPisResponsavel() const {
    return getDadoPessoa() ? getDadoPessoa()->getPis() : std::nullopt;
}

std::optional<std::string> CertificadoPessoaJuridicaICPBrasil::getRgResponsavel() const {
    return getDadoPessoa() ? getDadoPessoa()->getRg() : std::nullopt;
}

}  // namespace digitalsignatures::cert::ext::icpbrasil
