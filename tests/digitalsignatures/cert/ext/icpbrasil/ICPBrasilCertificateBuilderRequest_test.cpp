/*
 * Checks how the person and company requests turn their fields into otherName entries and
 * certificate policies keyed by OID. getOtherNames() and getCertificatePolicies() give the
 * caller's own entries together with those made from the fields. Most of the fields come out at a
 * fixed width, so the tests look at padding, cutting, and the difference between an entry that is
 * missing and one without a value.
 */
#include <gtest/gtest.h>

#include "digitalsignatures/cert/ext/icpbrasil/PessoaFisicaCertificateBuilderRequest.hpp"
#include "digitalsignatures/cert/ext/icpbrasil/PessoaJuridicaCertificateBuilderRequest.hpp"

using namespace digitalsignatures::cert;
using namespace digitalsignatures::cert::ext::icpbrasil;

namespace {

// Keeps three outcomes apart: "<missing>" if there is no entry, an absent value if the entry has
// none, and otherwise its text.
std::optional<std::string> valueOf(const CertificateBuilderRequest::OtherNames& names, const char* oid) {
    const auto* value = names.find(std::string_view(oid));
    return value ? *value : std::optional<std::string>("<missing>");
}

DadoPessoa titular() {
    // The birth date is absent and is therefore written as the current day, so the tests compare
    // with a new conversion instead of a fixed text.
    return DadoPessoa(std::nullopt, std::string("12345678909"), std::string("12345678"), std::string("1234567"),
                      std::string("SSP/SP"));
}

}  // namespace

TEST(ICPBrasilRequests, TheFormatBecomesThePolicyIdentifier) {
    // The format number becomes the arc before the last: A3 gives 2.16.76.1.2.3.1.
    const std::vector<std::pair<TipoFormato, std::string>> rows{{TipoFormato::A1, "2.16.76.1.2.1.1"},
                                                                {TipoFormato::A2, "2.16.76.1.2.2.1"},
                                                                {TipoFormato::A3, "2.16.76.1.2.3.1"},
                                                                {TipoFormato::A4, "2.16.76.1.2.4.1"}};
    for (const auto& [formato, oid] : rows) {
        PessoaFisicaCertificateBuilderRequest request("Maria");
        request.withTipoFormato(formato);
        const auto policies = request.getCertificatePolicies();
        ASSERT_EQ(policies.size(), 1u);
        EXPECT_EQ(policies.begin()->first, oid);
        EXPECT_EQ(policies.begin()->second, ICPBrasilCertificateBuilderRequest::URL_CRL_LOCAL);
    }
    // Neither an unset format nor DESCONHECIDO gives a policy, not even an empty entry.
    EXPECT_TRUE(PessoaFisicaCertificateBuilderRequest("Maria").getCertificatePolicies().empty());
    EXPECT_TRUE(PessoaJuridicaCertificateBuilderRequest("Empresa")
                    .withTipoFormato(TipoFormato::DESCONHECIDO)
                    .getCertificatePolicies()
                    .empty());
}

TEST(ICPBrasilRequests, PersonOtherNamesArePaddedAsTheReaderExpects) {
    PessoaFisicaCertificateBuilderRequest request("Maria");
    request.withDadoTitular(titular()).withTituloEleitor("1234567890").withCei("12345").withRic("987");
    const auto names = request.getOtherNames();
    EXPECT_EQ(valueOf(names, "2.16.76.1.3.1"), DadoPessoa::toOtherNameString(titular()));
    // Ten digits get two zeros in front to reach 12, and the five of the next value get seven.
    EXPECT_EQ(valueOf(names, "2.16.76.1.3.5"), "001234567890");
    EXPECT_EQ(valueOf(names, "2.16.76.1.3.6"), "000000012345");
    // This field is padded on the other side and with blanks: three characters and eight blanks
    // make 11.
    EXPECT_EQ(valueOf(names, "2.16.76.1.3.9"), "987        ");
    // Unlike the padded fields, these two registrations give no entry at all while unset. The
    // blank text further down counts as unset too.
    EXPECT_EQ(names.find(std::string_view("2.16.76.1.4.1.1.1")), nullptr);
    EXPECT_EQ(names.find(std::string_view("2.16.76.1.4.2.1.1")), nullptr);
    EXPECT_EQ(request.getOtherNames(), names);  // asking again changes nothing

    request.withRegistroSINCOR("SINCOR-1").withRegistroOAB(" ");
    EXPECT_EQ(valueOf(request.getOtherNames(), "2.16.76.1.4.1.1.1"), "SINCOR-1");
    EXPECT_EQ(request.getOtherNames().find(std::string_view("2.16.76.1.4.2.1.1")), nullptr);
}

TEST(ICPBrasilRequests, AbsentRegistrationsStillGiveTheirFixedWidthEntries) {
    const auto names = PessoaFisicaCertificateBuilderRequest("Maria").getOtherNames();
    // The entry is there but has no value, since valueOf() would otherwise answer "<missing>".
    EXPECT_EQ(valueOf(names, "2.16.76.1.3.1"), std::nullopt);  // the build refuses it
    // An unset value is padded like empty text, so the entry keeps its full width.
    EXPECT_EQ(valueOf(names, "2.16.76.1.3.5"), std::string(12, '0'));
    EXPECT_EQ(valueOf(names, "2.16.76.1.3.6"), std::string(12, '0'));
    EXPECT_EQ(valueOf(names, "2.16.76.1.3.9"), std::string(11, ' '));
}

TEST(ICPBrasilRequests, CompanyOtherNames) {
    PessoaJuridicaCertificateBuilderRequest request("Empresa");
    request.withCnpj("12345678000195").withDadoResponsavel(titular()).withCei("77");
    const auto names = request.getOtherNames();
    // Fields of the company that were not set give entries with empty text, neither missing nor
    // absent.
    EXPECT_EQ(valueOf(names, "2.16.76.1.3.2"), "");
    EXPECT_EQ(valueOf(names, "2.16.76.1.3.3"), "12345678000195");
    EXPECT_EQ(valueOf(names, "2.16.76.1.3.4"), DadoPessoa::toOtherNameString(titular()));
    EXPECT_EQ(valueOf(names, "2.16.76.1.3.7"), "000000000077");
    EXPECT_EQ(valueOf(names, "2.16.76.1.3.8"), "");
    // Fifteen digits are cut to 14 by dropping the last one.
    EXPECT_EQ(valueOf(PessoaJuridicaCertificateBuilderRequest("E").withCnpj("123456789012345").getOtherNames(),
                      "2.16.76.1.3.3"),
              "12345678901234");
}

TEST(ICPBrasilRequests, CallerEntriesStayUnlessTheSameOidIsWrittenAgain) {
    PessoaFisicaCertificateBuilderRequest request("Maria");
    // The inherited setters keep the person request's type.
    request.withOtherName("1.2.3.4", "mine").withOtherName("2.16.76.1.3.5", "overwritten").withCa(false).withCei("1");
    request.withCertificatePolicies("1.2.3.4.5", "other").withTipoFormato(TipoFormato::A1);
    const auto names = request.getOtherNames();
    EXPECT_EQ(valueOf(names, "1.2.3.4"), "mine");
    // The caller's text is lost although no value was set for this field: the request writes the
    // entry anyway, here as twelve zeros.
    EXPECT_EQ(valueOf(names, "2.16.76.1.3.5"), std::string(12, '0'));
    const auto policies = request.getCertificatePolicies();
    ASSERT_EQ(policies.size(), 2u);
    // The caller's policy was added first and keeps its place before the one made from A1.
    EXPECT_EQ(policies.begin()->first, "1.2.3.4.5");
}
