/*
 * Takes CMS packages apart into views of their pieces and assembles new ones from copied and
 * freshly signed pieces. Reading walks the nesting element by element and keeps spans into the
 * caller's buffer. Building collects certificates, CRLs and encoded SignerInfos in lists; a new
 * signer's attributes are encoded first, signed as exactly those bytes, then wrapped in a
 * SignerInfo. Content must be set before a signer is added, since its digest goes into those
 * attributes. Final encoding derives the version and digest algorithms from the lists, sums the
 * sizes from the inside out and then writes one buffer.
 */
#include "platform/cms/SignedData.hpp"

#include <algorithm>

#include "platform/DerWriter.hpp"

namespace platform::cms {

namespace {

using Bytes = std::vector<std::uint8_t>;

// Equality is byte for byte, so one value in two different encodings is kept twice. The first copy
// stays in its place, which preserves the order of adding.
void addOnce(std::vector<Bytes>& list, std::span<const std::uint8_t> item) {
    for (const auto& existing : list)
        if (std::ranges::equal(existing, item)) return;
    list.emplace_back(item.begin(), item.end());
}

bool hasType(const std::vector<Attribute>& attributes, std::string_view type) {
    return std::ranges::any_of(attributes, [&](const Attribute& a) { return a.type == type; });
}

std::size_t total(const std::vector<Bytes>& parts) {
    std::size_t n = 0;
    for (const auto& p : parts) n += p.size();
    return n;
}

}  // namespace

SignedDataView SignedDataView::read(std::span<const std::uint8_t> contentInfo) {
    // BER rules are used because packages made elsewhere may carry indefinite lengths or a
    // segmented content.
    const der::Element ci = der::readSingle(contentInfo, der::Rules::Ber);
    if (!ci.isSequence()) throw CmsError("a ContentInfo is not a SEQUENCE");
    auto r = ci.reader();
    const der::Element type = r.next();
    if (type.oid() != oid::SignedData) throw CmsError("the ContentInfo does not hold a SignedData");
    const der::Element wrapped = r.next();
    if (!wrapped.isContext(0) || !r.atEnd()) throw CmsError("the ContentInfo has no [0] content");
    const der::Element sd = wrapped.inner();
    if (!sd.isSequence()) throw CmsError("a SignedData is not a SEQUENCE");

    SignedDataView v;
    v.contentInfoType_ = type.raw();
    auto s = sd.reader();
    const der::Element version = s.next();
    // Exactly one content byte is required, which is what makes reading content()[0] below valid.
    if (!version.isUniversal(der::tag::Integer) || version.content().size() != 1)
        throw CmsError("SignedData version is not a small INTEGER");
    v.version_ = version.content()[0];
    const der::Element algorithms = s.next();
    if (!algorithms.isSet()) throw CmsError("SignedData digestAlgorithms is not a SET");
    v.digestAlgorithms_ = algorithms.elements();

    const der::Element encap = s.next();
    if (!encap.isSequence()) throw CmsError("SignedData encapContentInfo is not a SEQUENCE");
    auto e = encap.reader();
    const der::Element contentType = e.next();
    v.contentType_ = contentType.oid();
    // The order matters: withoutContent() replaces index 2, the eContentType, by a rebuilt
    // encapContentInfo. The optional sets and the signerInfos are appended after it in encoding
    // order.
    v.parts_ = {version.raw(), algorithms.raw(), contentType.raw()};
    // With no second element, both content_ and gathered_ stay empty, and content() then reports a
    // detached package.
    if (!e.atEnd()) {
        const der::Element explicitContent = e.next();
        if (!explicitContent.isContext(0) || !e.atEnd()) throw CmsError("encapContentInfo has no [0] eContent");
        const der::Element octets = explicitContent.inner();
        if (!octets.isUniversal(der::tag::OctetString)) throw CmsError("not an OCTET STRING");
        // The segments of a constructed string have headers between them, so no single span can
        // cover the octets and they are joined into an owned buffer. A primitive string is viewed
        // in place.
        if (octets.constructed()) v.gathered_ = octetStringValue(octets);
        else v.content_ = octets.content();
    }

    // Both tagged sets are optional but their order is fixed. If [1] comes before [0], the first
    // test is skipped, [1] is taken, and [0] then fails the final SET check.
    der::Element next = s.next();
    if (next.isContext(0)) {
        if (!next.constructed()) throw CmsError("SignedData certificates is not constructed");
        v.certificates_ = next.elements();
        v.parts_.push_back(next.raw());
        next = s.next();
    }
    if (next.isContext(1)) {
        if (!next.constructed()) throw CmsError("SignedData crls is not constructed");
        v.crls_ = next.elements();
        v.parts_.push_back(next.raw());
        next = s.next();
    }
    if (!next.isSet() || !s.atEnd()) throw CmsError("SignedData signerInfos is not a final SET");
    v.signerInfos_ = next.elements();
    v.parts_.push_back(next.raw());
    // The result is dropped; the call is there for its exceptions, so a malformed SignerInfo fails
    // the whole read instead of a later signerInfo(index).
    for (const auto& si : v.signerInfos_) SignerInfoView::read(si);
    return v;
}

// Sizes are summed from the inside out because each header, written first, states the length of
// what follows. For a body of 200 bytes the SEQUENCE header takes 3 (30 81 C8), so sd is 203; the
// [0] header takes 3 more, so wrapped is 206; with the 11-byte signedData OID ciBody is 217.
std::vector<std::uint8_t> SignedDataView::withoutContent() const {
    std::vector<std::span<const std::uint8_t>> parts = parts_;
    // Holds only the type: the 11 bytes of the id-data OID become a 13-byte SEQUENCE. The local
    // must live until the copy loop ends, since parts[2] views it. On a view not filled by read(),
    // at(2) throws std::out_of_range.
    const Bytes encap = der::sequence({parts_.at(2)});
    parts[2] = encap;
    std::size_t body = 0;
    for (const auto& part : parts) body += part.size();
    const std::size_t sd = der::headerSize(der::tag::Sequence, body) + body;
    const std::size_t wrapped = der::headerSize(0, sd) + sd;
    const std::size_t ciBody = contentInfoType_.size() + wrapped;
    Bytes out;
    out.reserve(der::headerSize(der::tag::Sequence, ciBody) + ciBody);
    der::appendHeader(out, der::TagClass::Universal, true, der::tag::Sequence, ciBody);
    out.insert(out.end(), contentInfoType_.begin(), contentInfoType_.end());
    der::appendHeader(out, der::TagClass::Context, true, 0, sd);
    der::appendHeader(out, der::TagClass::Universal, true, der::tag::Sequence, body);
    for (const auto& part : parts) out.insert(out.end(), part.begin(), part.end());
    return out;
}

// Each of the three standard attributes is made only when the caller gave none of that type, so no
// type is doubled by the assembler. With a messageDigest supplied, the content is not hashed at
// all. The order of pushing has no effect, because encodeAttributes sorts.
std::vector<std::uint8_t> signedAttributesFor(const SignerSetup& setup, std::string_view contentType,
                                              std::span<const std::uint8_t> content) {
    std::vector<Attribute> all;
    if (!hasType(setup.signedAttributes, oid::ContentType)) all.push_back(contentTypeAttribute(contentType));
    if (setup.signingTime && !hasType(setup.signedAttributes, oid::SigningTime))
        all.push_back(signingTimeAttribute(*setup.signingTime));
    if (!hasType(setup.signedAttributes, oid::MessageDigest))
        all.push_back(messageDigestAttribute(digest(setup.digest, content)));
    all.insert(all.end(), setup.signedAttributes.begin(), setup.signedAttributes.end());
    return encodeAttributes(all);
}

std::vector<std::uint8_t> signerInfoFor(const SignerSetup& setup, std::span<const std::uint8_t> signedAttributes,
                                        std::span<const std::uint8_t> signatureAlgorithm,
                                        std::span<const std::uint8_t> signature) {
    if (!setup.certificate) throw CmsError("a signer needs its certificate");
    SignerInfoFields f;
    f.sid = issuerAndSerialNumber(*setup.certificate);
    f.digestAlgorithm = digestAlgorithmIdentifier(setup.digest);
    // Copied unchanged, not encoded again: the signature covers these exact bytes.
    f.signedAttributes.emplace(signedAttributes.begin(), signedAttributes.end());
    f.signatureAlgorithm.assign(signatureAlgorithm.begin(), signatureAlgorithm.end());
    f.signature.assign(signature.begin(), signature.end());
    // An empty list leaves the field unset rather than encoding an empty SET.
    if (!setup.unsignedAttributes.empty()) f.unsignedAttributes = encodeAttributes(setup.unsignedAttributes);
    return encodeSignerInfo(f);
}

// Pairs without a return fall through to the throw at the end: MD5 is accepted for RSA only, and
// DSA only with SHA-1. Key names are compared exactly, so "rsa" is refused.
SignatureScheme schemeFor(std::string_view keyAlgorithm, DigestAlgorithm digest) {
    using S = SignatureScheme;
    using D = DigestAlgorithm;
    if (keyAlgorithm == "RSA") {
        switch (digest) {
            case D::MD5: return S::MD5_RSA;
            case D::SHA1: return S::SHA1_RSA;
            case D::SHA256: return S::SHA256_RSA;
            case D::SHA512: return S::SHA512_RSA;
        }
    }
    if (keyAlgorithm == "EC") {
        switch (digest) {
            case D::SHA1: return S::SHA1_ECDSA;
            case D::SHA256: return S::SHA256_ECDSA;
            case D::SHA512: return S::SHA512_ECDSA;
            default: break;
        }
    }
    if (keyAlgorithm == "DSA" && digest == D::SHA1) return S::SHA1_DSA;
    throw CmsError("no signature scheme for a " + std::string(keyAlgorithm) + " key with " +
                   std::string(algorithmName(digest)));
}

SignedDataBuilder::SignedDataBuilder(std::string contentType) : contentType_(std::move(contentType)) {
    der::oid(contentType_);  // refuses a malformed identifier now, not at encode()
}

SignedDataBuilder& SignedDataBuilder::setContent(std::span<const std::uint8_t> content) {
    viewed_ = content;
    // content() prefers owned_, so an earlier owned buffer must be dropped or it would hide the
    // new view.
    owned_.reset();
    attached_ = true;
    return *this;
}

SignedDataBuilder& SignedDataBuilder::setContent(std::vector<std::uint8_t>&& content) {
    owned_ = std::move(content);
    viewed_.reset();
    attached_ = true;
    return *this;
}

SignedDataBuilder& SignedDataBuilder::setDetachedContent(std::span<const std::uint8_t> content) {
    setContent(content);
    // Must follow setContent, which sets attached_ to true.
    attached_ = false;
    return *this;
}

SignedDataBuilder& SignedDataBuilder::setDetachedContent(std::vector<std::uint8_t>&& content) {
    // Without std::move the named parameter would select the span overload, and the builder would
    // only view a buffer the caller may be about to destroy.
    setContent(std::move(content));
    attached_ = false;
    return *this;
}

SignedDataBuilder& SignedDataBuilder::addCertificate(std::span<const std::uint8_t> certificateChoice) {
    // Checks that the bytes are one complete element before anything is stored. encode() relies on
    // this when it reads the first byte as the tag.
    der::readSingle(certificateChoice, der::Rules::Ber);
    addOnce(certificates_, certificateChoice);
    return *this;
}

SignedDataBuilder& SignedDataBuilder::addCertificate(const X509Certificate& certificate) {
    addOnce(certificates_, certificate.der());
    return *this;
}

SignedDataBuilder& SignedDataBuilder::addCrl(std::span<const std::uint8_t> revocationInfoChoice) {
    der::readSingle(revocationInfoChoice, der::Rules::Ber);
    addOnce(crls_, revocationInfoChoice);
    return *this;
}

// Unlike certificates, SignerInfos are not compared with those present: adding one twice stores it
// twice. Reading comes first, so a malformed one leaves the list unchanged.
SignedDataBuilder& SignedDataBuilder::addSignerInfo(std::span<const std::uint8_t> signerInfo) {
    SignerInfoView::read(signerInfo);
    signerInfos_.emplace_back(signerInfo.begin(), signerInfo.end());
    return *this;
}

// The package's content and content type are not taken over. Its signers go after those already
// present, whose indexes stay valid, and the bytes are copied, so the package need not outlive
// this call.
SignedDataBuilder& SignedDataBuilder::addAllFrom(const SignedDataView& package) {
    for (const auto& si : package.signerInfos()) signerInfos_.emplace_back(si.raw().begin(), si.raw().end());
    for (const auto& c : package.certificates()) addOnce(certificates_, c.raw());
    for (const auto& c : package.crls()) addOnce(crls_, c.raw());
    return *this;
}

// The index counts the builder's list, not the encoded package, where signers are sorted. An index
// past the end throws std::out_of_range.
SignedDataBuilder& SignedDataBuilder::replaceSignerInfo(std::size_t index, std::span<const std::uint8_t> signerInfo) {
    SignerInfoView::read(signerInfo);
    signerInfos_.at(index).assign(signerInfo.begin(), signerInfo.end());
    return *this;
}

// The signer is stored last, so a failure in any step, including the key's, leaves the builder
// unchanged. The digest is taken from the content set at this moment; a later setContent does not
// alter signers already added.
std::vector<std::uint8_t> SignedDataBuilder::addSigner(const SignerSetup& setup, const PrivateKey& key) {
    const auto content = this->content();
    if (!content) throw CmsError("a new signer needs the content it signs");
    if (!setup.certificate) throw CmsError("a signer needs its certificate");
    const std::string keyAlgorithm = key.algorithm();
    const auto algorithm = signatureAlgorithmIdentifier(keyAlgorithm, setup.digest);
    const auto attributes = signedAttributesFor(setup, contentType_, *content);
    const auto signature = key.sign(schemeFor(keyAlgorithm, setup.digest), attributes);
    auto signerInfo = signerInfoFor(setup, attributes, algorithm, signature);
    signerInfos_.push_back(signerInfo);
    return signerInfo;
}

std::vector<std::uint8_t> SignedDataBuilder::encode() const {
    // The version (RFC 5652 5.1) from the choices present.
    int version = 1;
    // Byte 0 is the element's tag. 0xA3 is context class (0x80), constructed (0x20), number 3: a
    // certificate in another format. 0xA2 and 0xA1 mark version 2 and version 1 attribute
    // certificates; among the CRLs 0xA1 marks another revocation format.
    bool other = false, v2Attr = false, v1Attr = false, v3Signer = false;
    for (const auto& c : certificates_) {
        other = other || c[0] == 0xA3;
        v2Attr = v2Attr || c[0] == 0xA2;
        v1Attr = v1Attr || c[0] == 0xA1;
    }
    for (const auto& c : crls_) other = other || c[0] == 0xA1;
    std::vector<Bytes> algorithms;
    for (const auto& si : signerInfos_) {
        const auto view = SignerInfoView::read(si);
        v3Signer = v3Signer || view.version() == 3;
        // Compared as encoded, so one algorithm written with NULL parameters and again without
        // them gives two entries.
        addOnce(algorithms, view.digestAlgorithm().raw());
    }
    // The first match wins, from the highest version down. Plain id-data with version 1 signers
    // and ordinary certificates stays at 1; a TSTInfo content type alone raises it to 3; a 0xA2
    // certificate beside a 0xA1 CRL gives 5.
    if (other) version = 5;
    else if (v2Attr) version = 4;
    else if (v1Attr || v3Signer || contentType_ != oid::Data) version = 3;

    const Bytes versionDer = der::integer(version);
    const Bytes algorithmSet = der::setOf(algorithms);
    const Bytes typeDer = der::oid(contentType_);
    const auto content = this->content();
    // The setters raise attached_ only together with a content, so the dereference has a value.
    // Empty attached content still differs from detached: octetString is 2 (04 00) and
    // explicitContent 4 (A0 02 04 00), against 0 and 0.
    const std::size_t octets = attached_ ? content->size() : 0;
    const std::size_t octetString = attached_ ? der::headerSize(der::tag::OctetString, octets) + octets : 0;
    const std::size_t explicitContent = attached_ ? der::headerSize(0, octetString) + octetString : 0;
    const std::size_t encapBody = typeDer.size() + explicitContent;
    const std::size_t encap = der::headerSize(der::tag::Sequence, encapBody) + encapBody;
    const std::size_t certBody = total(certificates_);
    // An empty list adds no bytes, not even a header, matching the tests that guard the writing
    // below.
    const std::size_t certs = certificates_.empty() ? 0 : der::headerSize(0, certBody) + certBody;
    const std::size_t crlBody = total(crls_);
    const std::size_t crls = crls_.empty() ? 0 : der::headerSize(1, crlBody) + crlBody;
    std::vector<std::span<const std::uint8_t>> signerViews(signerInfos_.begin(), signerInfos_.end());
    const Bytes signers = der::setOf(signerViews);
    const std::size_t sdBody = versionDer.size() + algorithmSet.size() + encap + certs + crls + signers.size();
    const std::size_t sd = der::headerSize(der::tag::Sequence, sdBody) + sdBody;
    const Bytes ciType = der::oid(oid::SignedData);
    const std::size_t wrapped = der::headerSize(0, sd) + sd;
    const std::size_t ciBody = ciType.size() + wrapped;

    // One buffer: a large content is copied once.
    Bytes out;
    out.reserve(der::headerSize(der::tag::Sequence, ciBody) + ciBody);
    auto append = [&out](const auto& bytes) { out.insert(out.end(), bytes.begin(), bytes.end()); };
    // From here the writes must mirror the sums above, field for field. A field added in one place
    // only would make the enclosing lengths wrong.
    der::appendHeader(out, der::TagClass::Universal, true, der::tag::Sequence, ciBody);
    append(ciType);
    der::appendHeader(out, der::TagClass::Context, true, 0, sd);
    der::appendHeader(out, der::TagClass::Universal, true, der::tag::Sequence, sdBody);
    append(versionDer);
    append(algorithmSet);
    der::appendHeader(out, der::TagClass::Universal, true, der::tag::Sequence, encapBody);
    append(typeDer);
    if (attached_) {
        der::appendHeader(out, der::TagClass::Context, true, 0, octetString);
        // Written as a primitive string in one piece, whatever segments the content had in a
        // package it came from.
        der::appendHeader(out, der::TagClass::Universal, false, der::tag::OctetString, octets);
        append(*content);
    }
    if (!certificates_.empty()) {
        der::appendHeader(out, der::TagClass::Context, true, 0, certBody);
        for (const auto& c : certificates_) append(c);
    }
    if (!crls_.empty()) {
        der::appendHeader(out, der::TagClass::Context, true, 1, crlBody);
        for (const auto& c : crls_) append(c);
    }
    append(signers);
    return out;
}

}  // namespace platform::cms
