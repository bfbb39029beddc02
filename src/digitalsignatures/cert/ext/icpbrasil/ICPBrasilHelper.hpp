#pragma once
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "digitalsignatures/cert/ext/icpbrasil/CertificadoICPBrasil.hpp"
#include "platform/Der.hpp"

namespace digitalsignatures::cert::ext::icpbrasil {

// Reads the ICP-Brasil data of a certificate into its view, plus the small
// text, date and DER functions used around that data. Stateless.
class ICPBrasilHelper final {
public:
    ICPBrasilHelper() = delete;

    // The view of a certificate, never absent: a person's (2.16.76.1.3.1), a
    // company's (2.16.76.1.3.3 with 2.16.76.1.3.4) or the invalid view.
    // Catches nothing: an absent certificate (AssertionFailedException),
    // undecodable alternative names or policies (platform::CertificateError,
    // platform::der::DerError) and bad person data (CertificateException)
    // reach the caller; CertificadoICPBrasil::getInstance wraps them.
    static CertificadoICPBrasilPtr getCertificadoICPBrasil(const platform::X509CertificatePtr& certificate);

    // "ddMMyyyy", lenient, local zone; absent for an absent or blank text.
    // Throws platform::ParseError on a text that does not read.
    static std::optional<platform::DateValue> getDateFromString(std::optional<std::string_view> text);
    // "ddMMyyyy" of the date, or of now when it is absent.
    static std::string getDateValue(std::optional<platform::DateValue> date);
    // Padded with "0" on the left / blanks on the right to exactly width
    // (a longer text is cut to its leftmost width characters; absent counts
    // as empty). A negative width throws std::out_of_range.
    static std::string getNumericValue(std::optional<std::string_view> text, int width);
    static std::string getTextValue(std::optional<std::string_view> text, int width);
    static std::string getValue(const std::optional<std::string>& text) { return text.value_or(std::string()); }
    // Absent for an absent or blank text, else the text without leading "0"s.
    static std::optional<std::string> getValueFromNumeric(std::optional<std::string_view> text);
    // The value text of the object inside a context tag.
    static std::optional<std::string> getStringFromTag(const platform::der::Element& tagged);
    // The first DER object of the bytes, which must be a SEQUENCE (else
    // DerError); absent for empty bytes. A view: it must not outlive the bytes.
    static std::optional<platform::der::Element> toDerSequence(std::span<const std::uint8_t> bytes);
    template <class A>
    static std::optional<platform::der::Element> toDerSequence(const std::vector<std::uint8_t, A>&&) = delete;
    // The bytes as text in the process's character set (UTF-8; malformed
    // sequences become U+FFFD).
    static std::string toString(std::span<const std::uint8_t> bytes);

private:
    static std::optional<std::string> getStringFromObject(const std::optional<platform::der::Element>& object);
    static TipoFormato getTipoFormato(const platform::X509Certificate& certificate);
    static std::string lpad(std::optional<std::string_view> value, char16_t fill, int width);
    static std::string rpad(std::optional<std::string_view> value, char16_t fill, int width);
};

}  // namespace digitalsignatures::cert::ext::icpbrasil
