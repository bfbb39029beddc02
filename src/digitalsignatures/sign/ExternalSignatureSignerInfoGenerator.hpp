#pragma once
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/DateText.hpp"
#include "platform/X509Certificate.hpp"
#include "platform/cms/Attribute.hpp"

namespace digitalsignatures::sign {

// One SignerInfo whose signature is made outside the library: the signed
// attributes are built first (getBytesToSign), the signature over exactly
// those bytes is set afterwards, and generate() writes the SignerInfo.
class ExternalSignatureSignerInfoGenerator {
public:
    using Bytes = std::vector<std::uint8_t>;
    using Attributes = std::vector<platform::cms::Attribute>;

    ExternalSignatureSignerInfoGenerator(std::string digestOID, std::string encOID);

    const platform::X509CertificatePtr& getCertificate() const { return cert_; }
    void setCertificate(platform::X509CertificatePtr v) { cert_ = std::move(v); }
    void setSignedBytes(Bytes v) { signedBytes_ = std::move(v); }
    const std::optional<Attributes>& getsAttr() const { return sAttr_; }
    void setsAttr(std::optional<Attributes> v) { sAttr_ = std::move(v); }
    const std::optional<Attributes>& getUnsAttr() const { return unsAttr_; }
    void setUnsAttr(std::optional<Attributes> v) { unsAttr_ = std::move(v); }
    // The caller's tables, not the final SETs.
    const std::optional<Attributes>& getSignedAttributes() const { return sAttr_; }
    const std::optional<Attributes>& getUnsignedAttributes() const { return unsAttr_; }

    const std::string& getDigestAlgOID() const { return digestOID_; }
    const std::string& getEncryptionAlgOID() const { return encOID_; }
    // "SHA512", "SHA256", "SHA224", "SHA1", "MD5", else the OID.
    std::string getDigestAlgName() const;
    // "RSA", "DSA", else the OID.
    std::string getEncryptionAlgName() const;
    std::optional<Bytes> getDigestAlgParams() const { return std::nullopt; }

    // Builds the signed attributes over a content digest (contentType and
    // signingTime from sAttr when it has them, else new; messageDigest and
    // SigningCertificateV2 always new; then the rest of sAttr) and returns
    // the DER SET the external key must sign. An absent date is now. A date
    // outside 1950-2049, which a UTCTime cannot hold, is a SignerException.
    Bytes getBytesToSign(std::string_view contentType, std::span<const std::uint8_t> digest,
                         std::optional<platform::DateValue> date);
    // The same over the content itself, hashed with the digest algorithm.
    Bytes getBytesToSignOfContent(std::string_view contentType, std::span<const std::uint8_t> content,
                                  std::optional<platform::DateValue> date);

    // The SignerInfo DER: sid IssuerAndSerialNumber of the certificate, the
    // attributes of getBytesToSign and the signature set from outside.
    // Throws SignerException before getBytesToSign or without a certificate.
    Bytes generate() const;

private:
    // SigningCertificateV2 { ESSCertIDv2 { hashAlgorithm, certHash, issuerSerial } }
    // under the generator's digest.
    platform::cms::Attribute buildSigningCertificateV2Attribute() const;
    Bytes doDigest(std::span<const std::uint8_t> data) const;

    platform::X509CertificatePtr cert_;
    Bytes signedBytes_;
    std::string digestOID_;
    std::string encOID_;
    std::optional<Attributes> sAttr_;
    std::optional<Attributes> unsAttr_;
    std::optional<Bytes> signedAttr_;
    std::optional<Bytes> unsignedAttr_;
};

}  // namespace digitalsignatures::sign
