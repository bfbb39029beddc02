/*
 * Turns CMS attributes into DER and back, and looks up single values in an attribute set. The
 * builder functions fill an Attribute with values that are already complete DER elements; encode()
 * wraps one attribute, and encodeAttributes() joins several into the SET that is signed. Reading
 * works on parsed elements and throws CmsError where the structure does not fit.
 */
#include "platform/cms/Attribute.hpp"

#include "platform/DerWriter.hpp"

namespace platform::cms {

std::vector<std::uint8_t> Attribute::encode() const {
    return der::sequence({der::oid(type), der::setOf(values)});
}

Attribute Attribute::read(const der::Element& element) {
    if (!element.isSequence()) throw CmsError("an attribute is not a SEQUENCE");
    auto r = element.reader();
    Attribute out;
    out.type = r.next().oid();
    const der::Element values = r.next();
    if (!values.isSet() || !r.atEnd()) throw CmsError("attribute " + out.type + " is not a type and a SET of values");
    // raw() covers the header as well as the content, so encode() can write a value back without
    // knowing its type.
    for (const auto& v : values.children()) out.values.emplace_back(v.raw().begin(), v.raw().end());
    return out;
}

Attribute contentTypeAttribute(std::string_view contentTypeOid) {
    return {std::string(oid::ContentType), {der::oid(contentTypeOid)}};
}

Attribute signingTimeAttribute(DateValue when) { return {std::string(oid::SigningTime), {der::time(when)}}; }

Attribute messageDigestAttribute(std::span<const std::uint8_t> digest) {
    return {std::string(oid::MessageDigest), {der::octetString(digest)}};
}

std::vector<std::uint8_t> encodeAttributes(const std::vector<Attribute>& attributes) {
    std::vector<std::vector<std::uint8_t>> encoded;
    encoded.reserve(attributes.size());
    for (const auto& a : attributes) encoded.push_back(a.encode());
    return der::setOf(std::move(encoded));
}

std::optional<der::Element> findAttributeValue(const der::Element& attributes, std::string_view type) {
    for (const auto& attribute : attributes.children()) {
        if (!attribute.isSequence()) throw CmsError("an attribute is not a SEQUENCE");
        auto r = attribute.reader();
        // The type is compared before the values are read, so the values of other attributes are
        // not checked here.
        if (r.next().oid() != type) continue;
        const der::Element values = r.next();
        if (!values.isSet()) throw CmsError("attribute " + std::string(type) + " has no SET of values");
        // The first matching attribute decides: when its SET is empty the result is absent, even
        // if a later attribute has the same type.
        for (const auto& v : values.children()) return v;
        return std::nullopt;
    }
    return std::nullopt;
}

namespace {
// Recurses depth first, so segments join in encoding order: a constructed string holding 04 02 AA
// BB and 04 01 CC yields AA BB CC.
void appendOctets(const der::Element& e, std::vector<std::uint8_t>& out) {
    if (!e.isUniversal(der::tag::OctetString)) throw CmsError("not an OCTET STRING");
    if (!e.constructed()) {
        const auto c = e.content();
        out.insert(out.end(), c.begin(), c.end());
        return;
    }
    for (const auto& segment : e.children()) appendOctets(segment, out);
}
}  // namespace

std::vector<std::uint8_t> octetStringValue(const der::Element& element) {
    std::vector<std::uint8_t> out;
    appendOctets(element, out);
    return out;
}

}  // namespace platform::cms
