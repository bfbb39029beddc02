#pragma once
// The CMS SignedData assembler (RFC 5652 5), for what OpenSSL's CMS API
// cannot do: sign with a key that never leaves its store (NSS, a token) by
// handing it the DER of the signed attributes; carry SignerInfos,
// certificates and CRLs of existing packages into a new one byte for byte;
// give one SignerInfo other unsigned attributes (a time-stamp token); wrap
// a signature made elsewhere around prepared signed attributes. Reading and
// verifying packages stay on OpenSSL's CMS API; SignedDataView only finds
// the pieces to copy.
//
// Typical uses:
//   sign here       SignedDataBuilder b; b.setContent(data);
//                   b.addSigner(setup, key); b.addCertificate(cert); b.encode();
//   co-sign         auto old = SignedDataView::read(package);
//                   b.setContent(data); b.addSigner(setup, key); b.addAllFrom(old);
//   two steps       auto toSign = signedAttributesFor(setup, oid::Data, data);
//                   ... signature made elsewhere over toSign ...
//                   b.addSignerInfo(signerInfoFor(setup, toSign, algorithm, signature));
//   stamp a signer  rebuild with SignerInfoView::withAddedUnsignedAttribute
//                   in place of that signer's raw() (replaceSignerInfo).
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "platform/DateText.hpp"
#include "platform/DigestAlgorithm.hpp"
#include "platform/X509Certificate.hpp"
#include "platform/cms/Attribute.hpp"
#include "platform/cms/SignerInfo.hpp"
#include "platform/keystore/PrivateKey.hpp"

namespace platform::cms {

// The pieces of an existing package (a ContentInfo holding a SignedData,
// BER or DER), each a view into the caller's bytes, which must outlive it.
class SignedDataView {
public:
    // Throws CmsError or der::DerError when the bytes are not a ContentInfo
    // of type signedData with a well-formed SignedData.
    static SignedDataView read(std::span<const std::uint8_t> contentInfo);
    template <class A>
    static SignedDataView read(const std::vector<std::uint8_t, A>&&) = delete;

    int version() const { return version_; }
    const std::vector<der::Element>& digestAlgorithms() const { return digestAlgorithms_; }
    const std::string& contentType() const { return contentType_; }
    // The encapsulated content, absent for a detached package: a view into
    // the caller's bytes for a primitive OCTET STRING; the segments of a
    // constructed one, gathered once into a buffer the view holds (valid
    // while this view lives).
    std::optional<std::span<const std::uint8_t>> content() const {
        if (gathered_) return std::span<const std::uint8_t>(*gathered_);
        return content_;
    }
    // CertificateChoices and RevocationInfoChoices elements as encoded.
    const std::vector<der::Element>& certificates() const { return certificates_; }
    const std::vector<der::Element>& crls() const { return crls_; }
    const std::vector<der::Element>& signerInfos() const { return signerInfos_; }
    SignerInfoView signerInfo(std::size_t index) const { return SignerInfoView::read(signerInfos_.at(index)); }
    // The ContentInfo without its eContent, every other part as encoded
    // (definite lengths around them): what a checker that reads the content
    // apart decodes, so that the content is not copied.
    std::vector<std::uint8_t> withoutContent() const;

private:
    int version_ = 0;
    std::vector<der::Element> digestAlgorithms_;
    std::string contentType_;
    std::optional<std::span<const std::uint8_t>> content_;
    std::optional<std::vector<std::uint8_t>> gathered_;
    std::vector<der::Element> certificates_;
    std::vector<der::Element> crls_;
    std::vector<der::Element> signerInfos_;
    // The SignedData's elements as encoded, the eContentType in place of
    // encapContentInfo; and the ContentInfo's contentType.
    std::vector<std::span<const std::uint8_t>> parts_;
    std::span<const std::uint8_t> contentInfoType_;
};

// What a new signer signs besides the content.
struct SignerSetup {
    // Its certificate: the sid (IssuerAndSerialNumber) comes from it.
    X509CertificatePtr certificate;
    DigestAlgorithm digest = DigestAlgorithm::SHA256;
    // The signingTime attribute; absent: none.
    std::optional<DateValue> signingTime;
    // Signed attributes besides contentType, signingTime and messageDigest,
    // which the assembler writes itself; one of those three types given here
    // takes the place of the assembler's.
    std::vector<Attribute> signedAttributes;
    std::vector<Attribute> unsignedAttributes;
};

// The DER SET (tag 0x31) of a new signer's signed attributes over the
// content: contentType, signingTime (when set), messageDigest of the content
// under setup.digest, and setup.signedAttributes; what its key signs.
std::vector<std::uint8_t> signedAttributesFor(const SignerSetup& setup, std::string_view contentType,
                                              std::span<const std::uint8_t> content);

// A SignerInfo around signed attributes prepared by signedAttributesFor and
// a signature made over exactly those bytes (not verified here).
std::vector<std::uint8_t> signerInfoFor(const SignerSetup& setup, std::span<const std::uint8_t> signedAttributes,
                                        std::span<const std::uint8_t> signatureAlgorithm,
                                        std::span<const std::uint8_t> signature);

// The signature scheme of a key algorithm and digest ("RSA" + SHA-1 is
// SHA1withRSA); throws CmsError when the pair has none.
SignatureScheme schemeFor(std::string_view keyAlgorithm, DigestAlgorithm digest);

// Builds one ContentInfo holding a SignedData. Certificates and CRLs are kept
// once each by their encoding, in the order first added (chain order stays);
// SignerInfos and digest algorithms are written as DER SETs (sorted by
// encoding), the digest algorithms being those the SignerInfos name, each
// once. The version is computed as RFC 5652 5.1 asks.
class SignedDataBuilder {
public:
    explicit SignedDataBuilder(std::string contentType = std::string(oid::Data));

    // Attaches the content (eContent present). Without content the package
    // is detached and addSigner fails. The span form only views the bytes
    // (a large content is not copied until encode() writes it): they must
    // outlive the builder's last use. The vector form keeps them.
    SignedDataBuilder& setContent(std::span<const std::uint8_t> content);
    SignedDataBuilder& setContent(std::vector<std::uint8_t>&& content);
    // Detached: new signers sign these bytes, eContent stays absent.
    SignedDataBuilder& setDetachedContent(std::span<const std::uint8_t> content);
    SignedDataBuilder& setDetachedContent(std::vector<std::uint8_t>&& content);

    // A CertificateChoices element copied verbatim (a Certificate's DER, or a
    // tagged attribute or other certificate).
    SignedDataBuilder& addCertificate(std::span<const std::uint8_t> certificateChoice);
    SignedDataBuilder& addCertificate(const X509Certificate& certificate);
    // A RevocationInfoChoice element copied verbatim.
    SignedDataBuilder& addCrl(std::span<const std::uint8_t> revocationInfoChoice);
    // A SignerInfo copied verbatim; throws CmsError or der::DerError unless it
    // reads as one.
    SignedDataBuilder& addSignerInfo(std::span<const std::uint8_t> signerInfo);
    // Every SignerInfo, certificate and CRL of an existing package, verbatim.
    SignedDataBuilder& addAllFrom(const SignedDataView& package);
    // Replaces the SignerInfo at `index` (in the order added) by other bytes.
    SignedDataBuilder& replaceSignerInfo(std::size_t index, std::span<const std::uint8_t> signerInfo);

    // A new signer whose key signs the DER of its signed attributes
    // (PrivateKey::sign with the scheme of the key and setup.digest). Its
    // certificate is not added: call addCertificate. Returns the SignerInfo
    // as added. Throws CmsError without content, or the key's failure.
    std::vector<std::uint8_t> addSigner(const SignerSetup& setup, const PrivateKey& key);

    std::size_t signerCount() const { return signerInfos_.size(); }
    const std::vector<std::uint8_t>& signerInfo(std::size_t index) const { return signerInfos_.at(index); }

    // The DER ContentInfo (definite lengths throughout; copied pieces as
    // they were encoded).
    std::vector<std::uint8_t> encode() const;

private:
    std::string contentType_;
    // The content: the caller's bytes, or owned_ when the builder keeps them.
    std::optional<std::span<const std::uint8_t>> content() const {
        if (owned_) return std::span<const std::uint8_t>(*owned_);
        return viewed_;
    }
    std::optional<std::span<const std::uint8_t>> viewed_;
    std::optional<std::vector<std::uint8_t>> owned_;
    bool attached_ = false;
    std::vector<std::vector<std::uint8_t>> certificates_;
    std::vector<std::vector<std::uint8_t>> crls_;
    std::vector<std::vector<std::uint8_t>> signerInfos_;
};

}  // namespace platform::cms
