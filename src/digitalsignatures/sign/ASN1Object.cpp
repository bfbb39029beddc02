/*
 * Shared decoding helpers for the model types: they unwrap context tags, list the elements of a
 * SEQUENCE and build the type's name for notices. The getDER functions report a mismatch as
 * absent, while sequenceOf, plainSequenceOf and at turn one into DerError, so a parse() built on
 * them needs no structure checks of its own.
 */
#include "digitalsignatures/sign/ASN1Object.hpp"

#include "platform/Log.hpp"

#include <cxxabi.h>

#include <memory>
#include <typeinfo>

namespace digitalsignatures::sign {

using platform::der::DerError;
using platform::der::Element;

void ASN1Object::parse(const Element&) { printNotImplemented(); }

std::optional<Element> ASN1Object::getDERSequence(const std::optional<Element>& element) {
    if (!element) return std::nullopt;
    if (element->isSequence()) return element;
    // The tag must wrap exactly one complete element: [0]{SEQUENCE} yields the inner SEQUENCE,
    // while [0]{INTEGER, INTEGER} or an empty [0] yields absent.
    if (element->isContext() && element->constructed()) {
        auto r = element->reader();
        if (r.atEnd()) return std::nullopt;
        const Element inner = r.next();
        if (r.atEnd() && inner.isSequence()) return inner;
    }
    return std::nullopt;
}

std::optional<Element> ASN1Object::getDEREnumerated(const std::optional<Element>& element) {
    if (!element) return std::nullopt;
    if (element->isEnumerated()) return element;
    if (element->isContext() && element->constructed()) {
        auto r = element->reader();
        if (r.atEnd()) return std::nullopt;
        const Element inner = r.next();
        if (r.atEnd() && inner.isEnumerated()) return inner;
    }
    return std::nullopt;
}

std::string ASN1Object::classText() const {
    // The object is polymorphic, so typeid gives the derived type even when the call comes from
    // the base parse().
    const char* mangled = typeid(*this).name();
    int status = 0;
    // __cxa_demangle allocates its result with malloc, hence std::free as the deleter; if it
    // fails, the mangled name is used.
    const std::unique_ptr<char, void (*)(void*)> demangled(abi::__cxa_demangle(mangled, nullptr, nullptr, &status),
                                                           std::free);
    std::string name = status == 0 && demangled ? demangled.get() : mangled;
    // The dotted form in which type names are shown.
    for (std::size_t at = name.find("::"); at != std::string::npos; at = name.find("::", at + 1)) name.replace(at, 2, ".");
    return "class " + name;
}

void ASN1Object::printNotImplemented() const { platform::log::line(classText() + " : n\xC3\x83\xC2\xA3o implementado"); }

std::vector<Element> ASN1Object::sequenceOf(const Element& element) {
    const auto sequence = getDERSequence(element);
    if (!sequence) throw DerError("expected a SEQUENCE, found " + element.typeName());
    return sequence->elements();
}

std::vector<Element> ASN1Object::plainSequenceOf(const Element& element) {
    if (!element.isSequence()) throw DerError("expected a plain SEQUENCE, found " + element.typeName());
    return element.elements();
}

// The reference points into the caller's vector and is valid only while that vector lives.
const Element& ASN1Object::at(const std::vector<Element>& sequence, std::size_t index) {
    if (index >= sequence.size())
        throw DerError("component " + std::to_string(index) + " missing from a SEQUENCE of " +
                       std::to_string(sequence.size()));
    return sequence[index];
}

std::string ASN1Object::unknownTag(std::uint32_t number) { return "unknown context tag [" + std::to_string(number) + "]"; }

}  // namespace digitalsignatures::sign
