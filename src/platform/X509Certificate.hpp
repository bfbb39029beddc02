#pragma once
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "platform/BigInteger.hpp"
#include "platform/DateText.hpp"
#include "platform/Exception.hpp"
#include "platform/OpenSsl.hpp"

namespace platform {

// The platform's certificate failures (not the library's CertificateException).
class CertificateError : public Exception {
public:
    using Exception::Exception;
};
// An encoding or an extension that cannot be decoded.
class CertificateParsingError : public CertificateError {
public:
    using CertificateError::CertificateError;
};
class CertificateExpiredError : public CertificateError {
public:
    using CertificateError::CertificateError;
};
class CertificateNotYetValidError : public CertificateError {
public:
    using CertificateError::CertificateError;
};
// A certificate-policies extension that is DER but not a SEQUENCE of
// PolicyInformation; part() says which level does not fit.
class CertificatePoliciesError : public CertificateParsingError {
public:
    enum class Part { Policies, PolicyInformation, Identifier };
    CertificatePoliciesError(Part part, std::string message) : CertificateParsingError(std::move(message)), part_(part) {}
    Part part() const noexcept { return part_; }

private:
    Part part_;
};
// A certificate signature that does not verify under the given key.
class SignatureError : public Exception {
public:
    using Exception::Exception;
};

// One entry of an alternative-name extension. Tags are the GeneralName
// choices: 0 otherName, 1 rfc822Name, 2 dNSName, 3 x400Address,
// 4 directoryName, 5 ediPartyName, 6 URI, 7 iPAddress, 8 registeredID.
// Text for 1, 2, 6 (UTF-8), 4 (RFC 2253 text), 7 (dotted IPv4, or eight
// colon-separated hex groups for IPv6) and 8 (dotted OID); for 0, 3 and 5
// the DER encoding of the whole GeneralName, i.e. for an otherName
// [0] IMPLICIT SEQUENCE { type-id OID, [0] EXPLICIT value }.
struct AlternativeName {
    int tag;
    std::variant<std::string, std::vector<std::uint8_t>> value;
};

class X509Certificate;
using X509CertificatePtr = std::shared_ptr<const X509Certificate>;

// An immutable X.509 certificate over an OpenSSL X509 handle; the one
// certificate type of the host and the library. Safe to read from several
// threads. Distinguished names are given as RFC 2253 text in the layout of
// the classic X500Principal.getName(): last RDN first, "," between RDNs,
// "+" inside one; CN, C, L, ST, O, OU, STREET, DC and UID by keyword, any
// other attribute as dotted OID "=#" hex DER; ",=+<>#;\"\\" escaped by a
// backslash, and so are leading and trailing blanks; other characters as
// they are (UTF-8).
class X509Certificate {
public:
    // Takes ownership. Throws CertificateParsingError on a null handle.
    explicit X509Certificate(ossl::X509Ptr x509);
    virtual ~X509Certificate();
    X509Certificate(const X509Certificate&) = delete;
    X509Certificate& operator=(const X509Certificate&) = delete;

    // One certificate from DER bytes (bytes after it are ignored).
    // Throws CertificateParsingError.
    static X509CertificatePtr fromDer(std::span<const std::uint8_t> der);
    // The first certificate of PEM text; text around the block is skipped.
    static X509CertificatePtr fromPem(std::string_view pem);
    // Every certificate of a PEM bundle, in order (empty when there is none).
    static std::vector<X509CertificatePtr> allFromPem(std::string_view pem);
    // Shares an existing handle (takes a reference of its own).
    static X509CertificatePtr fromX509(X509* x509);

    // The handle, still owned by this object; do not change it.
    X509* native() const { return x509_.get(); }
    // A new reference to the handle, for APIs that take ownership.
    ossl::X509Ptr share() const;

    std::vector<std::uint8_t> getEncoded() const { return der_; }
    std::span<const std::uint8_t> der() const { return der_; }
    std::vector<std::uint8_t> getTBSCertificate() const;

    int getVersion() const;  // 1, 2 or 3
    BigInteger getSerialNumber() const;

    std::string getIssuerName() const;   // RFC 2253 text, see above
    std::string getSubjectName() const;  // RFC 2253 text, see above
    // The names as a person reads them ("CN=AC X, OU=Y, O=ICP-Brasil, C=BR"),
    // see x500Text below.
    std::string getIssuerDN() const;
    std::string getSubjectDN() const;
    // DER of the issuer / subject Name.
    std::vector<std::uint8_t> getIssuerEncoded() const;
    std::vector<std::uint8_t> getSubjectEncoded() const;
    // The value of the first CN in DER order (the last one in the RFC 2253
    // text), as UTF-8 without escaping; absent when the name has none.
    std::optional<std::string> getIssuerCommonName() const;
    std::optional<std::string> getSubjectCommonName() const;

    // The issuer / subject unique identifier bits, or absent (version 2 and 3 only).
    std::optional<std::vector<bool>> getIssuerUniqueID() const;
    std::optional<std::vector<bool>> getSubjectUniqueID() const;

    DateValue getNotBefore() const;
    DateValue getNotAfter() const;
    // Throws CertificateExpiredError after notAfter, CertificateNotYetValidError
    // before notBefore; both bounds are inside the period.
    void checkValidity() const;
    void checkValidity(DateValue at) const;

    // digitalSignature, nonRepudiation, keyEncipherment, dataEncipherment,
    // keyAgreement, keyCertSign, cRLSign, encipherOnly, decipherOnly;
    // absent without the extension.
    std::optional<std::vector<bool>> getKeyUsage() const;
    // Dotted OIDs; absent without the extension. Throws CertificateParsingError.
    std::optional<std::vector<std::string>> getExtendedKeyUsage() const;
    // -1 for an end entity, else the path length (INT32_MAX when unlimited).
    int getBasicConstraints() const;

    // Absent without the extension; throws CertificateParsingError when the
    // extension is there but cannot be decoded (or appears twice).
    std::optional<std::vector<AlternativeName>> getSubjectAlternativeNames() const;
    std::optional<std::vector<AlternativeName>> getIssuerAlternativeNames() const;

    // The DER OCTET STRING that wraps the extension's extnValue, or absent.
    std::optional<std::vector<std::uint8_t>> getExtensionValue(std::string_view oid) const;
    // The policy identifiers of the certificate-policies extension (2.5.29.32),
    // dotted, in the certificate's order; absent without the extension. Only
    // the identifiers are read: qualifiers are stepped over unread, so one in
    // an unusual form hides nothing. Throws der::DerError on bytes that are
    // not DER, CertificatePoliciesError on another structure.
    std::optional<std::vector<std::string>> getPolicyIdentifiers() const;
    // Dotted OIDs; absent when the certificate has no extensions at all.
    std::optional<std::vector<std::string>> getCriticalExtensionOIDs() const;
    std::optional<std::vector<std::string>> getNonCriticalExtensionOIDs() const;
    bool hasUnsupportedCriticalExtension() const;

    // A reference to the subject public key.
    ossl::EvpPkeyPtr getPublicKey() const;
    // SubjectPublicKeyInfo DER.
    std::vector<std::uint8_t> getPublicKeyEncoded() const;

    std::string getSigAlgOID() const;
    // "SHA256withRSA", "SHA256withECDSA", ...; the OID when there is no name.
    std::string getSigAlgName() const;
    std::optional<std::vector<std::uint8_t>> getSigAlgParams() const;
    std::vector<std::uint8_t> getSignature() const;

    // Throws SignatureError when the signature does not verify under key.
    void verify(EVP_PKEY* key) const;

    // A readable dump of the certificate.
    std::string toString() const;
    // 31-based hash over the DER bytes (stable across runs).
    std::int32_t hashCode() const;

    // Equal when the DER encodings are equal.
    bool equals(const X509Certificate& other) const { return der_ == other.der_; }
    friend bool operator==(const X509Certificate& a, const X509Certificate& b) { return a.equals(b); }

protected:
    // A second view of the same certificate (a delegate): the handle shared,
    // its encoding copied rather than made again.
    struct Shared {};
    X509Certificate(Shared, const X509Certificate& other);

private:
    ossl::X509Ptr x509_;
    std::vector<std::uint8_t> der_;
};

// The point in time of an ASN.1 UTCTime or GeneralizedTime; throws
// CertificateParsingError for an absent or malformed one.
DateValue timeOf(const ASN1_TIME* t);
// RFC 2253 text of a name, in the layout described above.
std::string rfc2253Name(const X509_NAME* name);
// The readable text of a name, in the layout of the classic
// X500Principal.toString(): last RDN first, ", " between RDNs, " + " inside
// one; keywords CN, C, L, ST, O, OU, T, IP, STREET, DC, DNQ, SURNAME,
// GIVENNAME, INITIALS, GENERATION, EMAILADDRESS, UID, SERIALNUMBER, any other
// attribute as its dotted OID; a value holding one of ",+=<>#;\"\\" or a line
// break, or with blanks at an end or two in a row, is put in double quotes
// (a quote or backslash inside escaped by a backslash); a value that is not
// a string as "#" and the hex of its DER.
std::string x500Text(const X509_NAME* name);
// The first CN value of a name in DER order, or absent.
std::optional<std::string> firstCommonName(const X509_NAME* name);

}  // namespace platform
