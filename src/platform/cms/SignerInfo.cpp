/*
 * Writes CMS SignerInfo structures from ready-made parts and reads existing ones as views that can
 * be copied with different unsigned attributes. The free functions produce the DER pieces that
 * encodeSignerInfo joins in the order the standard fixes. SignerInfoView::read walks the same
 * order and stores each element, and the accessors then work on those stored elements. The two
 * methods that change unsigned attributes meet in rebuilt, which copies the bytes before that
 * field unchanged, so the signature and what it covers stay as they were.
 */
#include "platform/cms/SignerInfo.hpp"

#include <algorithm>

#include <openssl/x509v3.h>

#include "platform/DerWriter.hpp"

namespace platform::cms {

namespace {

std::span<const std::uint8_t> spanOf(const ASN1_STRING* s) {
    return {ASN1_STRING_get0_data(s), static_cast<std::size_t>(ASN1_STRING_length(s))};
}

}  // namespace

// Absent parameters and NULL parameters are different encodings: the latter adds the two bytes 05
// 00 inside the SEQUENCE.
std::vector<std::uint8_t> algorithmIdentifier(std::string_view algorithmOid, bool nullParameters) {
    if (nullParameters) return der::sequence({der::oid(algorithmOid), der::null()});
    return der::sequence({der::oid(algorithmOid)});
}

std::vector<std::uint8_t> digestAlgorithmIdentifier(DigestAlgorithm digest) {
    return algorithmIdentifier(oidOf(digest), true);
}

std::vector<std::uint8_t> signatureAlgorithmIdentifier(std::string_view keyAlgorithm, DigestAlgorithm digest) {
    // The digest plays no part for RSA, since rsaEncryption does not name one; the SignerInfo's
    // digestAlgorithm carries it.
    if (keyAlgorithm == "RSA") return algorithmIdentifier(oid::RsaEncryption, true);
    if (keyAlgorithm == "EC") {
        switch (digest) {
            case DigestAlgorithm::SHA1: return algorithmIdentifier("1.2.840.10045.4.1", false);
            case DigestAlgorithm::SHA256: return algorithmIdentifier("1.2.840.10045.4.3.2", false);
            case DigestAlgorithm::SHA512: return algorithmIdentifier("1.2.840.10045.4.3.4", false);
            // Leaves the switch, matches no later case and so reaches the throw at the end.
            default: break;
        }
    }
    if (keyAlgorithm == "DSA" && digest == DigestAlgorithm::SHA1)
        return algorithmIdentifier("1.2.840.10040.4.3", false);
    throw CmsError("no signature algorithm for a " + std::string(keyAlgorithm) + " key with " +
                   std::string(algorithmName(digest)));
}

std::vector<std::uint8_t> issuerAndSerialNumber(const X509Certificate& certificate) {
    return der::sequence({certificate.getIssuerEncoded(), der::integer(certificate.getSerialNumber())});
}

std::vector<std::uint8_t> encodeSignerInfo(const SignerInfoFields& f) {
    // 0x80 is the tag byte of a primitive [0], the key identifier form. An IssuerAndSerialNumber
    // starts with 0x30 and gives version 1.
    const bool keyIdentifier = !f.sid.empty() && f.sid[0] == 0x80;
    std::vector<std::vector<std::uint8_t>> parts;
    parts.push_back(der::integer(keyIdentifier ? 3 : 1));
    parts.push_back(f.sid);
    parts.push_back(f.digestAlgorithm);
    // The attributes arrive with the SET tag 0x31, as they were signed, and are stored under 0xA0.
    // signedAttributesAsSigned reverses this when the SignerInfo is read back.
    if (f.signedAttributes) parts.push_back(der::implicitTag(0, *f.signedAttributes));
    parts.push_back(f.signatureAlgorithm);
    parts.push_back(der::octetString(f.signature));
    // An empty SET (31 00) leaves the field out: unsignedAttrs is SIZE (1..MAX).
    if (f.unsignedAttributes && f.unsignedAttributes->size() > 2)
        parts.push_back(der::implicitTag(1, *f.unsignedAttributes));
    return der::sequence(parts);
}

SignerInfoView SignerInfoView::read(std::span<const std::uint8_t> encoded) {
    return read(der::readSingle(encoded, der::Rules::Ber));
}

// Consumes the fields strictly in order, as the position of an element decides its meaning. The
// resulting elements still point into the input bytes.
SignerInfoView SignerInfoView::read(const der::Element& element) {
    if (!element.isSequence()) throw CmsError("a SignerInfo is not a SEQUENCE");
    SignerInfoView v;
    v.element_ = element;
    auto r = element.reader();
    const der::Element version = r.next();
    // A single content byte is required, so the value can be taken from content()[0] without
    // decoding an INTEGER.
    if (!version.isUniversal(der::tag::Integer) || version.content().size() != 1)
        throw CmsError("SignerInfo version is not a small INTEGER");
    v.version_ = version.content()[0];
    v.sid_ = r.next();
    if (!v.sid_.isSequence() && !(v.sid_.isContext(0) && !v.sid_.constructed()))
        throw CmsError("SignerInfo sid is neither IssuerAndSerialNumber nor [0] SubjectKeyIdentifier");
    v.digestAlgorithm_ = r.next();
    if (!v.digestAlgorithm_.isSequence()) throw CmsError("SignerInfo digestAlgorithm is not an AlgorithmIdentifier");
    // signedAttrs is optional, so one element is read ahead. If it is [0] it is stored and the
    // following one becomes signatureAlgorithm; otherwise the element in hand already is
    // signatureAlgorithm.
    der::Element next = r.next();
    if (next.isContext(0)) {
        if (!next.constructed()) throw CmsError("SignerInfo signedAttrs is not constructed");
        v.signedAttributes_ = next;
        next = r.next();
    }
    v.signatureAlgorithm_ = next;
    if (!v.signatureAlgorithm_.isSequence())
        throw CmsError("SignerInfo signatureAlgorithm is not an AlgorithmIdentifier");
    v.signature_ = r.next();
    if (!v.signature_.isUniversal(der::tag::OctetString)) throw CmsError("SignerInfo signature is not an OCTET STRING");
    if (!r.atEnd()) {
        const der::Element u = r.next();
        if (!u.isContext(1) || !u.constructed()) throw CmsError("SignerInfo holds an unexpected element");
        v.unsignedAttributes_ = u;
    }
    // rebuilt depends on this: with unsignedAttrs last, cutting the content where they start loses
    // no other field.
    if (!r.atEnd()) throw CmsError("SignerInfo holds elements after unsignedAttrs");
    return v;
}

std::optional<BigInteger> SignerInfoView::sidSerialNumber() const {
    if (!sid_.isSequence()) return std::nullopt;
    auto r = sid_.reader();
    // Skips the issuer Name, which precedes the serial number.
    r.next();
    const der::Element serial = r.next();
    if (!serial.isUniversal(der::tag::Integer) || serial.content().empty())
        throw CmsError("IssuerAndSerialNumber without a serial number");
    // The content is signed big-endian: 00 80 reads as 128, while 80 alone would be -128.
    return BigInteger::fromTwosComplement(serial.content());
}

std::optional<std::span<const std::uint8_t>> SignerInfoView::sidIssuer() const {
    if (!sid_.isSequence()) return std::nullopt;
    // Includes the tag and length, so it can be compared with the certificate's encoded issuer.
    return sid_.reader().next().raw();
}

bool SignerInfoView::sidMatches(const X509Certificate& certificate) const {
    if (sid_.isSequence()) {
        const auto issuer = sidIssuer();
        const auto encoded = certificate.getIssuerEncoded();
        // Issuers are compared byte by byte, so the same name in another string type does not
        // match. Both optionals hold values here because the sid is a SEQUENCE.
        return std::ranges::equal(*issuer, encoded) && *sidSerialNumber() == certificate.getSerialNumber();
    }
    const ASN1_OCTET_STRING* ski = X509_get0_subject_key_id(certificate.native());
    // A certificate without a subject key identifier extension yields null and does not match.
    return ski != nullptr && std::ranges::equal(spanOf(ski), sid_.content());
}

std::string SignerInfoView::digestAlgorithmOid() const { return digestAlgorithm_.reader().next().oid(); }

std::optional<std::vector<std::uint8_t>> SignerInfoView::signedAttributesAsSigned() const {
    if (!signedAttributes_) return std::nullopt;
    std::vector<std::uint8_t> out(signedAttributes_->raw().begin(), signedAttributes_->raw().end());
    // Tag 0xA0 becomes 0x31 in the copy; length and contents are untouched, as any re-encoding
    // could change the signed bytes.
    out[0] = 0x31;  // [0] IMPLICIT SET: the signature covers the universal SET tag
    return out;
}

std::vector<std::uint8_t> SignerInfoView::signature() const { return octetStringValue(signature_); }

std::vector<std::uint8_t> SignerInfoView::withUnsignedAttributes(const std::vector<Attribute>& attributes) const {
    std::vector<std::vector<std::uint8_t>> encoded;
    for (const auto& a : attributes) encoded.push_back(a.encode());
    // The spans handed over point into encoded, which therefore has to live until rebuilt returns.
    return rebuilt({encoded.begin(), encoded.end()});
}

std::vector<std::uint8_t> SignerInfoView::withAddedUnsignedAttribute(const Attribute& attribute) const {
    std::vector<std::span<const std::uint8_t>> all;
    if (unsignedAttributes_)
        for (const auto& a : unsignedAttributes_->children()) all.push_back(a.raw());
    // Kept in a named local because the list holds spans that do not own their bytes.
    const auto added = attribute.encode();
    all.push_back(added);
    return rebuilt(all);
}

std::vector<std::uint8_t> SignerInfoView::rebuilt(
    const std::vector<std::span<const std::uint8_t>>& unsignedAttributes) const {
    // Everything up to the unsigned attributes as it was; only they change.
    const auto content = element_.content();
    // Both pointers lie in the same buffer, so their difference is the offset of the [1] field.
    // With 200 content bytes and the field starting at 150, keepEnd is 150.
    const std::size_t keepEnd = unsignedAttributes_
                                    ? static_cast<std::size_t>(unsignedAttributes_->raw().data() - content.data())
                                    : content.size();
    std::vector<std::uint8_t> tail;
    // An empty list leaves the tail empty, which drops the field instead of writing an empty SET.
    if (!unsignedAttributes.empty()) tail = der::implicitTag(1, der::setOf(unsignedAttributes));
    // The header states the new length, so the tail has to be built first. Keeping 150 bytes and
    // adding a 40-byte tail gives 190, written as 30 81 BE, for 193 bytes in all.
    const std::size_t length = keepEnd + tail.size();
    std::vector<std::uint8_t> out;
    out.reserve(der::headerSize(der::tag::Sequence, length) + length);
    der::appendHeader(out, der::TagClass::Universal, true, der::tag::Sequence, length);
    out.insert(out.end(), content.begin(), content.begin() + static_cast<std::ptrdiff_t>(keepEnd));
    out.insert(out.end(), tail.begin(), tail.end());
    return out;
}

}  // namespace platform::cms
