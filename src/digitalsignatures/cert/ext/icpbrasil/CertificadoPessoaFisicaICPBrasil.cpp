/*
 * Answers questions about a person's certificate from the person data held by the base class. Each
 * getter returns absent when there is no person data, and otherwise passes on the field's own
 * value; only the formatted CPF is computed.
 */
#include "digitalsignatures/cert/ext/icpbrasil/CertificadoPessoaFisicaICPBrasil.hpp"

namespace digitalsignatures::cert::ext::icpbrasil {

CertificadoPessoaFisicaICPBrasil::CertificadoPessoaFisicaICPBrasil(platform::X509CertificatePtr certificate)
    : CertificadoICPBrasil(std::move(certificate), TipoPessoa::PESSOA_FISICA, TipoFormato::DESCONHECIDO) {}

std::optional<std::string> CertificadoPessoaFisicaICPBrasil::getCpf() const {
    return getDadoPessoa() ? getDadoPessoa()->getCpf() : std::nullopt;
}

std::optional<std::string> CertificadoPessoaFisicaICPBrasil::getCpfFormated() const {
    const auto cpf = getCpf();
    // Only an absent CPF ends here; a present one without digits goes on and becomes
    // "000.000.000-00".
    if (!cpf) return std::nullopt;
    std::string digits;
    // Drops everything except the digits 0 to 9, so existing punctuation does no harm.
    for (char c : *cpf)
        if (c >= '0' && c <= '9') digits += c;
    // Ten digits "1234567890" become "01234567890", and in the end "012.345.678-90".
    if (digits.size() < 11) digits.insert(0, 11 - digits.size(), '0');
    // Every whole run of eleven digits is punctuated; a remainder follows as is.
    std::string out;
    std::size_t at = 0;
    for (; at + 11 <= digits.size(); at += 11) {
        out.append(digits, at, 3).append(".").append(digits, at + 3, 3).append(".");
        out.append(digits, at + 6, 3).append("-").append(digits, at + 9, 2);
    }
    // Thirteen digits "1234567890123" give "123.456.789-01" and then the rest, "23". With no
    // remainder, at equals the size, which append accepts and adds nothing.
    out.append(digits, at, std::string::npos);
    return out;
}

std::optional<platform::DateValue> CertificadoPessoaFisicaICPBrasil::getDataNascimento() const {
    return getDadoPessoa() ? getDadoPessoa()->getDataNascimento() : std::nullopt;
}

std::optional<std::string> CertificadoPessoaFisicaICPBrasil::getEmissorRG() const {
    return getDadoPessoa() ? getDadoPessoa()->getEmissorRG() : std::nullopt;
}

std::optional<std::string> CertificadoPessoaFisicaICPBrasil::getPis() const {
    return getDadoPessoa() ? getDadoPessoa()->getPis() : std::nullopt;
}

std::optional<std::string> CertificadoPessoaFisicaICPBrasil::getRg() const {
    return getDadoPessoa() ? getDadoPessoa()->getRg() : std::nullopt;
}

}  // namespace digitalsignatures::cert::ext::icpbrasil
