#pragma once
#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include "platform/Der.hpp"
#include "platform/EnumTable.hpp"

namespace digitalsignatures::sign {

// Base of the signature-policy model: every type reads itself from one
// decoded element with parse(). Structure faults (a missing or mistyped
// component, an unknown context tag) fail with platform::der::DerError.
class ASN1Object {
public:
    virtual ~ASN1Object() = default;

    // The base reads nothing: it prints that the type is not read.
    virtual void parse(const platform::der::Element& element);

    // A context-tagged element holding a SEQUENCE yields that SEQUENCE; a
    // SEQUENCE yields itself; anything else yields absent.
    static std::optional<platform::der::Element> getDERSequence(const std::optional<platform::der::Element>& element);
    // The same for an ENUMERATED.
    static std::optional<platform::der::Element> getDEREnumerated(const std::optional<platform::der::Element>& element);

protected:
    ASN1Object() = default;
    ASN1Object(const ASN1Object&) = default;
    ASN1Object& operator=(const ASN1Object&) = default;

    // "class digitalsignatures.sign.DeltaTime": the type's text form.
    std::string classText() const;
    // Prints the type's "not read" notice.
    void printNotImplemented() const;

    // The elements of a SEQUENCE, plain or inside a context tag.
    static std::vector<platform::der::Element> sequenceOf(const platform::der::Element& element);
    // The elements of a plain SEQUENCE only.
    static std::vector<platform::der::Element> plainSequenceOf(const platform::der::Element& element);
    static const platform::der::Element& at(const std::vector<platform::der::Element>& sequence, std::size_t index);

    // The list, in place of what it held, of each element read as a T in
    // order; it is made at the first one, so a SEQUENCE OF without elements
    // leaves it absent.
    template <class T>
    static void readList(std::optional<std::vector<T>>& list, const std::vector<platform::der::Element>& items) {
        list.reset();
        for (const auto& item : items) {
            if (!list) list.emplace();
            list->emplace_back().parse(item);
        }
    }

    // Calls visit(tag, element) for each context-tagged element of the
    // sequence, in order, with the constant getTag finds for its number; a
    // number without a constant fails.
    template <class Tag, class GetTag, class Visit>
    static void forEachTagged(const std::vector<platform::der::Element>& sequence, GetTag getTag, Visit visit) {
        for (const auto& element : sequence) {
            if (!element.isContext()) continue;
            const std::optional<Tag> tag = getTag(static_cast<int>(element.tagNumber()));
            if (!tag) throw platform::der::DerError(unknownTag(element.tagNumber()));
            visit(*tag, element);
        }
    }

    // The constant of a TAG enumeration whose value is the number; every
    // TAG enumeration of the model numbers its constants 0, 1, 2 ...
    template <class Tag, int Count>
    static std::optional<Tag> tagOf(int value) {
        if (value < 0 || value >= Count) return std::nullopt;
        return static_cast<Tag>(value);
    }

private:
    static std::string unknownTag(std::uint32_t number);
};

// The constant of a model enumeration (rows with the encoded `number`) that
// an ENUMERATED, plain or inside a context tag, holds; absent when no
// constant has its number. Fails when there is no ENUMERATED.
template <class E>
std::optional<E> parseEnumerated(const platform::der::Element& element) {
    const auto enumerated = ASN1Object::getDEREnumerated(element);
    if (!enumerated) throw platform::der::DerError("expected an ENUMERATED, found " + element.typeName());
    const std::int32_t number = enumerated->enumerated();
    return platform::enums::findIf<E>([number](const auto& row) { return row.number == number; });
}

// The text of a value for the reports: "null" when absent.
inline std::string textOf(const std::optional<std::string>& value) { return value ? *value : "null"; }

}  // namespace digitalsignatures::sign
