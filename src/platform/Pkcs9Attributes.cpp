/*
 * Decodes a set of PKCS#9 attributes into a table searched by type, or builds such a set from
 * decoded attributes, and keeps its DER beside the table. Both parsing constructors go through
 * read(), which decodes each attribute and filters it by type; the building constructor works the
 * other way, from values to encodings. The two stored forms can differ: an ignored attribute is
 * missing from the table but still present in the DER.
 */
#include "platform/Pkcs9Attributes.hpp"

#include <algorithm>
#include <stdexcept>

#include "platform/Der.hpp"
#include "platform/DerWriter.hpp"

namespace platform {
namespace {

constexpr std::string_view kPkcs9Arc = "1.2.840.113549.1.9.";

// Expects exactly a type followed by a non-empty SET of values. Values and the attribute itself
// are copied as raw bytes, header included, so the result does not depend on the input buffer
// staying alive.
Pkcs9Attribute decodeAttribute(const der::Element& attribute) {
    if (!attribute.isSequence()) throw der::DerError("PKCS#9 attribute: not a SEQUENCE");
    der::Reader parts = attribute.reader();
    if (parts.atEnd()) throw der::DerError("PKCS#9 attribute: no type");
    Pkcs9Attribute out;
    out.oid = parts.next().oid();
    if (parts.atEnd()) throw der::DerError("PKCS#9 attribute " + out.oid + ": no values");
    const der::Element values = parts.next();
    if (!values.isSet()) throw der::DerError("PKCS#9 attribute " + out.oid + ": values not a SET");
    if (!parts.atEnd()) throw der::DerError("PKCS#9 attribute " + out.oid + ": extra content");
    for (const der::Element& v : values.children()) out.values.emplace_back(v.raw().begin(), v.raw().end());
    if (out.values.empty()) throw der::DerError("PKCS#9 attribute " + out.oid + ": empty value set");
    out.encoded.assign(attribute.raw().begin(), attribute.raw().end());
    return out;
}

}  // namespace

Pkcs9Attributes::Pkcs9Attributes(std::span<const std::uint8_t> der, bool ignoreUnsupported) {
    read(der, nullptr, ignoreUnsupported);
}

Pkcs9Attributes::Pkcs9Attributes(const std::vector<std::string>& permitted, std::span<const std::uint8_t> der) {
    read(der, &permitted, false);
}

// Any `encoded` the caller supplied is overwritten from the type and values. The table keeps the
// caller's order; only the encoding is put in DER order.
Pkcs9Attributes::Pkcs9Attributes(std::vector<Pkcs9Attribute> attributes) : attributes_(std::move(attributes)) {
    std::vector<Bytes> encodings;
    for (Pkcs9Attribute& a : attributes_) {
        if (std::count_if(attributes_.begin(), attributes_.end(), [&](const auto& b) { return b.oid == a.oid; }) > 1)
            throw std::invalid_argument("repeated PKCS#9 attribute " + a.oid);
        if (a.values.empty()) throw std::invalid_argument("PKCS#9 attribute " + a.oid + " without values");
        a.encoded = der::sequence({der::oid(a.oid), der::setOf(a.values)});
        encodings.push_back(a.encoded);
    }
    derEncoding_ = der::setOf(std::move(encodings));
}

void Pkcs9Attributes::read(std::span<const std::uint8_t> bytes, const std::vector<std::string>* permitted,
                           bool ignoreUnsupported) {
    der::Reader reader(bytes);
    const der::Element set = reader.next();
    if (!reader.atEnd()) throw der::DerError("PKCS#9 attributes: data after the set");
    // Only the constructed bit is checked, because an IMPLICIT tag such as [0] stands in place of
    // the SET tag.
    if (!set.constructed()) throw der::DerError("PKCS#9 attributes: not a constructed set");
    for (const der::Element& element : set.children()) {
        Pkcs9Attribute a = decodeAttribute(element);
        const bool supported = permitted ? std::find(permitted->begin(), permitted->end(), a.oid) != permitted->end()
                                         : a.oid.starts_with(kPkcs9Arc);
        if (!supported) {
            if (ignoreUnsupported) continue;
            throw der::DerError("unsupported PKCS#9 attribute " + a.oid);
        }
        // Runs after the filter, so a repeated type that is being ignored raises no error.
        if (getAttribute(a.oid)) throw der::DerError("repeated PKCS#9 attribute " + a.oid);
        attributes_.push_back(std::move(a));
    }
    // The set under its own tag, whatever it was read under.
    derEncoding_ = der::element(der::TagClass::Universal, true, der::tag::Set, set.content());
}

void Pkcs9Attributes::encode(std::uint8_t tag, Bytes& out) const {
    // The SET tag is a single byte, so skipping one byte leaves length and content: with tag 0xA0,
    // 31 05 ... is written as A0 05 ...
    out.push_back(tag);
    out.insert(out.end(), derEncoding_.begin() + 1, derEncoding_.end());
}

Pkcs9Attributes::Bytes Pkcs9Attributes::getDerEncoding() const { return derEncoding_; }

const Pkcs9Attribute* Pkcs9Attributes::getAttribute(std::string_view oid) const {
    for (const Pkcs9Attribute& a : attributes_)
        if (a.oid == oid) return &a;
    return nullptr;
}

}  // namespace platform
