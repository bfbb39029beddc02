#include "digitalsignatures/cert/ext/icpbrasil/DadoPessoa.hpp"

#include "platform/Intl.hpp"
#include "digitalsignatures/cert/ext/icpbrasil/ICPBrasilHelper.hpp"

#include <chrono>
#include <stdexcept>

#include <unicode/unistr.h>

#include "digitalsignatures/cert/CertificateException.hpp"
#include "digitalsignatures/cert/ext/icpbrasil/ConstantesICPBrasil.hpp"
#include "platform/ParseError.hpp"

namespace digitalsignatures::cert::ext::icpbrasil {

namespace {

constexpr int32_t kDateEnd = 8, kCpfEnd = 19, kPisEnd = 30, kRgEnd = 45;
static_assert(ConstantesICPBrasil::FORMATO_DATA == "ddMMyyyy", "the birth date is read as parseDayMonthYearLenient reads");

// Blank: every unit U+0020 or below.
bool isBlank(const icu::UnicodeString& u) {
    for (int32_t i = 0; i < u.length(); ++i)
        if (u.charAt(i) > 0x20) return false;
    return true;
}

// The result shares the buffer of u instead of copying it, so it must be used while that buffer
// still exists.
icu::UnicodeString trimmed(const icu::UnicodeString& u) {
    int32_t begin = 0, end = u.length();
    while (begin < end && u.charAt(begin) <= 0x20) ++begin;
    while (end > begin && u.charAt(end - 1) <= 0x20) --end;
    return u.tempSubStringBetween(begin, end);
}

// Absent when blank; otherwise the zeros at the very start are dropped.
std::optional<std::string> withoutLeadingZeros(const icu::UnicodeString& field) {
    // Zeros are not blank: "00000000000" gives a present but empty text, while eleven spaces give
    // an absent one.
    if (isBlank(field)) return std::nullopt;
    int32_t i = 0;
    while (i < field.length() && field.charAt(i) == u'0') ++i;
    return platform::intl::toUtf8(field.tempSubString(i));
}

}  // namespace

DadoPessoa::DadoPessoa(std::optional<platform::DateValue> dataNascimento, std::optional<std::string> cpf,
                       std::optional<std::string> pis, std::optional<std::string> rg,
                       std::optional<std::string> emissorRG)
    : dataNascimento_(dataNascimento),
      cpf_(std::move(cpf)),
      pis_(std::move(pis)),
      rg_(std::move(rg)),
      emissorRG_(std::move(emissorRG)) {}

std::optional<DadoPessoa> DadoPessoa::fromOtherNameString(std::optional<std::string_view> text) {
    if (!text) return std::nullopt;
    const icu::UnicodeString u = platform::intl::fromUtf8(*text);
    if (isBlank(u)) return std::nullopt;
    if (u.length() < kRgEnd) {
        throw CertificateException(std::make_exception_ptr(std::out_of_range(
            "person data has " + std::to_string(u.length()) + " characters, at least 45 expected")));
    }
    DadoPessoa record;
    record.cpf_ = platform::intl::toUtf8(u.tempSubStringBetween(kDateEnd, kCpfEnd));
    record.pis_ = withoutLeadingZeros(u.tempSubStringBetween(kCpfEnd, kPisEnd));
    record.rg_ = withoutLeadingZeros(u.tempSubStringBetween(kPisEnd, kRgEnd));
    record.emissorRG_ = platform::intl::toUtf8(trimmed(u.tempSubString(kRgEnd)));

    const icu::UnicodeString date = u.tempSubStringBetween(0, kDateEnd);
    icu::UnicodeString withoutZeros = date;
    withoutZeros.findAndReplace(u"0", u"");
    if (!isBlank(date) && !isBlank(withoutZeros)) {
        const std::string dateText = platform::intl::toUtf8(date);
        const auto when = platform::parseDayMonthYearLenient(dateText);
        if (!when) {
            throw CertificateException(std::make_exception_ptr(
                platform::ParseError("Unparseable date: \"" + dateText + "\"", dateText, 0)));
        }
        record.dataNascimento_ = *when;
    }
    return record;
}

std::string DadoPessoa::toOtherNameString(const DadoPessoa& record) {
    const platform::DateValue date = record.dataNascimento_.value_or(
        std::chrono::time_point_cast<std::chrono::milliseconds>(std::chrono::system_clock::now()));
    std::string out = platform::formatDate(ConstantesICPBrasil::FORMATO_DATA, date);
    // Padding keeps the positions fixed: a PIS of "123" is written as "00000000123" and read back
    // as "123". A longer number loses its rightmost characters.
    out += ICPBrasilHelper::getNumericValue(record.cpf_, kCpfEnd - kDateEnd);
    out += ICPBrasilHelper::getNumericValue(record.pis_, kPisEnd - kCpfEnd);
    out += ICPBrasilHelper::getNumericValue(record.rg_, kRgEnd - kPisEnd);
    out += record.emissorRG_.value_or(std::string());
    return out;
}

std::optional<std::string> DadoPessoa::toOtherNameString(const std::optional<DadoPessoa>& record) {
    if (!record) return std::nullopt;
    // The dereferenced record selects the DadoPessoa overload; passing the optional itself would
    // call this function again without end.
    return toOtherNameString(*record);
}

}  // namespace digitalsignatures::cert::ext::icpbrasil
