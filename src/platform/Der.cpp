#include "platform/Der.hpp"

#include <charconv>

#include "platform/Intl.hpp"
#include "platform/Utf8.hpp"
#include "platform/codec/Hex.hpp"

namespace platform::der {

namespace {


// What readHeader() learns about one element. The size of the whole element is headerLength +
// contentLength, plus 2 for the end-of-contents octets if the length is indefinite.
struct Header {
    std::uint32_t number = 0;
    TagClass tagClass = TagClass::Universal;
    bool constructed = false;
    bool indefinite = false;
    std::size_t headerLength = 0;
    std::size_t contentLength = 0;  // for an indefinite length: up to the end-of-contents octets
};

// False as well when fewer than two bytes are left, so callers must test for the end of input
// themselves.
bool isEndOfContents(std::span<const std::uint8_t> in, std::size_t at) {
    return at + 1 < in.size() && in[at] == 0 && in[at + 1] == 0;
}

Header readHeader(std::span<const std::uint8_t> in, Rules rules, int depth);

// Length of the content of an indefinite-length element starting at the
// beginning of `in`, up to (not including) its end-of-contents octets.
std::size_t indefiniteContent(std::span<const std::uint8_t> in, int depth) {
    // Steps from child to child, as zeros inside a child's content must not be taken for the end.
    // For 30 80 02 01 05 00 00 the scan starts at 02, jumps 3 bytes over the INTEGER, meets 00 00
    // and returns 3.
    std::size_t at = 0;
    while (!isEndOfContents(in, at)) {
        if (at >= in.size()) throw DerError("indefinite length without end-of-contents");
        const Header child = readHeader(in.subspan(at), Rules::Ber, depth);
        // readHeader() has checked that the child fits, so the position cannot run past the input.
        // An indefinite child has been scanned to its own end by recursion.
        at += child.headerLength + child.contentLength + (child.indefinite ? 2 : 0);
    }
    return at;
}

// Reads one identifier and length from the start of `in` and checks that the
// content fits in it.
Header readHeader(std::span<const std::uint8_t> in, Rules rules, int depth) {
    // Indefinite lengths make this function recurse through indefiniteContent(), one level deeper
    // each time, so the limit also bounds the stack.
    if (depth > kMaxDepth) throw DerError("DER nesting too deep");
    Header h;
    std::size_t pos = 0;
    if (in.empty()) throw DerError("DER element truncated");
    const std::uint8_t first = in[pos++];
    // The top two bits are the class, the next one marks constructed elements and the low five
    // hold the number. All five set means that the number follows in groups of seven bits.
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
            // Tested before the shift, which would otherwise push bits out of the 32-bit number.
            // For the groups 81 01 the result is (1 << 7) | 1 = 129.
            if (h.number > (0xFFFFFFFFu >> 7)) throw DerError("DER tag number too large");
            h.number = (h.number << 7) | (b & 0x7F);
        } while (b & 0x80);
        // Numbers below 31 fit the short form, so each tag has a single accepted encoding, under
        // BER too.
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
        // The length is found by scanning, so the content of an indefinite element has its
        // structure checked here, ahead of any visit to its children.
        h.contentLength = indefiniteContent(in.subspan(pos), depth + 1);
        return h;
    }
    if (lead == 0xFF) throw DerError("DER length octet 0xFF is reserved");
    if (lead > 0x80) {
        std::size_t count = lead & 0x7F;
        // Also guarantees that in[pos] below exists, as count is at least 1 here.
        if (pos + count > in.size()) throw DerError("DER length truncated");
        if (rules == Rules::Ber) {
            // BER allows padded lengths. Dropping the zeros first keeps them from counting against
            // the size limit below; if all octets are zero, the length is 0.
            while (count > 0 && in[pos] == 0) {
                ++pos;
                --count;
            }
        } else if (in[pos] == 0) {
            throw DerError("DER length with a leading zero octet");
        }
        // One octet less than size_t holds, so the shifts cannot overflow. For 82 01 00 the loop
        // gives (1 << 8) | 0 = 256.
        if (count > sizeof(std::size_t) - 1) throw DerError("DER length too large");
        length = 0;
        for (std::size_t i = 0; i < count; ++i) length = (length << 8) | in[pos++];
        // DER wants the shortest form, so 81 05 is refused where plain 05 would do; BER accepts
        // both.
        if (rules != Rules::Ber && length < 0x80) throw DerError("DER length in long form below 128");
    }
    // Compares with what is left rather than adding to pos, which could wrap around for a huge
    // length.
    if (length > in.size() - pos) throw DerError("DER element truncated");
    h.headerLength = pos;
    h.contentLength = length;
    return h;
}

}  // namespace

// Reads the element at the current position and moves behind it. If the header is bad, the
// exception comes before the move and the reader stays where it was.
Element Reader::next() {
    if (atEnd()) throw DerError("DER element missing");
    const auto rest = bytes_.subspan(pos_);
    const Header h = readHeader(rest, rules_, depth_);
    Element e;
    const std::size_t total = h.headerLength + h.contentLength + (h.indefinite ? 2 : 0);
    // Covers header, content and any end-of-contents octets, without copying. The element also
    // keeps the rules and depth, which its child reader and boolean() need.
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
    // Cuts off the header in front and, for an indefinite length, the two closing zeros behind.
    return raw_.subspan(header_, raw_.size() - header_ - (indefinite_ ? 2 : 0));
}

Reader Element::reader() const {
    // A primitive element has no children: its reader is at its end at once.
    return Reader(constructed_ ? content() : std::span<const std::uint8_t>{}, rules_, depth_ + 1);
}

Children Element::children() const { return Children(reader()); }

std::vector<Element> Element::elements() const {
    // Parses one level only. A malformed child throws, so there is no partial list.
    std::vector<Element> out;
    for (Reader r = reader(); !r.atEnd();) out.push_back(r.next());
    return out;
}

// Unwraps an explicit tag: A0 03 02 01 05 gives the INTEGER 5. Having no child or more than one is
// an error.
Element Element::inner() const {
    Reader r = reader();
    if (!constructed_ || r.atEnd()) throw DerError("tagged element without content");
    Element e = r.next();
    if (!r.atEnd()) throw DerError("tagged element holds more than one element");
    return e;
}

// Reading each child checks its header, so visiting them all checks the structure of the whole
// subtree. Values are not decoded: a BOOLEAN of two octets passes.
void Element::validate() const {
    // depth() bounds the recursion.
    for (const Element& child : children()) child.validate();
}

bool Element::isString() const {
    // BER may split a string into segments under a constructed element. Such a string does not
    // count as one here, so stringValue() refuses it.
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
        char* end = buf;
        if (firstArc) {
            const std::uint64_t top = value < 40 ? 0 : value < 80 ? 1 : 2;
            end = std::to_chars(end, buf + sizeof buf, top).ptr;
            *end++ = '.';
            end = std::to_chars(end, buf + sizeof buf, value - top * 40).ptr;
            firstArc = false;
        } else {
            *end++ = '.';
            end = std::to_chars(end, buf + sizeof buf, value).ptr;
        }
        out.append(buf, end);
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
            // Two bytes form one UTF-16 unit, high byte first; an odd byte at the end is ignored.
            for (std::size_t i = 0; i + 1 < bytes.size(); i += 2) {
                std::uint32_t cp = (bytes[i] << 8) | bytes[i + 1];
                if (cp >= 0xD800 && cp <= 0xDBFF && i + 3 < bytes.size()) {
                    const std::uint32_t low = (bytes[i + 2] << 8) | bytes[i + 3];
                    if (low >= 0xDC00 && low <= 0xDFFF) {
                        // Joins a surrogate pair: D83D DE00 gives 0x10000 + (0x3D << 10) + 0x200 =
                        // 0x1F600. The extra step skips the low half; a high half without a
                        // partner is passed on as it is.
                        cp = 0x10000 + ((cp - 0xD800) << 10) + (low - 0xDC00);
                        i += 2;
                    }
                }
                platform::utf8::append(out, static_cast<char32_t>(cp));
            }
            return out;
        case tag::UniversalString:
            // Four bytes per character, high byte first; an incomplete group at the end is
            // ignored.
            for (std::size_t i = 0; i + 3 < bytes.size(); i += 4) {
                const std::uint32_t cp = (std::uint32_t{bytes[i]} << 24) | (std::uint32_t{bytes[i + 1]} << 16) |
                                         (std::uint32_t{bytes[i + 2]} << 8) | bytes[i + 3];
                platform::utf8::append(out, static_cast<char32_t>(cp));
            }
            return out;
        case tag::T61String:
            // Takes each byte as the code point of the same number, as in Latin-1.
            for (auto b : bytes) platform::utf8::append(out, b);
            return out;
        default: return intl::sanitizedUtf8(bytes);
    }
}

namespace {

std::int32_t signedValue(const Element& e, const char* what) {
    const auto bytes = e.content();
    if (bytes.empty()) throw DerError(std::string(what) + " without content");
    // A first octet that merely repeats the sign is refused: 00 7F must be written 7F, while 00 80
    // is right for 128, since 80 alone is -128.
    if (bytes.size() > 1 && ((bytes[0] == 0x00 && (bytes[1] & 0x80) == 0) || (bytes[0] == 0xFF && (bytes[1] & 0x80) != 0)))
        throw DerError(std::string(what) + " not in its minimal form");
    if (bytes.size() > 4) throw DerError(std::string(what) + " longer than 32 bits");
    // Starting from all ones extends the sign of a negative number: FF 7F ends as FFFFFF7F, which
    // is -129. The work is done unsigned so that the shifts are well defined.
    std::uint32_t v = (bytes[0] & 0x80) ? 0xFFFFFFFFu : 0u;
    for (auto b : bytes) v = (v << 8) | b;
    return static_cast<std::int32_t>(v);
}

// Callers check the length of the text first, as the range is not tested here.
int digits(std::span<const std::uint8_t> text, std::size_t at, std::size_t count) {
    int v = 0;
    for (std::size_t i = at; i < at + count; ++i) {
        if (text[i] < '0' || text[i] > '9') throw DerError("time text with a non-digit");
        v = v * 10 + (text[i] - '0');
    }
    return v;
}

}  // namespace

std::int32_t Element::int32() const {
    if (!isInteger()) throw DerError("not an INTEGER");
    return signedValue(*this, "INTEGER");
}

std::int32_t Element::enumerated() const {
    if (!isEnumerated()) throw DerError("not an ENUMERATED");
    return signedValue(*this, "ENUMERATED");
}

bool Element::boolean() const {
    if (!isBoolean()) throw DerError("not a BOOLEAN");
    const auto bytes = content();
    if (bytes.size() != 1) throw DerError("BOOLEAN of other than one octet");
    // Outside strict DER, any non-zero octet counts as true.
    if (rules_ == Rules::Der && bytes[0] != 0x00 && bytes[0] != 0xFF) throw DerError("BOOLEAN true other than FF is not DER");
    return bytes[0] != 0;
}

void Element::checkNull() const {
    if (!isNull()) throw DerError("not a NULL");
    if (!content().empty()) throw DerError("NULL with content");
}

DateValue Element::time() const {
    const auto text = content();
    int year = 0;
    std::size_t at = 0;
    if (isUtcTime()) {
        // The fixed size means that seconds and the final Z are required and that an offset such
        // as +0100 is refused.
        if (text.size() != 13) throw DerError("UTCTime not in the form YYMMDDHHMMSSZ");
        const int yy = digits(text, 0, 2);
        // Two-digit years run from 1950 to 2049: 50 gives 1950 and 49 gives 2049.
        year = yy >= 50 ? 1900 + yy : 2000 + yy;
        at = 2;
    } else if (isGeneralizedTime()) {
        // Fifteen characters are the 14 digits and the Z, so the digit reads below stay inside the
        // text.
        if (text.size() < 15) throw DerError("GeneralizedTime not in the form YYYYMMDDHHMMSS[.fff]Z");
        year = digits(text, 0, 4);
        at = 4;
    } else {
        throw DerError("not a UTCTime or GeneralizedTime");
    }
    const int month = digits(text, at, 2), day = digits(text, at + 2, 2), hour = digits(text, at + 4, 2),
              minute = digits(text, at + 6, 2), second = digits(text, at + 8, 2);
    at += 10;
    std::chrono::milliseconds fraction{0};
    if (isGeneralizedTime() && at < text.size() && text[at] == '.') {
        // DER: at least one digit, no trailing zero; sub-millisecond digits are dropped.
        const std::size_t first = ++at;
        while (at < text.size() && text[at] >= '0' && text[at] <= '9') ++at;
        if (at == first || text[at - 1] == '0') throw DerError("GeneralizedTime fraction not in DER form");
        int ms = 0;
        // Takes exactly three digits and fills up with zeros: ".5" gives 500 ms and ".1239" gives
        // 123 ms.
        for (std::size_t i = first; i < first + 3; ++i) ms = ms * 10 + (i < at ? text[i] - '0' : 0);
        fraction = std::chrono::milliseconds(ms);
    }
    // The Z must be the last character, so neither local times nor trailing text get through.
    if (at + 1 != text.size() || text[at] != 'Z') throw DerError("time not in UTC (no final Z)");
    const std::chrono::year_month_day date{std::chrono::year(year), std::chrono::month(static_cast<unsigned>(month)),
                                           std::chrono::day(static_cast<unsigned>(day))};
    // Unlike parseDate(), nothing carries over: 31 February is an error, and so is a leap second
    // written as 60.
    if (!date.ok() || hour > 23 || minute > 59 || second > 59) throw DerError("time names no real instant");
    return std::chrono::sys_days(date) + std::chrono::hours(hour) + std::chrono::minutes(minute) +
           std::chrono::seconds(second) + fraction;
}

std::string Element::typeName() const {
    if (class_ != TagClass::Universal) {
        // Context tags are the common case and carry no word: "[0]" as against "[APPLICATION 0]".
        const char* prefix = class_ == TagClass::Context ? "" : class_ == TagClass::Application ? "APPLICATION " : "PRIVATE ";
        return "[" + std::string(prefix) + std::to_string(number_) + "]";
    }
    switch (number_) {
        case tag::Boolean: return "BOOLEAN";
        case tag::Integer: return "INTEGER";
        case tag::BitString: return "BIT STRING";
        case tag::OctetString: return "OCTET STRING";
        case tag::Null: return "NULL";
        case tag::Oid: return "OBJECT IDENTIFIER";
        case tag::Enumerated: return "ENUMERATED";
        case tag::Utf8String: return "UTF8String";
        case tag::Sequence: return "SEQUENCE";
        case tag::Set: return "SET";
        case tag::NumericString: return "NumericString";
        case tag::PrintableString: return "PrintableString";
        case tag::T61String: return "T61String";
        case tag::VideotexString: return "VideotexString";
        case tag::Ia5String: return "IA5String";
        case tag::UtcTime: return "UTCTime";
        case tag::GeneralizedTime: return "GeneralizedTime";
        case tag::GraphicString: return "GraphicString";
        case tag::VisibleString: return "VisibleString";
        case tag::GeneralString: return "GeneralString";
        case tag::UniversalString: return "UniversalString";
        case tag::BmpString: return "BMPString";
        default: return "UNIVERSAL " + std::to_string(number_);
    }
}

// Text for people, not for parsing back. It can throw, since children are parsed and values
// decoded on the way, for instance for a BOOLEAN of two octets.
std::string Element::toString() const {
    auto hex = [](std::span<const std::uint8_t> bytes) { return "#" + hex::encode(bytes); };
    auto list = [this] {
        std::string out = "[";
        bool first = true;
        for (const Element& child : children()) {
            if (!first) out += ", ";
            first = false;
            out += child.toString();
        }
        return out + "]";
    };
    if (class_ != TagClass::Universal) {
        if (!constructed_) return typeName() + hex(content());
        // A tag around a single element is shown as that element, as in "[0]5"; with no child or
        // several, a bracketed list follows, so an empty one reads "[0][]".
        auto r = reader();
        if (!r.atEnd()) {
            const Element one = r.next();
            if (r.atEnd()) return typeName() + one.toString();
        }
        return typeName() + list();
    }
    if (constructed_) return list();
    if (isString()) return stringValue();
    if (isOid()) return oid();
    if (isBoolean()) return boolean() ? "TRUE" : "FALSE";
    if (isNull()) return "NULL";
    // Integers that are empty or longer than four octets skip signedValue(), which would throw on
    // them, and are shown in hex at the end.
    if ((isInteger() || isEnumerated()) && !content().empty() && content().size() <= 4)
        return std::to_string(signedValue(*this, "INTEGER"));
    if (isUtcTime() || isGeneralizedTime()) return intl::sanitizedUtf8(content());
    return hex(content());
}

// Ignores bytes after the first element. Empty input gives no value, but a malformed element still
// throws.
std::optional<Element> readFirst(std::span<const std::uint8_t> bytes, Rules rules) {
    if (bytes.empty()) return std::nullopt;
    return Reader(bytes, rules).next();
}

// Insists on one element filling the input; empty input throws from next().
Element readSingle(std::span<const std::uint8_t> bytes, Rules rules) {
    Reader r(bytes, rules);
    Element e = r.next();
    if (!r.atEnd()) throw DerError("bytes after the DER element");
    return e;
}

// Reads elements placed one after another without a wrapper. Empty input gives an empty list, and
// one malformed element fails the whole call.
std::vector<Element> readAll(std::span<const std::uint8_t> bytes, Rules rules) {
    std::vector<Element> out;
    for (Reader r(bytes, rules); !r.atEnd();) out.push_back(r.next());
    return out;
}

}  // namespace platform::der
