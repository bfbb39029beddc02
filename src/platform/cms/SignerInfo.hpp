#pragma once
// One CMS SignerInfo (RFC 5652 5.3): written from its parts, or read as a
// view over existing bytes so that it can travel into a new SignedData byte
// for byte, or with other unsigned attributes and everything else verbatim.
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "platform/BigInteger.hpp"
#include "platform/DigestAlgorithm.hpp"
#include "platform/X509Certificate.hpp"
#include "platform/cms/Attribute.hpp"

namespace platform::cms {

// AlgorithmIdentifier { algorithm, parameters NULL or absent }.
std::vector<std::uint8_t> algorithmIdentifier(std::string_view algorithmOid, bool nullParameters);
// The digest's identifier with NULL parameters.
std::vector<std::uint8_t> digestAlgorithmIdentifier(DigestAlgorithm digest);
// The SignerInfo signatureAlgorithm for a key algorithm ("RSA", "EC", "DSA"):
// rsaEncryption with NULL parameters, ecdsa-with-<digest> or dsa-with-sha1
// (SHA-1 only) without parameters. Throws CmsError for other pairs.
std::vector<std::uint8_t> signatureAlgorithmIdentifier(std::string_view keyAlgorithm, DigestAlgorithm digest);
// IssuerAndSerialNumber of the certificate, the issuer Name as the
// certificate encodes it.
std::vector<std::uint8_t> issuerAndSerialNumber(const X509Certificate& certificate);

// The parts of a new SignerInfo, each a complete DER element.
struct SignerInfoFields {
    // IssuerAndSerialNumber (version 1) or [0] SubjectKeyIdentifier (version 3).
    std::vector<std::uint8_t> sid;
    std::vector<std::uint8_t> digestAlgorithm;
    // The signed attributes as signed: the DER SET (tag 0x31) of
    // encodeAttributes(); written with the [0] tag. Absent: none.
    std::optional<std::vector<std::uint8_t>> signedAttributes;
    std::vector<std::uint8_t> signatureAlgorithm;
    // The signature value (the OCTET STRING's content).
    std::vector<std::uint8_t> signature;
    // A DER SET of attributes, written with the [1] tag. Absent or empty: none.
    std::optional<std::vector<std::uint8_t>> unsignedAttributes;
};

// The DER of the SignerInfo; its version follows the sid (1 or 3).
std::vector<std::uint8_t> encodeSignerInfo(const SignerInfoFields& fields);

// A SignerInfo read from bytes (BER accepted, as packages written in
// streaming mode carry it). A view: the bytes must outlive it.
class SignerInfoView {
public:
    // Throws CmsError or der::DerError when the bytes are not one SignerInfo.
    static SignerInfoView read(std::span<const std::uint8_t> encoded);
    static SignerInfoView read(const der::Element& element);

    // The whole SignerInfo as it was encoded.
    std::span<const std::uint8_t> raw() const { return element_.raw(); }
    int version() const { return version_; }
    const der::Element& sid() const { return sid_; }
    bool sidIsIssuerAndSerialNumber() const { return sid_.isSequence(); }
    // The serial number of an IssuerAndSerialNumber sid; absent for a key identifier.
    std::optional<BigInteger> sidSerialNumber() const;
    // The issuer Name's DER of an IssuerAndSerialNumber sid, as encoded.
    std::optional<std::span<const std::uint8_t>> sidIssuer() const;
    // True when the sid names the certificate (issuer and serial, or its
    // subject key identifier).
    bool sidMatches(const X509Certificate& certificate) const;
    const der::Element& digestAlgorithm() const { return digestAlgorithm_; }
    // The dotted OID of digestAlgorithm.
    std::string digestAlgorithmOid() const;
    // The [0] signed attributes as encoded (tag 0xA0); absent when none.
    const std::optional<der::Element>& signedAttributes() const { return signedAttributes_; }
    // The bytes the signature covers: the signed attributes with the SET tag
    // in place of [0], the rest as encoded.
    std::optional<std::vector<std::uint8_t>> signedAttributesAsSigned() const;
    const der::Element& signatureAlgorithm() const { return signatureAlgorithm_; }
    // The signature value (the OCTET STRING's content).
    std::vector<std::uint8_t> signature() const;
    // The [1] unsigned attributes as encoded; absent when none.
    const std::optional<der::Element>& unsignedAttributes() const { return unsignedAttributes_; }

    // The same SignerInfo with these unsigned attributes in place of its own
    // (none when empty); every other part stays byte for byte.
    std::vector<std::uint8_t> withUnsignedAttributes(const std::vector<Attribute>& attributes) const;
    // The same SignerInfo with one more unsigned attribute; the attributes it
    // had are kept as they were encoded.
    std::vector<std::uint8_t> withAddedUnsignedAttribute(const Attribute& attribute) const;

private:
    std::vector<std::uint8_t> rebuilt(const std::vector<std::span<const std::uint8_t>>& unsignedAttributes) const;

    der::Element element_;
    int version_ = 0;
    der::Element sid_;
    der::Element digestAlgorithm_;
    std::optional<der::Element> signedAttributes_;
    der::Element signatureAlgorithm_;
    der::Element signature_;
    std::optional<der::Element> unsignedAttributes_;
};

}  // namespace platform::cms
