#pragma once
// DER encoding of the few ASN.1 types the program writes by hand (CMS
// pieces, attributes, time-stamp structures): each function returns one
// complete element. The reader is platform/Der.hpp.
#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

#include "platform/BigInteger.hpp"
#include "platform/DateText.hpp"
#include "platform/Der.hpp"

namespace platform::der {

using Bytes = std::vector<std::uint8_t>;

// Appends the identifier and length octets of an element whose content is
// `length` bytes long.
void appendHeader(Bytes& out, TagClass tagClass, bool constructed, std::uint32_t number, std::size_t length);
// The size appendHeader writes.
std::size_t headerSize(std::uint32_t number, std::size_t length) noexcept;

Bytes element(TagClass tagClass, bool constructed, std::uint32_t number, std::span<const std::uint8_t> content);

// The parts, each a complete element, one after the other inside the SEQUENCE.
Bytes sequence(std::initializer_list<std::span<const std::uint8_t>> parts);
Bytes sequence(const std::vector<Bytes>& parts);
// SET OF: the elements in the order of their encodings, as DER requires
// (equal encodings are kept, each once per occurrence).
Bytes setOf(std::vector<Bytes> elements);
// The same from views (raw() of elements read elsewhere), copied verbatim.
Bytes setOf(const std::vector<std::span<const std::uint8_t>>& elements);

// [number] EXPLICIT around one element.
Bytes explicitTag(std::uint32_t number, std::span<const std::uint8_t> inner);
// [number] IMPLICIT: the element's identifier replaced by the context tag,
// its constructed bit and its length and content kept. Throws DerError when
// `element` is not one well-formed element.
Bytes implicitTag(std::uint32_t number, std::span<const std::uint8_t> element);

// Dotted text ("1.2.840.113549.1.7.1"): at least two arcs, the first 0 to 2,
// the second below 40 under 0 and 1, no empty arc, no leading zero, each arc
// within 64 bits. Throws DerError for any other text.
Bytes oid(std::string_view dotted);
Bytes integer(const BigInteger& value);
Bytes integer(std::int64_t value);
Bytes octetString(std::span<const std::uint8_t> content);
Bytes bitString(std::span<const std::uint8_t> bits, std::uint8_t unusedBits = 0);
Bytes null();
Bytes boolean(bool value);
Bytes utf8String(std::string_view text);

// UTCTime YYMMDDHHMMSSZ in UTC; the years 1950 to 2049 only (else
// std::invalid_argument). Milliseconds are dropped.
Bytes utcTime(DateValue when);
// GeneralizedTime YYYYMMDDHHMMSS[.fff]Z in UTC: milliseconds as a fraction
// without trailing zeros, none when they are 0, as DER asks.
Bytes generalizedTime(DateValue when);
// RFC 5652 Time: UTCTime for the years 1950 to 2049, else GeneralizedTime
// (whole seconds).
Bytes time(DateValue when);

}  // namespace platform::der
