/*
 * Checks the typed views of an ICP-Brasil certificate: how a CPF is formatted, and what a view
 * answers when no person data was put into it. The formatting cases put their own CPF into a view,
 * so they do not depend on the one in the certificate.
 */
#include "digitalsignatures/cert/ext/icpbrasil/CertificadoICPBrasil.hpp"

#include <gtest/gtest.h>

#include "digitalsignatures/cert/ext/icpbrasil/CertificadoInvalidoICPBrasil.hpp"
#include "digitalsignatures/cert/ext/icpbrasil/CertificadoPessoaFisicaICPBrasil.hpp"
#include "digitalsignatures/cert/ext/icpbrasil/CertificadoPessoaJuridicaICPBrasil.hpp"
#include "support/IcpPki.hpp"

using namespace digitalsignatures::cert::ext::icpbrasil;

namespace {

// A person view with the given CPF, the way the reader fills one.
std::optional<std::string> formatted(const std::string& cpf) {
    const auto view = CertificadoICPBrasil::getInstance(platform::X509Certificate::fromDer(testenv::icpDer("person")));
    // A view built directly starts without person data, so the CPF set below is the only source of
    // the result.
    auto copy = std::make_shared<CertificadoPessoaFisicaICPBrasil>(view->getDelegate());
    DadoPessoa data;
    data.setCpf(cpf);
    // Reaches a setter that may be protected. Naming it through Access passes the access check,
    // while the member pointer still has the base class type and so works on an object that is no
    // Access.
    struct Access : CertificadoICPBrasil {
        static void set(CertificadoICPBrasil& v, DadoPessoa d) { (v.*(&Access::setDadoPessoa))(std::move(d)); }
    };
    Access::set(*copy, data);
    return copy->getCpfFormated();
}

}  // namespace

TEST(CertificadoICPBrasil, CpfIsFormattedFromItsDigits) {
    // Punctuation is dropped and short input is filled with zeros on the left to 11 digits, so
    // empty text gives all zeros. Each full run of 11 digits is then formatted: 22 digits give two
    // CPFs side by side, and a twelfth digit stays behind the first.
    const std::pair<const char*, const char*> cases[] = {
        {"12345678909", "123.456.789-09"},
        {"2345678909", "023.456.789-09"},
        {"123.456.789-09", "123.456.789-09"},
        {"123456789091", "123.456.789-091"},
        {"", "000.000.000-00"},
        {"1234567890912345678909", "123.456.789-09123.456.789-09"},
    };
    for (const auto& [cpf, expected] : cases) EXPECT_EQ(formatted(cpf), expected) << cpf;
}

TEST(CertificadoICPBrasil, ViewsWithoutPersonDataAnswerAbsent) {
    const auto cert = platform::X509Certificate::fromDer(testenv::icpDer("company"));
    // The constructor alone does not read the person data; the getters then answer absent and do
    // not throw. The person type comes from the class of the view, which is why one certificate
    // gives three different answers below.
    CertificadoPessoaJuridicaICPBrasil company(cert);
    EXPECT_EQ(company.getTipoPessoa(), TipoPessoa::PESSOA_JURIDICA);
    EXPECT_FALSE(company.getCpfResponsavel());
    EXPECT_FALSE(company.getDataNascimentoResponsavel());
    EXPECT_FALSE(company.getPisResponsavel());
    EXPECT_FALSE(company.getRgResponsavel());
    EXPECT_FALSE(company.getEmissorRGResponsavel());
    CertificadoPessoaFisicaICPBrasil person(cert);
    EXPECT_EQ(person.getTipoPessoa(), TipoPessoa::PESSOA_FISICA);
    EXPECT_FALSE(person.getCpf());
    EXPECT_FALSE(person.getCpfFormated());
    CertificadoInvalidoICPBrasil invalid(cert);
    EXPECT_EQ(invalid.getTipoFormatoAsString(), "DESCONHECIDO");
    EXPECT_EQ(invalid.getTipoPessoa(), TipoPessoa::DESCONHECIDO);
}
