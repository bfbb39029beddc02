#include "digitalsignatures/util/MessageBundle.hpp"

#include <unicode/fmtable.h>
#include <unicode/msgfmt.h>

#include "digitalsignatures/util/Assert.hpp"
#include "platform/Intl.hpp"
#include "platform/Narrow.hpp"

namespace digitalsignatures::util {

namespace {

template <class... F>
struct Overload : F... {
    using F::operator()...;
};
template <class... F>
Overload(F...) -> Overload<F...>;

icu::Formattable toFormattable(const MessageArgument& argument) {
    return std::visit(
        Overload{[](std::monostate) { return icu::Formattable(icu::UnicodeString(u"null")); },
                 [](const std::string& s) { return icu::Formattable(platform::intl::fromUtf8(s)); },
                 [](bool b) { return icu::Formattable(icu::UnicodeString(b ? u"true" : u"false")); },
                 [](std::int64_t n) { return icu::Formattable(static_cast<int64_t>(n)); },
                 [](std::uint64_t n) {
                     if (n <= static_cast<std::uint64_t>(INT64_MAX)) {
                         return icu::Formattable(static_cast<int64_t>(n));
                     }
                     UErrorCode status = U_ZERO_ERROR;
                     icu::Formattable f(icu::StringPiece(std::to_string(n)), status);
                     platform::intl::check(status, "Formattable");
                     return f;
                 },
                 [](double d) { return icu::Formattable(d); },
                 [](MessageArgument::Date t) {
                     auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(t.time_since_epoch()).count();
                     return icu::Formattable(static_cast<UDate>(ms), icu::Formattable::kIsDate);
                 }},
        argument.value());
}

}  // namespace

MessageBundle MessageBundle::getMessageBundle(std::string_view baseName) {
    return getMessageBundle(baseName, icu::Locale::getDefault());
}

MessageBundle MessageBundle::getMessageBundle(std::string_view baseName, const icu::Locale& locale) {
    return MessageBundle(MessageTable::getBundle(baseName, locale));
}

MessageBundle MessageBundle::getMessageBundle(std::string_view baseName, const icu::Locale& locale,
                                              const platform::ResourceLoader& loader) {
    return MessageBundle(MessageTable::getBundle(baseName, locale, loader));
}

MessageBundle MessageBundle::getMessageBundle(std::shared_ptr<const MessageTable> resource) {
    Assert::notNull(resource, "resource");
    return MessageBundle(std::move(resource));
}

std::vector<std::string> MessageBundle::getKeys() const { return resource_->getKeys(); }

std::optional<std::string> MessageBundle::handleGetObject(std::string_view key) const {
    return findIn(*resource_, key);
}

std::string MessageBundle::format(std::string_view pattern, const std::vector<MessageArgument>& arguments) {
    UErrorCode status = U_ZERO_ERROR;
    icu::MessageFormat formatter(icu::UnicodeString(), icu::Locale::getDefault(), status);
    platform::intl::check(status, "MessageFormat");
    // Apostrophes as the properties files of this program are written: a
    // single quote always quotes, two stand for one.
    formatter.applyPattern(platform::intl::fromUtf8(pattern), UMSGPAT_APOS_DOUBLE_REQUIRED, nullptr, status);
    platform::intl::checkPattern(status, "MessageFormat::applyPattern", pattern);
    // Arguments are numbered; a name is no argument index.
    if (formatter.usesNamedArguments()) {
        throw std::invalid_argument("Malformed pattern \"" + std::string(pattern) + "\"");
    }
    std::vector<icu::Formattable> values;
    values.reserve(arguments.size());
    for (const auto& a : arguments) values.push_back(toFormattable(a));
    icu::UnicodeString out;
    icu::FieldPosition position;
    formatter.format(values.data(), platform::narrow<std::int32_t>(values.size(), "message arguments"), out, position, status);
    platform::intl::checkPattern(status, "MessageFormat::format", pattern);
    return platform::intl::toUtf8(out);
}

}  // namespace digitalsignatures::util
