#pragma once
#include <cstddef>
#include <cstdint>
#include <iterator>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "platform/DateText.hpp"
#include "platform/Exception.hpp"

// A strict, non-owning view over DER bytes. An Element is a span over the
// caller's bytes: raw() is the element exactly as it was encoded, content()
// its body; children are read lazily, one header at a time, so walking a
// structure costs no copies and finds a malformed part when it gets there.
//
// Lifetime: an Element, a Reader and a Children range point into the bytes
// they were read from and must not outlive them. The functions below refuse
// temporary vectors at compile time for that reason.
namespace platform::der {

// Bytes that are not a well-formed element under the rules in force
// (truncated, non-minimal or indefinite lengths, non-minimal tags, nesting
// too deep), or an element of an unexpected kind for a typed reader.
class DerError : public Exception {
public:
    using Exception::Exception;
};

enum class TagClass : std::uint8_t { Universal = 0, Application = 1, Context = 2, Private = 3 };

namespace tag {
inline constexpr std::uint32_t Boolean = 1, Integer = 2, BitString = 3, OctetString = 4, Null = 5, Oid = 6,
                               Enumerated = 10, Utf8String = 12, Sequence = 16, Set = 17, NumericString = 18,
                               PrintableString = 19, T61String = 20, VideotexString = 21, Ia5String = 22,
                               UtcTime = 23, GeneralizedTime = 24, GraphicString = 25, VisibleString = 26,
                               GeneralString = 27, UniversalString = 28, BmpString = 30;
}

// How lengths are read. Tags always follow DER (high-tag form only for
// numbers of 31 and up, no leading zero groups).
enum class Rules : std::uint8_t {
    // Definite lengths in their shortest form only.
    Der,
    // Also BER's length forms, for outside packages that carry them (CMS
    // written in streaming mode): long forms with leading zeros or for short
    // lengths, and indefinite lengths on constructed elements.
    Ber,
};

// Deeper nesting than any certificate, policy or CMS package has; bounds
// the work a hostile input can cause.
inline constexpr int kMaxDepth = 64;

class Reader;
class Children;

// One element. Cheap to copy (a span and a few header fields).
class Element {
public:
    TagClass tagClass() const { return class_; }
    bool constructed() const { return constructed_; }
    std::uint32_t tagNumber() const { return number_; }
    // The element as encoded: identifier, length, content (and the
    // end-of-contents octets of an indefinite length).
    std::span<const std::uint8_t> raw() const { return raw_; }
    // The content octets (for a constructed element, its children's encodings).
    std::span<const std::uint8_t> content() const;
    std::size_t headerLength() const { return header_; }
    bool indefiniteLength() const { return indefinite_; }
    Rules rules() const { return rules_; }
    // 0 for an element read from the caller's bytes, one more per level.
    int depth() const { return depth_; }

    // The children of a constructed element, read as they are visited; a
    // primitive element has none.
    Children children() const;
    // A sequential reader over the children.
    Reader reader() const;
    // All children, collected (each a view; no body is copied).
    std::vector<Element> elements() const;
    // The one element inside an explicit tag (or any constructed element
    // that holds exactly one); throws DerError otherwise.
    Element inner() const;
    // Reads every element below this one; throws DerError at the first part
    // that is not well-formed.
    void validate() const;

    bool is(TagClass c, std::uint32_t number) const { return class_ == c && number_ == number; }
    bool isUniversal(std::uint32_t number) const { return is(TagClass::Universal, number); }
    bool isContext() const { return class_ == TagClass::Context; }
    bool isContext(std::uint32_t number) const { return is(TagClass::Context, number); }
    bool isSequence() const { return constructed_ && isUniversal(tag::Sequence); }
    bool isSet() const { return constructed_ && isUniversal(tag::Set); }
    bool isOctetString() const { return !constructed_ && isUniversal(tag::OctetString); }
    bool isOid() const { return !constructed_ && isUniversal(tag::Oid); }
    bool isInteger() const { return !constructed_ && isUniversal(tag::Integer); }
    bool isEnumerated() const { return !constructed_ && isUniversal(tag::Enumerated); }
    bool isBoolean() const { return !constructed_ && isUniversal(tag::Boolean); }
    bool isNull() const { return !constructed_ && isUniversal(tag::Null); }
    bool isUtcTime() const { return !constructed_ && isUniversal(tag::UtcTime); }
    bool isGeneralizedTime() const { return !constructed_ && isUniversal(tag::GeneralizedTime); }
    // One of the universal character-string types.
    bool isString() const;

    // Dotted text of an OBJECT IDENTIFIER; throws DerError for anything else.
    std::string oid() const;
    // The value of a character string as UTF-8 (BMP and Universal strings
    // converted, T61 read as Latin-1, malformed UTF-8 replaced by U+FFFD);
    // throws DerError for anything else.
    std::string stringValue() const;
    // The value of an INTEGER / ENUMERATED in its minimal two's-complement
    // form; throws DerError for anything else or a value outside 32 bits
    // (never wrapped).
    std::int32_t int32() const;
    std::int32_t enumerated() const;
    // The value of a BOOLEAN (DER: 00 or FF only; BER: any non-zero is true).
    bool boolean() const;
    // Throws DerError unless this is a NULL (empty content).
    void checkNull() const;
    // The instant of a UTCTime (YYMMDDHHMMSSZ, 19yy from 50 up, else 20yy)
    // or a GeneralizedTime (YYYYMMDDHHMMSS[.fff]Z, as DER writes them);
    // throws DerError for anything else or a date that does not exist.
    DateValue time() const;

    // A short readable form: strings and times as their text, OIDs dotted,
    // numbers in decimal, BOOLEAN as TRUE/FALSE, NULL, other primitives as
    // "#" and hex, SEQUENCE and SET as "[a, b]", tagged elements as "[n]"
    // followed by what they hold.
    std::string toString() const;
    // The ASN.1 name of the element's type ("SEQUENCE", "BMPString", "[0]").
    std::string typeName() const;

private:
    friend class Reader;
    std::span<const std::uint8_t> raw_;
    std::uint32_t number_ = 0;
    std::uint32_t header_ = 0;
    TagClass class_ = TagClass::Universal;
    bool constructed_ = false;
    bool indefinite_ = false;
    Rules rules_ = Rules::Der;
    std::uint8_t depth_ = 0;
};

// Reads concatenated elements one after the other: the caller's bytes, or
// the content of a constructed element.
class Reader {
public:
    explicit Reader(std::span<const std::uint8_t> bytes, Rules rules = Rules::Der) : Reader(bytes, rules, 0) {}
    template <class A>
    Reader(const std::vector<std::uint8_t, A>&&, Rules = Rules::Der) = delete;

    bool atEnd() const { return pos_ >= bytes_.size(); }
    // The next element; throws DerError at the end or on a malformed header.
    Element next();
    // Bytes consumed so far.
    std::size_t offset() const { return pos_; }

private:
    friend class Element;
    Reader(std::span<const std::uint8_t> bytes, Rules rules, int depth)
        : bytes_(bytes), rules_(rules), depth_(depth) {}
    std::span<const std::uint8_t> bytes_;
    std::size_t pos_ = 0;
    Rules rules_;
    int depth_;
};

// The children of an element as an input range.
class Children {
public:
    class iterator {
    public:
        using iterator_category = std::input_iterator_tag;
        using value_type = Element;
        using difference_type = std::ptrdiff_t;
        using pointer = const Element*;
        using reference = const Element&;

        iterator() = default;
        reference operator*() const { return current_; }
        pointer operator->() const { return &current_; }
        iterator& operator++() {
            advance();
            return *this;
        }
        void operator++(int) { advance(); }
        friend bool operator==(const iterator& a, const iterator& b) { return a.done_ == b.done_; }

    private:
        friend class Children;
        explicit iterator(const Reader& reader) : reader_(reader), done_(false) { advance(); }
        void advance() {
            if (reader_.atEnd()) done_ = true;
            else current_ = reader_.next();
        }
        Reader reader_{std::span<const std::uint8_t>{}};
        Element current_;
        bool done_ = true;
    };

    iterator begin() const { return iterator(reader_); }
    iterator end() const { return iterator(); }
    bool empty() const { return reader_.atEnd(); }

private:
    friend class Element;
    explicit Children(Reader reader) : reader_(reader) {}
    Reader reader_;
};

// The first element of the bytes; bytes after it are ignored. Absent for
// empty bytes. Throws DerError on a malformed header.
std::optional<Element> readFirst(std::span<const std::uint8_t> bytes, Rules rules = Rules::Der);
template <class A>
std::optional<Element> readFirst(const std::vector<std::uint8_t, A>&&, Rules = Rules::Der) = delete;

// The one element that fills the bytes exactly; throws DerError otherwise.
Element readSingle(std::span<const std::uint8_t> bytes, Rules rules = Rules::Der);
template <class A>
Element readSingle(const std::vector<std::uint8_t, A>&&, Rules = Rules::Der) = delete;

// The concatenated elements of the bytes (an implicitly tagged body);
// throws DerError when they do not fill it exactly.
std::vector<Element> readAll(std::span<const std::uint8_t> bytes, Rules rules = Rules::Der);
template <class A>
std::vector<Element> readAll(const std::vector<std::uint8_t, A>&&, Rules = Rules::Der) = delete;

}  // namespace platform::der
