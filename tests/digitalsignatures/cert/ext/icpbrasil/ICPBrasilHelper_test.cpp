/*
 * Checks how a certificate is classified by the Brazilian public key infrastructure reader and how
 * its holder data is pulled out. DER bytes, either a named fixture or a leaf issued on the spot
 * with a chosen subjectAltName and policy list, are parsed into an X509Certificate and handed to
 * CertificadoICPBrasil::getInstance, which returns a person, company or invalid view. The
 * otherName entries decide the kind of view and the first certificate policy decides the format.
 * Reading failures surface as CertificateException carrying the original error as its cause. The
 * last tests call the ICPBrasilHelper text, date and DER functions directly, without a
 * certificate.
 */
#include "digitalsignatures/cert/ext/icpbrasil/ICPBrasilHelper.hpp"

#include <gtest/gtest.h>
#include <unicode/timezone.h>

#include <memory>

#include "digitalsignatures/cert/CertificateException.hpp"
#include "digitalsignatures/cert/ext/icpbrasil/CertificadoInvalidoICPBrasil.hpp"
#include "digitalsignatures/cert/ext/icpbrasil/CertificadoPessoaFisicaICPBrasil.hpp"
#include "digitalsignatures/cert/ext/icpbrasil/CertificadoPessoaJuridicaICPBrasil.hpp"
#include "digitalsignatures/util/AssertionFailedException.hpp"
#include "platform/Der.hpp"
#include "platform/ParseError.hpp"
#include "support/IcpPki.hpp"

using namespace digitalsignatures::cert::ext::icpbrasil;
using digitalsignatures::cert::CertificateException;
using platform::X509Certificate;

namespace {

// Parses the bytes again on each call, so two calls with one name give separate objects and
// comparisons between them must be by value.
platform::X509CertificatePtr fixture(const std::string& name) { return X509Certificate::fromDer(testenv::icpDer(name)); }

CertificadoICPBrasilPtr read(const std::string& name) { return CertificadoICPBrasil::getInstance(fixture(name)); }

// The reference points into the object that view holds, so the caller keeps the pointer in a local
// for as long as it uses the result. A wrong kind of view throws and fails the test at once,
// instead of leading to a null dereference.
template <class View>
const View& as(const CertificadoICPBrasilPtr& view) {
    const auto* typed = dynamic_cast<const View*>(view.get());
    if (typed == nullptr) throw std::logic_error("unexpected view type");
    return *typed;
}

// Fixed-width layout without separators: birth date 15031980 (8), CPF 12345678909 (11), PIS
// 00012345678 (11), RG 000000012345678 (15), then the RG issuer SSP/SP. Changing the length of one
// field shifts those after it.
constexpr const char* kPersonData = "15031980123456789090001234567800000001234567" "8SSP/SP";

// A CertificateException whose cause is of type Cause.
template <class Cause>
void expectWrapped(const std::function<void()>& call) {
    try {
        call();
        ADD_FAILURE() << "no CertificateException";
    } catch (const CertificateException& e) {
        // This ASSERT leaves only this helper, which is enough to avoid rethrowing an empty
        // exception_ptr. An exception of another type thrown by the call is not caught here and
        // fails the test by escaping.
        ASSERT_TRUE(e.cause());
        try {
            std::rethrow_exception(e.cause());
        } catch (const Cause& cause) {
            // The wrapper has to repeat the message of its cause, so a caller that logs just the
            // outer exception still sees the reason.
            EXPECT_STREQ(e.what(), cause.what());
        } catch (const std::exception& other) {
            ADD_FAILURE() << "unexpected cause: " << other.what();
        }
    }
}

}  // namespace

TEST(ICPBrasilHelper, PersonCertificateGivesThePersonView) {
    const auto view = read("person");
    ASSERT_EQ(view->getTipoPessoa(), TipoPessoa::PESSOA_FISICA);
    const auto& person = as<CertificadoPessoaFisicaICPBrasil>(view);
    EXPECT_EQ(person.getTipoFormato(), TipoFormato::A3);
    EXPECT_EQ(person.getTipoFormatoAsString(), "A3");
    EXPECT_EQ(person.getEmail(), "maria@example.com");
    EXPECT_EQ(person.getCpf(), testenv::kIcpPersonCpf);
    // The same CPF must be reachable through the general view, without casting to the person type.
    EXPECT_EQ(view->getDadoPessoa()->getCpf(), testenv::kIcpPersonCpf);
    EXPECT_EQ(person.getCpfFormated(), "123.456.789-09");
    EXPECT_EQ(person.getPis(), "12345678");
    EXPECT_EQ(person.getRg(), "12345678");
    EXPECT_EQ(person.getEmissorRG(), "SSP/SP");
    EXPECT_TRUE(person.getDataNascimento());
    EXPECT_EQ(person.getCei(), "12345678");            // leading zeros dropped
    EXPECT_EQ(person.getRic(), "00009876543");         // kept as stored
    EXPECT_EQ(person.getTituloEleitor(), "123456789012SAO PAULO SP");
    EXPECT_FALSE(person.getRegistroOAB());
    // Still the certificate it wraps.
    EXPECT_EQ(*view, *fixture("person"));
    EXPECT_EQ(view->getSerialNumber(), fixture("person")->getSerialNumber());
}

TEST(ICPBrasilHelper, CompanyCertificateCarriesTheResponsiblePerson) {
    const auto view = read("company");
    ASSERT_EQ(view->getTipoPessoa(), TipoPessoa::PESSOA_JURIDICA);
    const auto& company = as<CertificadoPessoaJuridicaICPBrasil>(view);
    EXPECT_EQ(company.getTipoFormato(), TipoFormato::A1);
    EXPECT_EQ(company.getCnpj(), "11222333000181");
    EXPECT_EQ(company.getResponsavel(), "JOAO PEREIRA");
    EXPECT_EQ(company.getNomeEmpresarial(), "EMPRESA EXEMPLO LTDA");
    EXPECT_EQ(company.getCei(), "98765432");
    EXPECT_EQ(company.getCpfResponsavel(), testenv::kIcpCompanyCpf);
    EXPECT_EQ(view->getDadoPessoa()->getCpf(), testenv::kIcpCompanyCpf);
    EXPECT_EQ(company.getPisResponsavel(), "");  // eleven zeros: empty, not absent
    EXPECT_EQ(company.getRgResponsavel(), "987654");
    EXPECT_EQ(company.getEmissorRGResponsavel(), "DETRAN RJ");
    EXPECT_EQ(company.getEmail(), "contato@example.com");
}

TEST(ICPBrasilHelper, FormatComesFromTheFirstPolicy) {
    struct Case {
        const char* fixture;
        TipoFormato formato;
    };
    for (const Case& c : {Case{"person-a1", TipoFormato::A1}, Case{"person-a2", TipoFormato::A2},
                          Case{"person", TipoFormato::A3}, Case{"person-a4", TipoFormato::A4}}) {
        SCOPED_TRACE(c.fixture);
        const auto view = read(c.fixture);
        EXPECT_EQ(view->getTipoPessoa(), TipoPessoa::PESSOA_FISICA);
        EXPECT_EQ(view->getTipoFormato(), c.formato);
        EXPECT_EQ(view->getDadoPessoa()->getCpf(), testenv::kIcpPersonCpf);  // OCTET STRING and string types alike
    }
}

// A format needs a further arc after its prefix, and the match respects arc boundaries.
// 2.16.76.1.2.101.1 starts with the same characters as 2.16.76.1.2.1 but is another arc, and
// 2.16.76.1.2.1 alone has nothing after it, so both are unknown. In the third case an unrelated
// policy comes first and hides the A3 policy behind it. The last case shows that arcs beyond the
// required one are accepted.
TEST(ICPBrasilHelper, PolicyPrefixesNeedTheirFinalArc) {
    const std::string san = std::string("otherName:2.16.76.1.3.1;UTF8:") + kPersonData;
    struct Case {
        const char* policies;
        TipoFormato formato;
    };
    int n = 0;
    for (const Case& c : {Case{"2.16.76.1.2.101.1", TipoFormato::DESCONHECIDO},
                          Case{"2.16.76.1.2.1", TipoFormato::DESCONHECIDO},
                          Case{"1.2.3.4,2.16.76.1.2.3.1", TipoFormato::DESCONHECIDO},
                          Case{"2.16.76.1.2.4.12.3", TipoFormato::A4}}) {
        SCOPED_TRACE(c.policies);
        auto der = testenv::icpLeaf("policy-" + std::to_string(n++), "/CN=P", san, c.policies);
        EXPECT_EQ(CertificadoICPBrasil::getInstance(X509Certificate::fromDer(der))->getTipoFormato(), c.formato);
    }
}

TEST(ICPBrasilHelper, CertificatesWithoutHolderDataGiveTheInvalidView) {
    const auto plain = read("plain");
    EXPECT_NE(dynamic_cast<const CertificadoInvalidoICPBrasil*>(plain.get()), nullptr);
    EXPECT_EQ(plain->getTipoPessoa(), TipoPessoa::DESCONHECIDO);
    EXPECT_EQ(plain->getTipoFormatoAsString(), "DESCONHECIDO");
    EXPECT_FALSE(plain->getEmail());
    EXPECT_FALSE(plain->getDadoPessoa());

    const auto email = read("email-only");  // policy A3, yet the invalid view has no format
    EXPECT_EQ(email->getTipoPessoa(), TipoPessoa::DESCONHECIDO);
    EXPECT_EQ(email->getTipoFormato(), TipoFormato::DESCONHECIDO);
    EXPECT_EQ(email->getEmail(), "so@example.com");

    struct Case {
        const char* name;
        std::string san;
    };
    // Company number without person data, person data made of blanks, and an unrelated otherName
    // beside a DNS name. None of them yields a holder, so the A3 policy given to all three must
    // not show up as a format.
    const Case cases[] = {
        {"cnpj-only", "otherName:2.16.76.1.3.3;OCTETSTRING:11222333000181"},
        {"blank-person", "otherName:2.16.76.1.3.1;OCTETSTRING:    "},
        {"unknown-other", "otherName:1.2.3.4;UTF8:x,DNS:host.example"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto view = CertificadoICPBrasil::getInstance(X509Certificate::fromDer(testenv::icpLeaf(c.name, "/CN=X", c.san, "2.16.76.1.2.3.1")));
        EXPECT_EQ(view->getTipoPessoa(), TipoPessoa::DESCONHECIDO);
        EXPECT_EQ(view->getTipoFormato(), TipoFormato::DESCONHECIDO);
        EXPECT_FALSE(view->getDadoPessoa());
    }
}

TEST(ICPBrasilHelper, TheLastOtherNameDecidesTheKind) {
    const std::string data = std::string("OCTETSTRING:") + kPersonData;
    // The person entry comes first and the company number last, so the view is a company, yet the
    // person data read earlier is kept and still answers getDadoPessoa.
    auto companyLast = CertificadoICPBrasil::getInstance(X509Certificate::fromDer(testenv::icpLeaf(
        "both-company-last", "/CN=B", "otherName:2.16.76.1.3.1;" + data + ",otherName:2.16.76.1.3.3;OCTETSTRING:11222333000181", "")));
    EXPECT_EQ(companyLast->getTipoPessoa(), TipoPessoa::PESSOA_JURIDICA);
    EXPECT_EQ(companyLast->getDadoPessoa()->getCpf(), testenv::kIcpPersonCpf);
    EXPECT_EQ(companyLast->getTipoFormato(), TipoFormato::DESCONHECIDO);  // no policies
    // Same two entries in reverse order, which turns the result into a person view.
    auto personLast = CertificadoICPBrasil::getInstance(X509Certificate::fromDer(testenv::icpLeaf(
        "both-person-last", "/CN=B", "otherName:2.16.76.1.3.3;OCTETSTRING:11222333000181,otherName:2.16.76.1.3.1;" + data, "")));
    EXPECT_EQ(personLast->getTipoPessoa(), TipoPessoa::PESSOA_FISICA);
}

TEST(ICPBrasilHelper, ReadingFailuresRaiseCertificateException) {
    expectWrapped<platform::CertificateParsingError>([] { read("bad-san"); });
    expectWrapped<platform::der::DerError>([] { read("empty-policies"); });
    expectWrapped<digitalsignatures::util::AssertionFailedException>([] { CertificadoICPBrasil::getInstance(nullptr); });
    // Person data shorter than its layout, and a date field that does not read.
    auto shortText = testenv::icpLeaf("short-data", "/CN=S", "otherName:2.16.76.1.3.1;OCTETSTRING:1503198012345678909", "");
    EXPECT_THROW(CertificadoICPBrasil::getInstance(X509Certificate::fromDer(shortText)), CertificateException);
    // Skipping two characters of kPersonData and putting "ab" in front gives ab031980 as the date
    // while the total length stays right, so the date is what fails and not the layout.
    auto badDate = testenv::icpLeaf("bad-date", "/CN=D", std::string("otherName:2.16.76.1.3.1;OCTETSTRING:ab") + (kPersonData + 2), "");
    try {
        CertificadoICPBrasil::getInstance(X509Certificate::fromDer(badDate));
        ADD_FAILURE() << "no failure";
    } catch (const CertificateException& e) {
        EXPECT_NE(std::string(e.what()).find("Unparseable date"), std::string::npos) << e.what();
    }
}

TEST(ICPBrasilHelper, GetStringFromTagReadsTheTaggedValue) {
    // SEQUENCE { OID 2.16.76.1.3.3, [0] { [0] { OCTET STRING "1122" } } }
    const std::vector<std::uint8_t> nested = {0x30, 0x11, 0x06, 0x05, 0x60, 0x4c, 0x01, 0x03, 0x03, 0xa0,
                                              0x08, 0xa0, 0x06, 0x04, 0x04, '1',  '1',  '2',  '2'};
    auto object = platform::der::readFirst(nested);
    ASSERT_TRUE(object);
    // Element 1 is the outer [0], and inner() takes off that layer, so the function starts at the
    // inner [0] around the octets.
    EXPECT_EQ(ICPBrasilHelper::getStringFromTag(object->elements()[1].inner()), "1122");
    // A tag around something that is neither a string nor octets gives absent.
    const std::vector<std::uint8_t> integer = {0xa0, 0x03, 0x02, 0x01, 0x05};
    EXPECT_FALSE(ICPBrasilHelper::getStringFromTag(*platform::der::readFirst(integer)));
}

TEST(ICPBrasilHelper, TextAndDateFunctions) {
    // Numbers are padded with zeros on the left up to the width, while excess digits are cut from
    // the right: 1234567 at width 4 keeps 1234. An absent value becomes all zeros.
    EXPECT_EQ(ICPBrasilHelper::getNumericValue("123", 6), "000123");
    EXPECT_EQ(ICPBrasilHelper::getNumericValue("1234567", 4), "1234");
    EXPECT_EQ(ICPBrasilHelper::getNumericValue(std::nullopt, 3), "000");
    EXPECT_EQ(ICPBrasilHelper::getTextValue("ab", 4), "ab  ");
    // Width counts characters, not bytes: the three letters take four bytes, and one space still
    // has to be added to reach four characters.
    EXPECT_EQ(ICPBrasilHelper::getTextValue("S\xc3\xa3o Paulo", 4), "S\xc3\xa3o ");
    EXPECT_THROW(ICPBrasilHelper::getNumericValue("1", -1), std::out_of_range);
    EXPECT_EQ(ICPBrasilHelper::getValue(std::nullopt), "");
    EXPECT_EQ(ICPBrasilHelper::getValueFromNumeric("000120"), "120");
    // All zeros mean a value that is present but empty, whereas blanks mean no value at all.
    // Callers can tell the two apart.
    EXPECT_EQ(ICPBrasilHelper::getValueFromNumeric("0000"), "");
    EXPECT_FALSE(ICPBrasilHelper::getValueFromNumeric("   "));
    EXPECT_FALSE(ICPBrasilHelper::getDateFromString(" "));
    EXPECT_THROW(ICPBrasilHelper::getDateFromString("xx"), platform::ParseError);
    // Date parsing is lenient about day overflow: February 2000 has 29 days, so day 31 rolls over
    // to 2 March. Text that is not a date still throws.
    const auto when = ICPBrasilHelper::getDateFromString("31022000");
    ASSERT_TRUE(when);
    EXPECT_EQ(ICPBrasilHelper::getDateValue(when), "02032000");
    // An absent date still takes up eight characters, the width of the date field.
    EXPECT_EQ(ICPBrasilHelper::getDateValue(std::nullopt).size(), 8u);
    EXPECT_FALSE(ICPBrasilHelper::toDerSequence({}));
    const std::vector<std::uint8_t> octets = {0x04, 0x01, 0x41};
    // Well-formed DER of another type, here an OCTET STRING holding one byte, is an error, while
    // empty input just gives absent.
    EXPECT_THROW(ICPBrasilHelper::toDerSequence(octets), platform::der::DerError);
    const std::vector<std::uint8_t> latin1 = {'S', 0xe3, 'o'};
    // In UTF-8 the byte 0xe3 opens a three-byte sequence that "o" cannot continue, so that byte
    // alone becomes U+FFFD and the "o" survives.
    EXPECT_EQ(ICPBrasilHelper::toString(latin1), "S\xef\xbf\xbdo");  // never invalid UTF-8
}
