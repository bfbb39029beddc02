/*
 * Prepares the attributes that an outside key signs and later joins them with the finished
 * signature in a SignerInfo. The order of calls is setCertificate, getBytesToSign, setSignedBytes,
 * generate. The encoded attribute sets are kept between the steps, so generate writes the bytes
 * that were handed out for signing instead of building them again. The certificate must stay the
 * same throughout, because it is hashed into the signed attributes and also names the signer.
 */
#include "digitalsignatures/sign/ExternalSignatureSignerInfoGenerator.hpp"

#include <array>
#include <chrono>

#include <openssl/evp.h>
#include <openssl/objects.h>

#include "digitalsignatures/sign/SignerException.hpp"
#include "platform/DerWriter.hpp"
#include "platform/OpenSsl.hpp"
#include "platform/cms/SignerInfo.hpp"

namespace digitalsignatures::sign {

namespace {

namespace cms = platform::cms;
namespace der = platform::der;
using Bytes = std::vector<std::uint8_t>;

constexpr std::string_view kDsaWithSha1 = "1.2.840.10040.4.3";

struct Name {
    std::string_view oid;
    std::string_view name;
};
constexpr std::array<Name, 5> kDigestNames{{{"2.16.840.1.101.3.4.2.3", "SHA512"},
                                            {"2.16.840.1.101.3.4.2.1", "SHA256"},
                                            {"2.16.840.1.101.3.4.2.4", "SHA224"},
                                            {"1.3.14.3.2.26", "SHA1"},
                                            {"1.2.840.113549.2.5", "MD5"}}};

bool isOneOf(const std::string& type, std::initializer_list<std::string_view> types) {
    for (const auto t : types)
        if (type == t) return true;
    return false;
}

// Gives the first match, or null when the table is absent or has no such type. The pointer refers
// into the table, so it is valid only while the table is unchanged.
const cms::Attribute* findIn(const std::optional<std::vector<cms::Attribute>>& table, std::string_view type) {
    if (!table) return nullptr;
    for (const auto& attribute : *table)
        if (attribute.type == type) return &attribute;
    return nullptr;
}

// UTCTime covers 1950-01-01T00:00:00Z up to the end of 2049.
void requireUtcTimeRange(platform::DateValue date) {
    using namespace std::chrono;
    // Rounding down matters for times before 1970, which are negative counts. One millisecond
    // before 1950 becomes 1949-12-31 and is refused, while rounding towards zero would give
    // 1950-01-01 and let it pass.
    const auto day = floor<days>(date);
    const int year = static_cast<int>(year_month_day(day).year());
    if (year < 1950 || year > 2049)
        throw SignerException("the signing date must lie in the years 1950 to 2049 (UTCTime)");
}

}  // namespace

ExternalSignatureSignerInfoGenerator::ExternalSignatureSignerInfoGenerator(std::string digestOID, std::string encOID)
    : digestOID_(std::move(digestOID)), encOID_(std::move(encOID)) {}

std::string ExternalSignatureSignerInfoGenerator::getDigestAlgName() const {
    for (const auto& n : kDigestNames)
        if (n.oid == digestOID_) return std::string(n.name);
    return digestOID_;
}

std::string ExternalSignatureSignerInfoGenerator::getEncryptionAlgName() const {
    if (encOID_ == cms::oid::RsaEncryption) return "RSA";
    if (encOID_ == kDsaWithSha1) return "DSA";
    return encOID_;
}

Bytes ExternalSignatureSignerInfoGenerator::doDigest(std::span<const std::uint8_t> data) const {
    // The 1 accepts dotted numbers only, not algorithm names. Text that does not parse gives a
    // null object and ends in the same exception as an unknown digest.
    const platform::ossl::Asn1ObjectPtr object(OBJ_txt2obj(digestOID_.c_str(), 1));
    const EVP_MD* md = object ? EVP_get_digestbyobj(object.get()) : nullptr;
    if (md == nullptr) throw SignerException("no digest for the algorithm " + digestOID_);
    Bytes out(static_cast<std::size_t>(EVP_MD_get_size(md)));
    unsigned int length = 0;
    platform::ossl::check(EVP_Digest(data.data(), data.size(), out.data(), &length, md, nullptr), "EVP_Digest");
    // Trims the buffer to the length the digest reported.
    out.resize(length);
    return out;
}

cms::Attribute ExternalSignatureSignerInfoGenerator::buildSigningCertificateV2Attribute() const {
    // The hash covers the whole encoded certificate and uses the digest that hashAlgorithm names
    // below.
    const Bytes certHash = doDigest(cert_->getEncoded());
    // The issuer Name as the certificate encodes it, as a directoryName [4].
    const Bytes issuerAndSerial = cms::issuerAndSerialNumber(*cert_);
    // Element 0 is the issuer Name and element 1 the serial number; both are copied as raw bytes,
    // so neither is encoded anew.
    const auto parts = der::readSingle(issuerAndSerial).elements();
    // The tag is explicit because a Name is a CHOICE, which cannot be tagged implicitly.
    const Bytes directoryName = der::explicitTag(4, parts.at(0).raw());
    // The inner SEQUENCE is the list of general names, here with one entry.
    const Bytes issuerSerial = der::sequence({der::sequence({directoryName}), parts.at(1).raw()});
    const Bytes hashAlgorithm = der::sequence({der::oid(digestOID_)});
    const Bytes essCertIdV2 = der::sequence({hashAlgorithm, der::octetString(certHash), issuerSerial});
    // The two outer SEQUENCEs are the attribute value and its list of certificates, which holds
    // just this one.
    return {std::string(cms::oid::SigningCertificateV2), {der::sequence({der::sequence({essCertIdV2})})}};
}

Bytes ExternalSignatureSignerInfoGenerator::getBytesToSign(std::string_view contentType,
                                                           std::span<const std::uint8_t> digest,
                                                           std::optional<platform::DateValue> date) {
    // Checked first because the certificate attribute below dereferences cert_.
    if (!cert_) throw SignerException("no certificate for the signer");
    const platform::DateValue when =
        date.value_or(std::chrono::time_point_cast<std::chrono::milliseconds>(std::chrono::system_clock::now()));
    std::vector<cms::Attribute> attributes;
    if (const auto* given = findIn(sAttr_, cms::oid::ContentType)) attributes.push_back(*given);
    else attributes.push_back(cms::contentTypeAttribute(contentType));
    // A signing time in the caller's table wins over the date argument and is not range-checked
    // here.
    if (const auto* given = findIn(sAttr_, cms::oid::SigningTime)) {
        attributes.push_back(*given);
    } else {
        requireUtcTimeRange(when);
        attributes.push_back(cms::signingTimeAttribute(when));
    }
    attributes.push_back(cms::messageDigestAttribute(digest));
    attributes.push_back(buildSigningCertificateV2Attribute());
    // The four types handled above are skipped so that none appears twice. A table with a
    // signingTime, a messageDigest and one other attribute gives five in all: a new contentType,
    // the caller's signingTime, a new messageDigest, a new certificate attribute and the other
    // one.
    if (sAttr_)
        for (const auto& attribute : *sAttr_)
            if (!isOneOf(attribute.type, {cms::oid::ContentType, cms::oid::SigningTime, cms::oid::MessageDigest,
                                          cms::oid::SigningCertificateV2}))
                attributes.push_back(attribute);
    // Another call replaces this set, and a signature made over the earlier bytes no longer fits,
    // for instance because the current time has moved on.
    signedAttr_ = cms::encodeAttributes(attributes);
    // Unsigned attributes are encoded here but are not part of the returned bytes. A table set
    // after this call reaches generate only once getBytesToSign runs again.
    if (unsAttr_) unsignedAttr_ = cms::encodeAttributes(*unsAttr_);
    return *signedAttr_;
}

Bytes ExternalSignatureSignerInfoGenerator::getBytesToSignOfContent(std::string_view contentType,
                                                                    std::span<const std::uint8_t> content,
                                                                    std::optional<platform::DateValue> date) {
    return getBytesToSign(contentType, doDigest(content), date);
}

Bytes ExternalSignatureSignerInfoGenerator::generate() const {
    if (!cert_) throw SignerException("no certificate for the signer");
    cms::SignerInfoFields fields;
    fields.sid = cms::issuerAndSerialNumber(*cert_);
    fields.digestAlgorithm = cms::algorithmIdentifier(digestOID_, true);
    fields.signedAttributes = signedAttr_;
    // The flag is false for DSA with SHA-1, whose algorithm identifier carries no parameters.
    fields.signatureAlgorithm = cms::algorithmIdentifier(encOID_, encOID_ != kDsaWithSha1);
    fields.signature = signedBytes_;
    fields.unsignedAttributes = unsignedAttr_;
    return cms::encodeSignerInfo(fields);
}

}  // namespace digitalsignatures::sign
