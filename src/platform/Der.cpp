#include "platform/Der.hpp"

#include <cstdio>

#include <unicode/unistr.h>

#include "platform/Utf8.hpp"
#include "platform/Narrow.hpp"

namespace platform::der {

namespace {

std::string utf8Sanitized(std::span<const std::uint8_t> bytes) {
    // Malformed sequences become U+FFFD, so the text is always valid UTF-8.
    auto u = icu::UnicodeString::fromUTF8(
        icu::StringPiece(reinterpret_cast<const char*>(bytes.data()), narrow<std::int32_t>(bytes.size(), "DER string")));
    std::string out;
    u.toUTF8String(out);
    return out;
}

struct Header {
    std::uint32_t number = 0;
    TagClass tagClass = TagClass::Universal;
    bool constructed = false;
    bool indefinite = false;
    std::size_t headerLength = 0;
    std::size_t contentLength = 0;  // for an indefinite length: up to the end-of-contents octets
};

bool isEndOfContents(std::span<const std::uint8_t> in, std::size_t at) {
    return at + 1 < in.size() && in[at] == 0 && in[at + 1] == 0;
}

Header readHeader(std::span<const std::uint8_t> in, Rules rules, int depth);

// Length of the content of an indefinite-length element starting at the
// beginning of `in`, up to (not including) its end-of-contents octets.
std::size_t indefiniteContent(std::span<const std::uint8_t> in, int depth) {
    std::size_t at = 0;
    while (!isEndOfContents(in, at)) {
        if (at >= in.size()) throw DerError("indefinite length without end-of-contents");
        const Header child = readHeader(in.subspan(at), Rules::Ber, depth);
        at += child.headerLength + child.contentLength + (child.indefinite ? 2 : 0);
    }
    return at;
}

// Reads one identifier and length from the start of `in` and checks that the
// content fits in it.
Header readHeader(std::span<const std::uint8_t> in, Rules rules, int depth) {
    if (depth > kMaxDepth) throw DerError("DER nesting too deep");
    Header h;
    std::size_t pos = 0;
    if (in.empty()) throw DerError("DER element truncated");
    const std::uint8_t first = in[pos++];
    h.tagClass = static_cast<TagClass>(first >> 6);
    h.constructed = (first & 0x20) != 0;
    h.number = first & 0x1F;
    if (h.number == 0x1F) {
        h.number = 0;
        std::uint8_t b = 0;
        bool leading = true;
        do {
            if (pos >= in.size()) throw DerError("DER tag truncated");
            b = in[pos++];
            if (leading && b == 0x80) throw DerError("DER tag number with a leading zero group");
            leading = false;
            if (h.number > (0xFFFFFFFFu >> 7)) throw DerError("DER tag number too large");
            h.number = (h.number << 7) | (b & 0x7F);
        } while (b & 0x80);
        if (h.number < 0x1F) throw DerError("DER tag number in long form below 31");
    } else if (first == 0) {
        throw DerError("end-of-contents outside an indefinite length");
    }
    if (pos >= in.size()) throw DerError("DER length truncated");
    const std::uint8_t lead = in[pos++];
    std::size_t length = lead;
    if (lead == 0x80) {
        if (rules != Rules::Ber) throw DerError("indefinite length is not DER");
        if (!h.constructed) throw DerError("indefinite length on a primitive element");
        h.indefinite = true;
        h.headerLength = pos;
        h.contentLength = indefiniteContent(in.subspan(pos), depth + 1);
        return h;
    }
    if (lead == 0xFF) throw DerError("DER length octet 0xFF is reserved");
    if (lead > 0x80) {
        std::size_t count = lead & 0x7F;
        if (pos + count > in.size()) throw DerError("DER length truncated");
        if (rules == Rules::Ber) {
            while (count > 0 && in[pos] == 0) {
                ++pos;
                --count;
            }
        } else if (in[pos] == 0) {
            throw DerError("DER length with a leading zero octet");
        }
        if (count > sizeof(std::size_t) - 1) throw DerError("DER length too large");
        length = 0;
        for (std::size_t i = 0; i < count; ++i) length = (length << 8) | in[pos++];
        if (rules != Rules::Ber && length < 0x80) throw DerError("DER length in long form below 128");
    }
    if (length > in.size() - pos) throw DerError("DER element truncated");
    h.headerLength = pos;
    h.contentLength = length;
    return h;
}

}  // namespace

Element Reader::next() {
    if (atEnd()) throw DerError("DER element missing");
    const auto rest = bytes_.subspan(pos_);
    const Header h = readHeader(rest, rules_, depth_);
    Element e;
    const std::size_t total = h.headerLength + h.contentLength + (h.indefinite ? 2 : 0);
    e.raw_ = rest.first(total);
    e.number_ = h.number;
    e.header_ = static_cast<std::uint32_t>(h.headerLength);
    e.class_ = h.tagClass;
    e.constructed_ = h.constructed;
    e.indefinite_ = h.indefinite;
    e.rules_ = rules_;
    e.depth_ = static_cast<std::uint8_t>(depth_);
    pos_ += total;
    return e;
}

std::span<const std::uint8_t> Element::content() const {
    return raw_.subspan(header_, raw_.size() - header_ - (indefinite_ ? 2 : 0));
}

Reader Element::reader() const {
    // A primitive element has no children: its reader is at its end at once.
    return Reader(constructed_ ? content() : std::span<const std::uint8_t>{}, rules_, depth_ + 1);
}

Children Element::children() const { return Children(reader()); }

std::vector<Element> Element::elements() const {
    std::vector<Element> out;
    for (Reader r = reader(); !r.atEnd();) out.push_back(r.next());
    return out;
}

Element Element::inner() const {
    Reader r = reader();
    if (!constructed_ || r.atEnd()) throw DerError("tagged element without content");
    Element e = r.next();
    if (!r.atEnd()) throw DerError("tagged element holds more than one element");
    return e;
}

void Element::validate() const {
    // depth() bounds the recursion.
    for (const Element& child : children()) child.validate();
}

bool Element::isString() const {
    if (constructed_ || class_ != TagClass::Universal) return false;
    switch (number_) {
        case tag::Utf8String:
        case tag::NumericString:
        case tag::PrintableString:
        case tag::T61String:
        case tag::VideotexString:
        case tag::Ia5String:
        case tag::GraphicString:
        case tag::VisibleString:
        case tag::GeneralString:
        case tag::UniversalString:
        case tag::BmpString: return true;
        default: return false;
    }
}

std::string Element::oid() const {
    const auto bytes = content();
    if (!isOid() || bytes.empty()) throw DerError("not an OBJECT IDENTIFIER");
    std::string out;
    std::uint64_t value = 0;
    bool firstArc = true;
    bool arcStart = true;
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        if (arcStart && bytes[i] == 0x80) throw DerError("OBJECT IDENTIFIER arc with a leading zero group");
        arcStart = false;
        if (value > (UINT64_MAX >> 7)) throw DerError("OBJECT IDENTIFIER arc too large");
        value = (value << 7) | (bytes[i] & 0x7F);
        if (bytes[i] & 0x80) {
            if (i + 1 == bytes.size()) throw DerError("OBJECT IDENTIFIER truncated");
            continue;
        }
        char buf[48];
        if (firstArc) {
            const std::uint64_t top = value < 40 ? 0 : value < 80 ? 1 : 2;
            std::snprintf(buf, sizeof buf, "%llu.%llu", static_cast<unsigned long long>(top),
                          static_cast<unsigned long long>(value - top * 40));
            firstArc = false;
        } else {
            std::snprintf(buf, sizeof buf, ".%llu", static_cast<unsigned long long>(value));
        }
        out += buf;
        value = 0;
        arcStart = true;
    }
    return out;
}

std::string Element::stringValue() const {
    if (!isString()) throw DerError("not a character string");
    const auto bytes = content();
    std::string out;
    switch (number_) {
        case tag::BmpString:
            for (std::size_t i = 0; i + 1 < bytes.size(); i += 2) {
                std::uint32_t cp = (bytes[i] << 8) | bytes[i + 1];
                if (cp >= 0xD800 && cp <= 0xDBFF && i + 3 < bytes.size()) {
                    const std::uint32_t low = (bytes[i + 2] << 8) | bytes[i + 3];
                    if (low >= 0xDC00 && low <= 0xDFFF) {
                        cp = 0x10000 + ((cp - 0xD800) << 10) + (low - 0xDC00);
                        i += 2;
                    }
                }
                platform::utf8::append(out, static_cast<char32_t>(cp));
            }
            return out;
        case tag::UniversalString:
            for (std::size_t i = 0; i + 3 < bytes.size(); i += 4) {
                const std::uint32_t cp = (std::uint32_t{bytes[i]} << 24) | (std::uint32_t{bytes[i + 1]} << 16) |
                                         (std::uint32_t{bytes[i + 2]} << 8) | bytes[i + 3];
                platform::utf8::append(out, static_cast<char32_t>(cp));
            }
            return out;
        case tag::T61String:
            for (auto b : bytes) platform::utf8::append(out, b);
            return out;
        default: return utf8Sanitized(bytes);
    }
}

std::optional<Element> readFirst(std::span<const std::uint8_t> bytes, Rules rules) {
    if (bytes.empty()) return std::nullopt;
    return Reader(bytes, rules).next();
}

Element readSingle(std::span<const std::uint8_t> bytes, Rules rules) {
    Reader r(bytes, rules);
    Element e = r.next();
    if (!r.atEnd()) throw DerError("bytes after the DER element");
    return e;
}

std::vector<Element> readAll(std::span<const std::uint8_t> bytes, Rules rules) {
    std::vector<Element> out;
    for (Reader r(bytes, rules); !r.atEnd();) out.push_back(r.next());
    return out;
}

}  // namespace platform::der
