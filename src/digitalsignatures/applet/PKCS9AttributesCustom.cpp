/*
 * Keeps attributes that were added as raw DER next to the base attribute set and merges both into
 * one encoded SET. An addition is first checked for shape, then stored in the added list, then the
 * merged encoding is rebuilt and cached. The two output methods read that cache and fall back to
 * the base class while nothing has been added.
 */
#include "digitalsignatures/applet/PKCS9AttributesCustom.hpp"

#include <stdexcept>

#include "platform/Der.hpp"
#include "platform/DerWriter.hpp"

namespace digitalsignatures::applet {
namespace {

// Only an Attribute may join the set: anything else would make the signed
// attributes unreadable for every verifier.
void checkAttribute(std::span<const std::uint8_t> value) {
    platform::der::Reader reader(value);
    const platform::der::Element attribute = reader.next();
    if (!reader.atEnd()) throw platform::der::DerError("attribute: data after the element");
    if (!attribute.isSequence()) throw platform::der::DerError("attribute: not a SEQUENCE");
    // The parts are read in order, so a SEQUENCE of OID, SET and INTEGER passes the first two
    // tests and fails on the third.
    platform::der::Reader parts = attribute.reader();
    if (parts.atEnd() || !parts.next().isOid()) throw platform::der::DerError("attribute: no type");
    if (parts.atEnd() || !parts.next().isSet()) throw platform::der::DerError("attribute: no value set");
    if (!parts.atEnd()) throw platform::der::DerError("attribute: extra content");
}

}  // namespace

void PKCS9AttributesCustom::addDerValue(std::size_t index, std::span<const std::uint8_t> value) {
    if (value.empty()) return;
    checkAttribute(value);
    // The insertion works on a copy, so a bad index leaves the stored list unchanged. An index
    // equal to the size appends: with two attributes added, 2 is accepted and 3 throws.
    std::vector<Bytes> extra = extraAtribute_.value_or(std::vector<Bytes>{});
    if (index > extra.size()) throw std::out_of_range("attribute index " + std::to_string(index));
    extra.insert(extra.begin() + static_cast<std::ptrdiff_t>(index), Bytes(value.begin(), value.end()));
    extraAtribute_ = std::move(extra);
    // This must follow the assignment above, because getDerValue reads the added list from the
    // member.
    derEncoding_ = getDerValue();
}

void PKCS9AttributesCustom::addDerValue(std::span<const std::uint8_t> value) {
    addDerValue(extraAtribute_ ? extraAtribute_->size() : 0, value);
}

PKCS9AttributesCustom::Bytes PKCS9AttributesCustom::getDerValue() const {
    const Bytes base = platform::Pkcs9Attributes::getDerEncoding();
    platform::der::Reader reader(base);
    std::vector<Bytes> all;
    for (const platform::der::Element& a : reader.next().children()) all.emplace_back(a.raw().begin(), a.raw().end());
    if (extraAtribute_) all.insert(all.end(), extraAtribute_->begin(), extraAtribute_->end());
    return platform::der::setOf(std::move(all));
}

void PKCS9AttributesCustom::encode(std::uint8_t tag, Bytes& out) const {
    if (!derEncoding_) return platform::Pkcs9Attributes::encode(tag, out);
    out.push_back(tag);
    // Only the one-byte SET tag is swapped, the length and content stay: with tag 0xA0, an
    // encoding that starts 31 20 is written as A0 20.
    out.insert(out.end(), derEncoding_->begin() + 1, derEncoding_->end());
}

PKCS9AttributesCustom::Bytes PKCS9AttributesCustom::getDerEncoding() const {
    return derEncoding_ ? *derEncoding_ : platform::Pkcs9Attributes::getDerEncoding();
}

}  // namespace digitalsignatures::applet
