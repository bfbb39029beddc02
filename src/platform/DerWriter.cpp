/*
 * Builds DER values as byte vectors. Most functions make a content body and pass it to element(),
 * while SEQUENCE and SET join parts that are already encoded. Both ways lead to appendHeader,
 * which must know the content size first, so values are built from the inside out. The size
 * helpers repeat the branch limits of the append helpers, so a change to one side needs the same
 * change on the other. Nothing is shared between calls, and text, dates or bit counts that cannot
 * be encoded end in an exception.
 */
#include "platform/DerWriter.hpp"

#include <algorithm>
#include <charconv>
#include <cstdio>
#include <stdexcept>

namespace platform::der {

namespace {

// Counts the length octets: one below 0x80, otherwise a count octet plus the bytes of the value.
// So 127 takes 1, 128 takes 2 and 256 takes 3.
std::size_t lengthSize(std::size_t length) noexcept {
    if (length < 0x80) return 1;
    std::size_t n = 0;
    for (std::size_t v = length; v != 0; v >>= 8) ++n;
    return 1 + n;
}

// Number 31 already needs the long form, because 0x1F in the low five bits is the marker for it.
std::size_t tagSize(std::uint32_t number) noexcept {
    if (number < 0x1F) return 1;
    std::size_t n = 0;
    for (std::uint32_t v = number; v != 0; v >>= 7) ++n;
    return 1 + n;
}

// The low seven bits come out first, so the groups are buffered and written backwards, with the
// high bit set on all but the last: 300 becomes 82 2C. Ten groups hold 70 bits, enough for 64. The
// do-while lets zero still produce one 00 octet.
void appendBase128(Bytes& out, std::uint64_t value) {
    std::uint8_t groups[10];
    int n = 0;
    do {
        groups[n++] = static_cast<std::uint8_t>(value & 0x7F);
        value >>= 7;
    } while (value != 0);
    while (n > 1) out.push_back(static_cast<std::uint8_t>(groups[--n] | 0x80));
    out.push_back(groups[0]);
}

void appendIdentifier(Bytes& out, TagClass tagClass, bool constructed, std::uint32_t number) {
    const auto lead = static_cast<std::uint8_t>((static_cast<unsigned>(tagClass) << 6) | (constructed ? 0x20 : 0));
    if (number < 0x1F) {
        out.push_back(static_cast<std::uint8_t>(lead | number));
    } else {
        out.push_back(static_cast<std::uint8_t>(lead | 0x1F));
        appendBase128(out, number);
    }
}

// A universal constructed element whose content is the parts, one after the other.
template <typename Parts>
Bytes constructedOf(std::uint32_t tagNumber, const Parts& parts) {
    // The length stands before the content, so the parts are summed in a first pass and copied in
    // a second.
    std::size_t length = 0;
    for (const auto& p : parts) length += p.size();
    Bytes out;
    out.reserve(headerSize(tagNumber, length) + length);
    appendHeader(out, TagClass::Universal, true, tagNumber, length);
    for (const auto& p : parts) out.insert(out.end(), p.begin(), p.end());
    return out;
}

Bytes primitive(std::uint32_t tagNumber, std::span<const std::uint8_t> content) {
    return element(TagClass::Universal, false, tagNumber, content);
}

// The result is a view into the text, which must stay alive until the bytes are copied.
std::span<const std::uint8_t> bytesOf(std::string_view text) {
    return {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()};
}

struct Fields {
    int year;
    unsigned month, day, hour, minute, second, millis;
};

// Rounding down, not towards zero, keeps the time of day non-negative before 1970: one millisecond
// before the epoch gives 1969-12-31 23:59:59.999.
Fields fieldsOf(DateValue when) {
    using namespace std::chrono;
    const auto day = floor<days>(when);
    const year_month_day ymd{day};
    const hh_mm_ss<milliseconds> t{when - day};
    return {static_cast<int>(ymd.year()), static_cast<unsigned>(ymd.month()), static_cast<unsigned>(ymd.day()),
            static_cast<unsigned>(t.hours().count()), static_cast<unsigned>(t.minutes().count()),
            static_cast<unsigned>(t.seconds().count()), static_cast<unsigned>(t.subseconds().count())};
}

}  // namespace

std::size_t headerSize(std::uint32_t number, std::size_t length) noexcept {
    return tagSize(number) + lengthSize(length);
}

void appendHeader(Bytes& out, TagClass tagClass, bool constructed, std::uint32_t number, std::size_t length) {
    appendIdentifier(out, tagClass, constructed, number);
    if (length < 0x80) {
        out.push_back(static_cast<std::uint8_t>(length));
        return;
    }
    const std::size_t n = lengthSize(length) - 1;
    // The count is at most 8 for a 64-bit size, so it never reaches the 0x80 flag. Length 300 is
    // written as 82 01 2C, high byte first.
    out.push_back(static_cast<std::uint8_t>(0x80 | n));
    for (std::size_t i = n; i-- > 0;) out.push_back(static_cast<std::uint8_t>(length >> (8 * i)));
}

Bytes element(TagClass tagClass, bool constructed, std::uint32_t number, std::span<const std::uint8_t> content) {
    Bytes out;
    out.reserve(headerSize(number, content.size()) + content.size());
    appendHeader(out, tagClass, constructed, number, content.size());
    out.insert(out.end(), content.begin(), content.end());
    return out;
}

Bytes sequence(std::initializer_list<std::span<const std::uint8_t>> parts) {
    return constructedOf(tag::Sequence, parts);
}

Bytes sequence(const std::vector<Bytes>& parts) { return constructedOf(tag::Sequence, parts); }

Bytes setOf(const std::vector<std::span<const std::uint8_t>>& elements) {
    // Only the views are sorted; the encoded bytes stay where they are. Bytes compare as unsigned,
    // and an encoding that is a prefix of another goes first.
    std::vector<std::span<const std::uint8_t>> sorted = elements;
    std::stable_sort(sorted.begin(), sorted.end(), [](const auto& a, const auto& b) {
        return std::lexicographical_compare(a.begin(), a.end(), b.begin(), b.end());
    });
    return constructedOf(tag::Set, sorted);
}

Bytes setOf(std::vector<Bytes> elements) {
    // The views point into the by-value parameter, which lives until the other overload has copied
    // the bytes.
    std::vector<std::span<const std::uint8_t>> views(elements.begin(), elements.end());
    return setOf(views);
}

Bytes explicitTag(std::uint32_t number, std::span<const std::uint8_t> inner) {
    return element(TagClass::Context, true, number, inner);
}

// Reading with the BER rules lets streamed CMS parts through. An indefinite length stays
// indefinite, with its closing 00 00 written again after the content; a definite one is written in
// its shortest form.
Bytes implicitTag(std::uint32_t number, std::span<const std::uint8_t> encoded) {
    const Element e = readSingle(encoded, Rules::Ber);
    const auto content = e.content();
    if (e.indefiniteLength()) {
        Bytes out;
        appendIdentifier(out, TagClass::Context, true, number);
        out.push_back(0x80);
        out.insert(out.end(), content.begin(), content.end());
        out.push_back(0);
        out.push_back(0);
        return out;
    }
    return element(TagClass::Context, e.constructed(), number, content);
}

Bytes oid(std::string_view dotted) {
    std::vector<std::uint64_t> arcs;
    std::size_t pos = 0;
    while (true) {
        const std::size_t dot = dotted.find('.', pos);
        const std::string_view arc = dotted.substr(pos, dot == std::string_view::npos ? dotted.npos : dot - pos);
        std::uint64_t value = 0;
        const auto [end, ec] = std::from_chars(arc.data(), arc.data() + arc.size(), value);
        // from_chars stops at the first non-digit, so the end check rejects "1a", and ec reports
        // an arc beyond 64 bits. A trailing dot leaves an empty last arc, refused here too.
        if (arc.empty() || ec != std::errc{} || end != arc.data() + arc.size() || (arc.size() > 1 && arc[0] == '0'))
            throw DerError("not an object identifier: \"" + std::string(dotted) + "\"");
        arcs.push_back(value);
        if (dot == std::string_view::npos) break;
        pos = dot + 1;
    }
    // The first two arcs share one number, 40 times the first plus the second, so the second must
    // stay below 40 under 0 and 1. Under 2 it is limited only so that adding 80 cannot overflow.
    // 1.2 gives 42 (2A), and 2.999 gives 1079 (88 37).
    if (arcs.size() < 2 || arcs[0] > 2 || (arcs[0] < 2 && arcs[1] >= 40) ||
        (arcs[0] == 2 && arcs[1] > UINT64_MAX - 80))
        throw DerError("not an object identifier: \"" + std::string(dotted) + "\"");
    Bytes body;
    appendBase128(body, arcs[0] * 40 + arcs[1]);
    for (std::size_t i = 2; i < arcs.size(); ++i) appendBase128(body, arcs[i]);
    return primitive(tag::Oid, body);
}

Bytes integer(const BigInteger& value) { return primitive(tag::Integer, value.toTwosComplement()); }

Bytes integer(std::int64_t value) { return integer(BigInteger(value)); }

Bytes octetString(std::span<const std::uint8_t> content) { return primitive(tag::OctetString, content); }

Bytes bitString(std::span<const std::uint8_t> bits, std::uint8_t unusedBits) {
    if (unusedBits > 7 || (bits.empty() && unusedBits != 0))
        throw std::invalid_argument("BIT STRING with " + std::to_string(unusedBits) + " unused bits");
    Bytes out;
    // The extra octet is the unused-bit count, which comes before the bits and is part of the
    // content.
    appendHeader(out, TagClass::Universal, false, tag::BitString, bits.size() + 1);
    out.push_back(unusedBits);
    out.insert(out.end(), bits.begin(), bits.end());
    return out;
}

Bytes null() { return {0x05, 0x00}; }

Bytes boolean(bool value) { return {0x01, 0x01, static_cast<std::uint8_t>(value ? 0xFF : 0x00)}; }

Bytes utf8String(std::string_view text) { return primitive(tag::Utf8String, bytesOf(text)); }

Bytes utcTime(DateValue when) {
    const Fields f = fieldsOf(when);
    if (f.year < 1950 || f.year > 2049)
        throw std::invalid_argument("UTCTime holds the years 1950 to 2049, not " + std::to_string(f.year));
    char text[16];
    std::snprintf(text, sizeof text, "%02d%02u%02u%02u%02u%02uZ", f.year % 100, f.month, f.day, f.hour, f.minute,
                  f.second);
    // The array converts to a string_view that ends at the terminator, so the terminating zero is
    // not encoded.
    return primitive(tag::UtcTime, bytesOf(text));
}

Bytes generalizedTime(DateValue when) {
    const Fields f = fieldsOf(when);
    if (f.year < 0 || f.year > 9999)
        throw std::invalid_argument("GeneralizedTime holds the years 0 to 9999, not " + std::to_string(f.year));
    char text[24];
    int n = std::snprintf(text, sizeof text, "%04d%02u%02u%02u%02u%02u", f.year, f.month, f.day, f.hour, f.minute,
                          f.second);
    if (f.millis != 0) {
        // 120 ms is printed as ".120" and cut to ".12". The loop stops before the point because a
        // non-zero count has a non-zero digit.
        n += std::snprintf(text + n, sizeof text - static_cast<std::size_t>(n), ".%03u", f.millis);
        while (text[n - 1] == '0') --n;
    }
    // This overwrites the terminator or a cut zero, so the text is no longer terminated and its
    // length is passed explicitly.
    text[n++] = 'Z';
    return primitive(tag::GeneralizedTime, std::span<const std::uint8_t>(reinterpret_cast<const std::uint8_t*>(text),
                                                                        static_cast<std::size_t>(n)));
}

Bytes time(DateValue when) {
    const int year = fieldsOf(when).year;
    if (year >= 1950 && year <= 2049) return utcTime(when);
    // Rounding down to the second leaves zero milliseconds, so no fraction is written.
    return generalizedTime(std::chrono::floor<std::chrono::seconds>(when));
}

}  // namespace platform::der
