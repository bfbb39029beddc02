#pragma once
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "platform/Exception.hpp"

namespace platform::der {

// Bytes that are not one well-formed DER element (truncated or indefinite
// lengths, a tag that does not fit), or an element of an unexpected kind.
class DerError : public Exception {
public:
    using Exception::Exception;
};

enum class TagClass : std::uint8_t { Universal = 0, Application = 1, Context = 2, Private = 3 };

namespace tag {
inline constexpr std::uint32_t Boolean = 1, Integer = 2, BitString = 3, OctetString = 4, Null = 5, Oid = 6,
                               Utf8String = 12, Sequence = 16, Set = 17, NumericString = 18, PrintableString = 19,
                               T61String = 20, VideotexString = 21, Ia5String = 22, UtcTime = 23,
                               GeneralizedTime = 24, GraphicString = 25, VisibleString = 26, GeneralString = 27,
                               UniversalString = 28, BmpString = 30;
}

// One decoded DER element. Constructed elements are split into their
// children when read, so a malformed nesting fails at once.
class Object {
public:
    TagClass tagClass() const { return class_; }
    bool constructed() const { return constructed_; }
    std::uint32_t tagNumber() const { return number_; }
    // The content octets (for a constructed element, its children's encodings).
    const std::vector<std::uint8_t>& content() const { return content_; }
    // Children of a constructed element, in order; empty for a primitive one.
    const std::vector<Object>& children() const { return children_; }
    // The whole element as it was encoded.
    std::vector<std::uint8_t> encoded() const;

    bool is(TagClass c, std::uint32_t number) const { return class_ == c && number_ == number; }
    bool isUniversal(std::uint32_t number) const { return is(TagClass::Universal, number); }
    bool isContext(std::uint32_t number) const { return is(TagClass::Context, number); }
    bool isSequence() const { return constructed_ && isUniversal(tag::Sequence); }
    bool isOctetString() const { return !constructed_ && isUniversal(tag::OctetString); }
    bool isOid() const { return !constructed_ && isUniversal(tag::Oid); }
    // One of the universal character-string types.
    bool isString() const;

    // Dotted text of an OBJECT IDENTIFIER; throws DerError for anything else.
    std::string oid() const;
    // The value of a character string as UTF-8 (BMP and Universal strings
    // converted, T61 read as Latin-1); throws DerError for anything else.
    std::string stringValue() const;

private:
    friend std::size_t readOne(std::span<const std::uint8_t>, Object&, int);
    TagClass class_ = TagClass::Universal;
    bool constructed_ = false;
    std::uint32_t number_ = 0;
    std::vector<std::uint8_t> content_;
    std::vector<Object> children_;
};

// The first element of the bytes; bytes after it are ignored. Absent for
// empty bytes. Throws DerError on a malformed element.
std::optional<Object> readFirst(std::span<const std::uint8_t> bytes);

// Reads the concatenated elements of a content (an implicitly tagged
// SEQUENCE's body); throws DerError when they do not fill it exactly.
std::vector<Object> readAll(std::span<const std::uint8_t> bytes);

}  // namespace platform::der
