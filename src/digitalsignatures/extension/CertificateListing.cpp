// TalvorHostExtension: the certificate listing behind "listcerts",
// "getCertBySerial" and "getCertByCPF", and the serial-number rule the key
// lookup shares.
#include <algorithm>
#include <set>

#include <unicode/normalizer2.h>

#include "digitalsignatures/cert/ext/icpbrasil/CertificadoICPBrasil.hpp"
#include "digitalsignatures/extension/TalvorHostExtension.hpp"
#include "digitalsignatures/extension/Utils.hpp"
#include "platform/Ascii.hpp"
#include "platform/BigInteger.hpp"
#include "platform/DateText.hpp"
#include "platform/Exception.hpp"
#include "platform/Intl.hpp"
#include "platform/X509Certificate.hpp"
#include "platform/codec/Base64.hpp"
#include "platform/Ascii.hpp"

namespace digitalsignatures::extension {

using json = nlohmann::ordered_json;
using cert::ext::icpbrasil::CertificadoICPBrasil;
using cert::ext::icpbrasil::TipoPessoa;

namespace {

// Accented letters keep their base letter; every other non-ASCII character
// goes.
std::string withoutAccents(std::string_view text) {
    UErrorCode status = U_ZERO_ERROR;
    const icu::Normalizer2* nfd = icu::Normalizer2::getNFDInstance(status);
    platform::intl::check(status, "Normalizer2::getNFDInstance");
    icu::UnicodeString decomposed = nfd->normalize(platform::intl::fromUtf8(text), status);
    platform::intl::check(status, "Normalizer2::normalize");
    std::string utf8 = platform::intl::toUtf8(decomposed);
    std::string out;
    out.reserve(utf8.size());
    for (char c : utf8)
        if (static_cast<unsigned char>(c) < 0x80) out += c;
    return out;
}

bool isAscii(std::string_view text) {
    return std::all_of(text.begin(), text.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; });
}

// Upper case under the default locale, as the store's users typed it. ASCII
// without "i" (the one letter a locale such as Turkish upper-cases otherwise)
// takes the short way: a page's long serial is not converted to UTF-16.
std::string upperCase(std::string_view text) {
    if (isAscii(text) && text.find('i') == std::string_view::npos) return platform::ascii::toUpper(text);
    return platform::intl::toUtf8(platform::intl::fromUtf8(text).toUpper());
}

bool equalsIgnoreCase(std::string_view a, std::string_view b) {
    if (isAscii(a) && isAscii(b)) return platform::ascii::equalsIgnoreCase(a, b);
    return platform::intl::fromUtf8(a).caseCompare(platform::intl::fromUtf8(b), U_FOLD_CASE_DEFAULT) == 0;
}

// RFC 5280's bound on a certificate's serial number.
constexpr std::size_t MAX_SERIAL_OCTETS = 20;

bool isSeparator(char c) {
    switch (c) {
        case ':': case '-': case ' ': case '\t': case '\n': case '\v': case '\f': case '\r': return true;
        default: return false;
    }
}

}  // namespace

std::string TalvorHostExtension::normalizeSerial(const std::optional<std::string>& serial) {
    if (!serial || platform::ascii::trim(*serial).empty()) return "";
    std::string cleaned;
    cleaned.reserve(serial->size());
    for (char c : upperCase(platform::ascii::trim(*serial)))
        if (!isSeparator(c)) cleaned += c;

    std::optional<std::string_view> hex;
    if (cleaned.starts_with("0X")) {
        hex = std::string_view(cleaned).substr(2);
    } else if (cleaned.find_first_of("ABCDEF") != std::string::npos) {
        hex = cleaned;
    }
    if (!hex) return cleaned;
    // A sign in front of the digits is part of the number's writing; "-" is
    // already gone, "+" may stand.
    if (hex->starts_with('+')) hex->remove_prefix(1);
    // No certificate's serial has more than 20 octets: a longer number
    // matches nothing and is not converted (a page's million digits would
    // take seconds). The cleaned text, not being decimal, matches no serial.
    if (const auto digits = hex->find_first_not_of('0');
        digits != std::string_view::npos && hex->size() - digits > 2 * MAX_SERIAL_OCTETS) {
        Utils::log("Warning: Could not parse serial '" + cleaned + "', returning as is. Error: longer than " +
                   std::to_string(MAX_SERIAL_OCTETS) + " octets");
        return cleaned;
    }
    try {
        return platform::BigInteger::fromHex(*hex).toDecimal();
    } catch (const std::exception& e) {
        Utils::log("Warning: Could not parse serial '" + cleaned + "', returning as is. Error: " +
                   platform::messageOf(e));
        return cleaned;
    }
}

void TalvorHostExtension::loadCertsFromKeystore(const platform::KeyStore* store, json& certificates,
                                                const std::optional<std::string>& serial,
                                                const std::optional<std::string>& cpf) {
    Utils::log("Executing loadCertsFromKeystore");
    std::optional<std::string> serialFilter;
    if (serial) {
        serialFilter = normalizeSerial(serial);
        Utils::log("Filtering by normalized serial: " + *serialFilter + " (original: " + *serial + ")");
    }
    if (!store) throw platform::Exception("No certificate store on this system");

    // By encoding, not serial: certificates of different issuers may share one.
    std::set<std::vector<std::uint8_t>> listed;
    for (const std::string& alias : store->aliases()) {
        std::shared_ptr<const platform::X509Certificate> certificate;
        cert::ext::icpbrasil::CertificadoICPBrasilPtr view;
        try {
            // One certificate that cannot be decoded must not hide the others.
            certificate = store->getCertificate(alias);
            view = CertificadoICPBrasil::getInstance(certificate);
        } catch (const std::exception& e) {
            Utils::log("Cert : " + alias + " is not ICP-Brasil or not CPF/CNPJ " + platform::messageOf(e));
            continue;
        }
        const TipoPessoa kind = view->getTipoPessoa();
        if (kind != TipoPessoa::PESSOA_FISICA && kind != TipoPessoa::PESSOA_JURIDICA) continue;

        bool wanted = true;
        if (serialFilter) {
            wanted = equalsIgnoreCase(normalizeSerial(certificate->getSerialNumber().toDecimal()), *serialFilter);
        } else if (cpf) {
            const auto& person = view->getDadoPessoa();
            wanted = person && person->getCpf() && equalsIgnoreCase(*person->getCpf(), *cpf);
        }
        if (!wanted) continue;
        std::vector<std::uint8_t> der = certificate->getEncoded();
        if (listed.contains(der)) continue;
        putCertInArray(certificates, alias, *certificate, *view);
        listed.insert(std::move(der));
    }
}

void TalvorHostExtension::putCertInArray(json& certificates, const std::string& alias,
                                         const platform::X509Certificate& certificate,
                                         const CertificadoICPBrasil& view) {
    const platform::DateValue notAfter = certificate.getNotAfter();
    if (notAfter < std::chrono::time_point_cast<std::chrono::milliseconds>(std::chrono::system_clock::now())) return;

    std::string issuer;
    try {
        // The first CN in the name's encoding is the last one its text shows.
        std::optional<std::string> commonName = certificate.getIssuerCommonName();
        issuer = withoutAccents(commonName ? *commonName : certificate.getIssuerName());
    } catch (const std::exception& e) {
        Utils::log("Cert : " + alias + " has an issuer name that cannot be read " + platform::messageOf(e));
        return;
    }

    std::string name = withoutAccents(alias);
    if (auto colon = name.find(':'); colon != std::string::npos) name.resize(colon);

    json entry;
    entry["alias"] = upperCase(name);
    entry["issuer"] = issuer;
    if (const auto& person = view.getDadoPessoa(); person && person->getCpf()) entry["cpf"] = *person->getCpf();
    entry["expires"] = platform::formatDate("yyyy-MM-dd'T'HH:mm:ss.SSSZ", notAfter);
    entry["serial"] = certificate.getSerialNumber().toDecimal();
    entry["certBase64"] = platform::base64::encode(certificate.der(), platform::base64::Layout::Standard);
    certificates.push_back(std::move(entry));
}

void TalvorHostExtension::loadOSXPKCS11Keystore() {}

}  // namespace digitalsignatures::extension
