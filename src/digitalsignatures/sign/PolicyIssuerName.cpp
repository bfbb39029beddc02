/*
 * Reads the first GeneralName of a policy's issuer and renders it as text. parse() fills either
 * the string name or the list of attribute pairs, and toString() prefers the string. Shapes it
 * does not recognise are skipped, which can leave both absent.
 */
#include "digitalsignatures/sign/PolicyIssuerName.hpp"

#include "platform/Intl.hpp"
#include "platform/Log.hpp"

namespace digitalsignatures::sign {

using platform::der::Element;

void PolicyIssuerName::parse(const Element& element) {
    const auto names = plainSequenceOf(element);
    const Element& first = at(names, 0);
    if (!first.isContext()) return;
    if (!first.constructed()) {
        // An implicitly tagged string choice: the content is the text.
        issuerName = platform::intl::sanitizedUtf8(first.content());
        return;
    }
    // A directory name is itself a CHOICE, so its context tag is explicit and the Name SEQUENCE
    // sits one level inside.
    auto inside = first.reader();
    if (inside.atEnd()) return;
    const Element name = inside.next();
    if (!name.isSequence()) return;
    issuerNames.reset();  // a second parse replaces the pairs
    for (const Element& rdn : name.children()) {
        if (!rdn.isSet()) continue;
        auto members = rdn.reader();
        if (members.atEnd()) continue;
        const Element pair = members.next();  // further members of a multi-valued RDN are not read
        if (!pair.isSequence()) continue;
        const auto typeAndValue = pair.elements();
        ObjectIdentifier type;
        type.parse(at(typeAndValue, 0));
        const Element& value = at(typeAndValue, 1);
        std::optional<std::string> text;
        if (!value.constructed() && (value.isUniversal(platform::der::tag::Utf8String) ||
                                     value.isUniversal(platform::der::tag::PrintableString))) {
            text = value.stringValue();
        } else {
            platform::log::line("N\xC3\x83\xC2\xA3o foi poss\xC3\x83\xC2\xADvel reconhecer o objeto da classe [" +
                                value.typeName() + "]: toString [" + value.toString() + "]");
        }
        // Created only with the first pair, so a name without usable RDNs leaves the list absent,
        // not empty. A value of another string type still gets its entry, without text.
        if (!issuerNames) issuerNames.emplace();
        issuerNames->emplace_back(std::move(type), std::move(text));
    }
}

std::optional<std::string> PolicyIssuerName::toString() const {
    if (issuerName) return issuerName;
    if (!issuerNames || issuerNames->empty()) return std::nullopt;
    std::string out;
    for (const auto& [type, value] : *issuerNames) {
        if (!out.empty()) out += ",";
        out += type.toString() + "=" + textOf(value);
    }
    return out;
}

}  // namespace digitalsignatures::sign
