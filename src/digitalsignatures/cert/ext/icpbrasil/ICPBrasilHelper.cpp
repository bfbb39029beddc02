#include "digitalsignatures/cert/ext/icpbrasil/ICPBrasilHelper.hpp"

#include "platform/Intl.hpp"
#include "digitalsignatures/util/ValueTraits.hpp"

#include <chrono>
#include <stdexcept>

#include <unicode/unistr.h>

#include "digitalsignatures/cert/ext/icpbrasil/CertificadoInvalidoICPBrasil.hpp"
#include "digitalsignatures/cert/ext/icpbrasil/CertificadoPessoaFisicaICPBrasil.hpp"
#include "digitalsignatures/cert/ext/icpbrasil/CertificadoPessoaJuridicaICPBrasil.hpp"
#include "digitalsignatures/cert/ext/icpbrasil/ConstantesICPBrasil.hpp"
#include "digitalsignatures/util/Assert.hpp"
#include "digitalsignatures/util/BouncyCastleProviderHelper.hpp"
#include "platform/ParseError.hpp"

namespace digitalsignatures::cert::ext::icpbrasil {

using platform::der::DerError;
using platform::der::Element;
using C = ConstantesICPBrasil;

namespace {

// One decoded otherName: its type OID and the element holding its value, which is absent when the
// context tag is empty.
struct OtherName {
    std::string oid;
    std::optional<Element> value;  // inside its context tag
};

// The first child of a constructed element, if any.
std::optional<Element> firstChild(const Element& e) {
    auto r = e.reader();
    if (r.atEnd()) return std::nullopt;
    return r.next();
}

// The otherName in either of its two encodings; absent for an object of
// another shape. Throws DerError when the shape is right but incomplete.
std::optional<OtherName> otherNameOf(const Element& name) {
    // The two forms differ in nesting: here the value lies inside two context tags, in the
    // implicit form below inside one.
    if (name.isSequence()) {
        // SEQUENCE { type-id, [n] { [m] { value } } }
        const auto parts = name.elements();
        // The size test comes first because parts[1] does not exist in a shorter sequence; such a
        // sequence is then rejected by the check that follows.
        const auto inner = parts.size() < 2 ? std::nullopt : firstChild(parts[1]);
        if (parts.size() < 2 || !parts[0].isOid() || !parts[1].isContext() || !inner || !inner->isContext())
            throw DerError("malformed otherName: expected an OID and nested context tags");
        return OtherName{parts[0].oid(), firstChild(*inner)};
    }
    if (name.isContext()) {
        // Other context tags are not otherNames, so they are skipped by the caller instead of
        // failing the whole certificate.
        if (name.tagNumber() != 0) return std::nullopt;
        // [0] IMPLICIT SEQUENCE { type-id, [0] EXPLICIT value }
        const auto parts = name.elements();
        if (parts.size() < 2 || !parts[0].isOid() || !parts[1].isContext())
            throw DerError("malformed otherName: expected a SEQUENCE of an OID and a context tag");
        return OtherName{parts[0].oid(), firstChild(parts[1])};
    }
    return std::nullopt;
}

// Gathers the values while the kind of certificate is still unknown. The dadoPessoa field serves
// both the holder (2.16.76.1.3.1) and a company's responsible person (2.16.76.1.3.4). When an OID
// repeats, the later entry replaces the earlier one.
struct Collected {
    TipoPessoa tipoPessoa = TipoPessoa::DESCONHECIDO;
    std::optional<DadoPessoa> dadoPessoa;
    std::optional<std::string> email;
    std::optional<std::string> tituloEleitor, ceiPessoa, ric, registroSINCOR, registroOAB;
    std::optional<std::string> responsavel, cnpj, ceiEmpresa, nomeEmpresarial;
};

// A text shorter than the prefix compares as different, since substr stops at the end of s.
bool startsWith(std::string_view s, std::string_view prefix) { return s.substr(0, prefix.size()) == prefix; }

}  // namespace

CertificadoICPBrasilPtr ICPBrasilHelper::getCertificadoICPBrasil(const platform::X509CertificatePtr& certificate) {
    util::Assert::notNull(certificate, "certificate");
    const auto names = certificate->getSubjectAlternativeNames();
    // Returns before the policies are read, so a certificate without alternative names gets the
    // invalid view even if its policies could not be decoded.
    if (!names || names->empty()) return std::make_shared<const CertificadoInvalidoICPBrasil>(certificate);

    Collected c;
    for (const auto& name : *names) {
        // In X.509 tag 1 is an e-mail address and tag 0 an otherName. The tag has to be tested
        // before std::get, because it tells which type the value holds: text for 1, DER bytes for
        // 0.
        if (name.tag == 1) {
            c.email = std::get<std::string>(name.value);
            continue;
        }
        if (name.tag != 0) continue;
        const auto& encoding = std::get<std::vector<std::uint8_t>>(name.value);
        const auto object = util::BouncyCastleProviderHelper::toASN1Primitive(encoding);
        if (!object) continue;
        object->validate();  // an otherName that is not DER fails, whichever part of it is read
        const auto other = otherNameOf(*object);
        if (!other) continue;
        // Absent when the value is neither a string nor an octet string; the entry is still
        // handled below, with an absent text.
        const std::optional<std::string> text = getStringFromObject(other->value);
        const std::string& oid = other->oid;

        // The kind is set even when the text is blank. The person data is then absent, so the
        // checks after the loop fall through to the invalid view.
        if (oid == C::OID_PF_DADOS_TITULAR) {
            c.dadoPessoa = DadoPessoa::fromOtherNameString(text);
            c.tipoPessoa = TipoPessoa::PESSOA_FISICA;
        } else if (oid == C::OID_PF_TITULO_ELEITOR) {
            // Drops the zeros that the request added as padding: "000000012345" becomes "12345".
            c.tituloEleitor = getValueFromNumeric(text);
        } else if (oid == C::OID_PF_NUMERO_CEI) {
            c.ceiPessoa = getValueFromNumeric(text);
        } else if (oid == C::OID_PF_NUMERO_RIC) {
            // Kept exactly as read, so blanks that padded it to its width are still there.
            c.ric = text;
        } else if (oid == C::OID_PF_REGISTRO_SINCOR) {
            c.registroSINCOR = text;
        } else if (oid == C::OID_PF_REGISTRO_OAB) {
            c.registroOAB = text;
        } else if (oid == C::OID_PJ_NOME_RESPONSAVEL) {
            c.responsavel = text;
        } else if (oid == C::OID_PJ_NUMERO_CNPJ) {
            // Leading zeros stay, unlike in the CEI numbers. This entry alone marks a company; the
            // responsible person's data below does not set the kind.
            c.cnpj = text;
            c.tipoPessoa = TipoPessoa::PESSOA_JURIDICA;
        } else if (oid == C::OID_PJ_DADOS_RESPONSAVEL) {
            c.dadoPessoa = DadoPessoa::fromOtherNameString(text);
        } else if (oid == C::OID_PJ_NUMERO_CEI) {
            c.ceiEmpresa = getValueFromNumeric(text);
        } else if (oid == C::OID_PJ_NOME_EMPRESARIAL) {
            c.nomeEmpresarial = text;
        }
    }

    // Read before the view is chosen, so a policy error reaches the caller even when the result
    // would have been the invalid view.
    const TipoFormato formato = getTipoFormato(*certificate);

    // Both conditions matter: the kind says which view applies, and the person data must have been
    // present and not blank.
    if (c.tipoPessoa == TipoPessoa::PESSOA_FISICA && c.dadoPessoa) {
        auto view = std::make_shared<CertificadoPessoaFisicaICPBrasil>(certificate);
        view->setTipoFormato(formato);
        view->setDadoPessoa(std::move(c.dadoPessoa));
        view->setEmail(std::move(c.email));
        view->setTituloEleitor(std::move(c.tituloEleitor));
        view->setCei(std::move(c.ceiPessoa));
        view->setRic(std::move(c.ric));
        view->setRegistroSINCOR(std::move(c.registroSINCOR));
        view->setRegistroOAB(std::move(c.registroOAB));
        return view;
    }
    // A company needs two entries, its CNPJ for the kind and the responsible person's data; with
    // only one of them the view is invalid.
    if (c.tipoPessoa == TipoPessoa::PESSOA_JURIDICA && c.dadoPessoa) {
        auto view = std::make_shared<CertificadoPessoaJuridicaICPBrasil>(certificate);
        view->setTipoFormato(formato);
        view->setDadoPessoa(std::move(c.dadoPessoa));
        view->setEmail(std::move(c.email));
        view->setResponsavel(std::move(c.responsavel));
        view->setCnpj(std::move(c.cnpj));
        view->setCei(std::move(c.ceiEmpresa));
        view->setNomeEmpresarial(std::move(c.nomeEmpresarial));
        return view;
    }
    // The e-mail is the one collected value that the invalid view carries; the others are dropped.
    auto view = std::make_shared<CertificadoInvalidoICPBrasil>(certificate);
    view->setEmail(std::move(c.email));
    return view;
}

// Takes the format from the first policy identifier alone and ignores later ones. The final dot of
// each prefix keeps longer numbers apart: 2.16.76.1.2.1.5 is A1, but 2.16.76.1.2.10.1 is not.
TipoFormato ICPBrasilHelper::getTipoFormato(const platform::X509Certificate& certificate) {
    util::BouncyCastleProviderHelper::ensureRegistered();
    std::optional<std::vector<std::string>> ids;
    try {
        ids = certificate.getPolicyIdentifiers();
    } catch (const platform::CertificatePoliciesError& e) {
        // Rethrown as DerError, so that a malformed policy extension looks to callers like other
        // malformed DER.
        throw DerError(e.part() == platform::CertificatePoliciesError::Part::Policies
                           ? "certificate policies: not a SEQUENCE"
                           : "certificate policies: not a policy information");
    }
    // No identifier list simply means an unknown format, while a list that is present but empty is
    // an error. This check also protects the front() call below.
    if (!ids) return TipoFormato::DESCONHECIDO;
    if (ids->empty()) throw DerError("certificate policies: empty sequence");
    const std::string& oid = ids->front();
    if (startsWith(oid, C::PREFIX_OID_A1)) return TipoFormato::A1;
    if (startsWith(oid, C::PREFIX_OID_A2)) return TipoFormato::A2;
    if (startsWith(oid, C::PREFIX_OID_A3)) return TipoFormato::A3;
    if (startsWith(oid, C::PREFIX_OID_A4)) return TipoFormato::A4;
    return TipoFormato::DESCONHECIDO;
}

// Other element types give an absent text, not an error. Octet strings go through toString, which
// replaces malformed UTF-8.
std::optional<std::string> ICPBrasilHelper::getStringFromObject(const std::optional<Element>& object) {
    if (!object) return std::nullopt;
    if (object->isString()) return object->stringValue();
    if (object->isOctetString()) return toString(object->content());
    return std::nullopt;
}

// Fails on an element that is not context-tagged, but an empty tag gives an absent text.
std::optional<std::string> ICPBrasilHelper::getStringFromTag(const Element& tagged) {
    if (!tagged.isContext()) throw DerError("not a context-tagged object");
    return getStringFromObject(firstChild(tagged));
}

std::optional<Element> ICPBrasilHelper::toDerSequence(std::span<const std::uint8_t> bytes) {
    auto object = util::BouncyCastleProviderHelper::toASN1Primitive(bytes);
    // Absence passes through unchanged; only an object that exists and is not a SEQUENCE is
    // refused.
    if (object && !object->isSequence()) throw DerError("not a SEQUENCE");
    return object;
}

std::string ICPBrasilHelper::toString(std::span<const std::uint8_t> bytes) {
    return platform::intl::sanitizedUtf8(bytes);
}

std::optional<platform::DateValue> ICPBrasilHelper::getDateFromString(std::optional<std::string_view> text) {
    if (!text || util::traits::isBlank(*text)) return std::nullopt;
    static_assert(C::FORMATO_DATA == "ddMMyyyy", "dates are read as parseDayMonthYearLenient reads");
    auto when = platform::parseDayMonthYearLenient(*text);
    if (!when) throw platform::ParseError("Unparseable date: \"" + std::string(*text) + "\"", std::string(*text), 0);
    return when;
}

std::string ICPBrasilHelper::getDateValue(std::optional<platform::DateValue> date) {
    return platform::formatDate(
        C::FORMATO_DATA,
        date.value_or(std::chrono::time_point_cast<std::chrono::milliseconds>(std::chrono::system_clock::now())));
}

std::string ICPBrasilHelper::getNumericValue(std::optional<std::string_view> text, int width) {
    // An absent text becomes an empty one, which satisfies the notNull check in lpad and yields
    // width zeros.
    return lpad(text.value_or(std::string_view()), u'0', width);
}

std::string ICPBrasilHelper::getTextValue(std::optional<std::string_view> text, int width) {
    return rpad(text.value_or(std::string_view()), u' ', width);
}

// A text of only zeros gives an empty text, not an absent one: "000" becomes "", and "00123"
// becomes "123".
std::optional<std::string> ICPBrasilHelper::getValueFromNumeric(std::optional<std::string_view> text) {
    if (!text || util::traits::isBlank(*text)) return std::nullopt;
    const std::size_t first = text->find_first_not_of('0');
    return std::string(first == std::string_view::npos ? std::string_view() : text->substr(first));
}

// Width counts UTF-16 units, not bytes. With fill '0' and width 5, "123" becomes "00123" and
// "1234567" is cut to "12345".
std::string ICPBrasilHelper::lpad(std::optional<std::string_view> value, char16_t fill, int width) {
    util::Assert::notNull(value, "value");
    if (width < 0) throw std::out_of_range("negative width: " + std::to_string(width));
    const icu::UnicodeString u = platform::intl::fromUtf8(*value);
    if (u.length() >= width) return platform::intl::toUtf8(u.tempSubString(0, width));
    icu::UnicodeString out;
    for (int i = u.length(); i < width; ++i) out.append(fill);
    return platform::intl::toUtf8(out.append(u));
}

// The counterpart of lpad, with the fill after the text: "AB" with blanks and width 4 becomes "AB"
// and two spaces. Cutting also keeps the leftmost units.
std::string ICPBrasilHelper::rpad(std::optional<std::string_view> value, char16_t fill, int width) {
    util::Assert::notNull(value, "value");
    if (width < 0) throw std::out_of_range("negative width: " + std::to_string(width));
    icu::UnicodeString u = platform::intl::fromUtf8(*value);
    if (u.length() >= width) return platform::intl::toUtf8(u.tempSubString(0, width));
    for (int i = u.length(); i < width; ++i) u.append(fill);
    return platform::intl::toUtf8(u);
}

}  // namespace digitalsignatures::cert::ext::icpbrasil
