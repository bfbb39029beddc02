#pragma once
// CMS attributes (RFC 5652 5.3) as the assembler writes them, and the object
// identifiers the CMS and time-stamp code names.
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/DateText.hpp"
#include "platform/Der.hpp"
#include "platform/Exception.hpp"

namespace platform::cms {

// A package or a piece of one that does not have the structure asked for.
class CmsError : public Exception {
public:
    using Exception::Exception;
};

namespace oid {
inline constexpr std::string_view Data = "1.2.840.113549.1.7.1";
inline constexpr std::string_view SignedData = "1.2.840.113549.1.7.2";
inline constexpr std::string_view TstInfo = "1.2.840.113549.1.9.16.1.4";
inline constexpr std::string_view ContentType = "1.2.840.113549.1.9.3";
inline constexpr std::string_view MessageDigest = "1.2.840.113549.1.9.4";
inline constexpr std::string_view SigningTime = "1.2.840.113549.1.9.5";
inline constexpr std::string_view SigningCertificate = "1.2.840.113549.1.9.16.2.12";
inline constexpr std::string_view SigningCertificateV2 = "1.2.840.113549.1.9.16.2.47";
inline constexpr std::string_view SignatureTimeStampToken = "1.2.840.113549.1.9.16.2.14";
inline constexpr std::string_view RsaEncryption = "1.2.840.113549.1.1.1";
inline constexpr std::string_view TimeStamping = "1.3.6.1.5.5.7.3.8";
}  // namespace oid

// Attribute ::= SEQUENCE { attrType OBJECT IDENTIFIER, attrValues SET OF ANY }.
// Each value is one complete DER element, written as given.
struct Attribute {
    std::string type;  // dotted
    std::vector<std::vector<std::uint8_t>> values;

    // The DER of the attribute, its values sorted as a DER SET OF.
    std::vector<std::uint8_t> encode() const;
    // Reads one Attribute element; throws CmsError or der::DerError.
    static Attribute read(const der::Element& element);
};

// contentType: the OID of the encapsulated content.
Attribute contentTypeAttribute(std::string_view contentTypeOid);
// signingTime: UTCTime for the years 1950 to 2049, GeneralizedTime outside.
Attribute signingTimeAttribute(DateValue when);
// messageDigest: the digest of the content as an OCTET STRING.
Attribute messageDigestAttribute(std::span<const std::uint8_t> digest);

// The attributes as one DER SET OF (tag 0x31, sorted by encoding): the form
// in which signed attributes are signed (RFC 5652 5.4) and the bytes a
// signer made elsewhere must sign.
std::vector<std::uint8_t> encodeAttributes(const std::vector<Attribute>& attributes);

// The first value of the first attribute of that type among the elements
// of an attribute SET (or its [0]/[1] tagged form), as a view into it;
// absent when there is none. Throws der::DerError or CmsError on malformed
// attributes.
std::optional<der::Element> findAttributeValue(const der::Element& attributes, std::string_view type);

// The octets of an OCTET STRING, the segments of a BER constructed one
// joined. Throws CmsError for another element.
std::vector<std::uint8_t> octetStringValue(const der::Element& element);

}  // namespace platform::cms
