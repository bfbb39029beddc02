/*
 * Writes the items of a certificate as labelled lines, in a layout for a natural person or one for
 * a company. print picks the layout from the runtime class and getTipoPessoa together, and a
 * certificate on which the two disagree gets a single line instead. The text overloads turn
 * optional values into printable ones, so the number of lines in a layout does not depend on which
 * items are present.
 */
#include "digitalsignatures/test/CertificateReport.hpp"

#include <optional>
#include <string>

#include "digitalsignatures/cert/ext/icpbrasil/CertificadoPessoaFisicaICPBrasil.hpp"
#include "digitalsignatures/cert/ext/icpbrasil/CertificadoPessoaJuridicaICPBrasil.hpp"
#include "platform/DateText.hpp"
#include "platform/EnumTable.hpp"

namespace digitalsignatures::test {

namespace {

// An absent value becomes the word null, while a present but empty string prints as nothing after
// its label.
std::string text(const std::optional<std::string>& value) { return value ? *value : "null"; }
std::string text(const std::optional<platform::DateValue>& value) {
    return value ? platform::defaultDateText(*value) : "null";
}

}  // namespace

void print(const cert::ext::icpbrasil::CertificadoICPBrasil& certificado, std::ostream& out) {
    using namespace cert::ext::icpbrasil;
    const std::string formato(platform::enums::name(certificado.getTipoFormato()));
    // The pointer form of dynamic_cast gives null instead of throwing, so a mismatch just moves on
    // to the next test. The class gives access to the getters and getTipoPessoa must confirm it:
    // this class with PESSOA_JURIDICA is not printed here.
    if (const auto* pf = dynamic_cast<const CertificadoPessoaFisicaICPBrasil*>(&certificado);
        pf != nullptr && certificado.getTipoPessoa() == TipoPessoa::PESSOA_FISICA) {
        out << "Certificado de PF\n"
            << "CEI             : " << text(pf->getCei()) << '\n'
            << "CPF             : " << text(pf->getCpf()) << '\n'
            << "Data Nascimento : " << text(pf->getDataNascimento()) << '\n'
            << "Email           : " << text(pf->getEmail()) << '\n'
            << "Emissor RG      : " << text(pf->getEmissorRG()) << '\n'
            << "Formato         : " << formato << '\n'
            << "PIS             : " << text(pf->getPis()) << '\n'
            << "Registro OAB    : " << text(pf->getRegistroOAB()) << '\n'
            << "Registro SINCOR : " << text(pf->getRegistroSINCOR()) << '\n'
            << "Ric             : " << text(pf->getRic()) << '\n'
            << "RG              : " << text(pf->getRg()) << '\n'
            << "Titulo Eleitor  : " << text(pf->getTituloEleitor()) << std::endl;
    } else if (const auto* pj = dynamic_cast<const CertificadoPessoaJuridicaICPBrasil*>(&certificado);
               pj != nullptr && certificado.getTipoPessoa() == TipoPessoa::PESSOA_JURIDICA) {
        // CPF, birth date, RG, its issuer and PIS are read from the Responsavel getters: they
        // describe the person responsible for the company, although the labels are the same as in
        // the layout above.
        out << "CEI             : " << text(pj->getCei()) << '\n'
            << "CNPJ            : " << text(pj->getCnpj()) << '\n'
            << "CPF             : " << text(pj->getCpfResponsavel()) << '\n'
            << "Data Nascimento : " << text(pj->getDataNascimentoResponsavel()) << '\n'
            << "Email           : " << text(pj->getEmail()) << '\n'
            << "Emissor RG      : " << text(pj->getEmissorRGResponsavel()) << '\n'
            << "Formato         : " << formato << '\n'
            << "Nome            : " << text(pj->getNomeEmpresarial()) << '\n'
            << "PIS             : " << text(pj->getPisResponsavel()) << '\n'
            << "Responsavel     : " << text(pj->getResponsavel()) << '\n'
            << "RG              : " << text(pj->getRgResponsavel()) << std::endl;
    } else {
        // Reached when the class is neither of the two, or when it does not match getTipoPessoa.
        out << "Certificado INVALIDO" << std::endl;
    }
}

}  // namespace digitalsignatures::test
