/*
 * Collects the parameters of a certificate to be issued, through setters that return the same
 * object so that calls can be chained. Values are stored as given, without checks against each
 * other, so the setters can be called in any order. For a single-valued field the last call wins,
 * while policies and other names gather in tables under their OID.
 */
#include "digitalsignatures/cert/CertificateBuilderRequest.hpp"

namespace digitalsignatures::cert {

// Delegates with DEFAULT_ISSUER, so a request made from a subject alone still has an issuer name;
// withIssuer can replace it later.
CertificateBuilderRequest::CertificateBuilderRequest(std::string subject)
    : CertificateBuilderRequest(std::move(subject), std::string(DEFAULT_ISSUER)) {}

CertificateBuilderRequest::CertificateBuilderRequest(std::string subject, std::string issuerName)
    : subject_(std::move(subject)), issuerName_(std::move(issuerName)) {}

CertificateBuilderRequest& CertificateBuilderRequest::withCa(bool ca) {
    ca_ = ca;
    return *this;
}

// Adds to the table instead of replacing it, so calls with two different OIDs keep both policies.
CertificateBuilderRequest& CertificateBuilderRequest::withCertificatePolicies(std::string oid, std::string text) {
    certificatePolicies_.put(std::move(oid), std::move(text));
    return *this;
}

// An absent value clears a comment set earlier. The other setters that assign an optional field
// work the same way.
CertificateBuilderRequest& CertificateBuilderRequest::withComment(std::optional<std::string> comment) {
    comment_ = std::move(comment);
    return *this;
}

CertificateBuilderRequest& CertificateBuilderRequest::withCrlDistPoint(std::optional<std::string> url) {
    crlDistPoint_ = std::move(url);
    return *this;
}

CertificateBuilderRequest& CertificateBuilderRequest::withEmail(std::optional<std::string> email) {
    email_ = std::move(email);
    return *this;
}

CertificateBuilderRequest& CertificateBuilderRequest::withIssuer(std::string issuerName) {
    issuerName_ = std::move(issuerName);
    return *this;
}

// Stored beside the issuer name and does not change it; the name is set only by the constructor or
// withIssuer.
CertificateBuilderRequest& CertificateBuilderRequest::withIssuerKeyHolder(std::optional<PrivateKeyHolder> holder) {
    issuerKeyHolder_ = std::move(holder);
    return *this;
}

CertificateBuilderRequest& CertificateBuilderRequest::withKeyPair(std::optional<platform::KeyPair> keyPair) {
    keyPair_ = std::move(keyPair);
    return *this;
}

// Independent of withKeyPair: setting the size leaves a stored key pair in place, and the reverse.
CertificateBuilderRequest& CertificateBuilderRequest::withKeySize(std::int32_t bits) {
    keySize_ = bits;
    return *this;
}

CertificateBuilderRequest& CertificateBuilderRequest::withNotAfter(std::optional<platform::DateValue> date) {
    notAfter_ = date;
    return *this;
}

CertificateBuilderRequest& CertificateBuilderRequest::withNotBefore(std::optional<platform::DateValue> date) {
    notBefore_ = date;
    return *this;
}

CertificateBuilderRequest& CertificateBuilderRequest::withOcspURL(std::optional<std::string> url) {
    ocspURL_ = std::move(url);
    return *this;
}

// Unlike a policy text, the value may be absent; the OID is then still passed to the table, with
// no value.
CertificateBuilderRequest& CertificateBuilderRequest::withOtherName(std::string oid, std::optional<std::string> value) {
    otherNames_.put(std::move(oid), std::move(value));
    return *this;
}

CertificateBuilderRequest& CertificateBuilderRequest::withPolicyURL(std::optional<std::string> url) {
    policyURL_ = std::move(url);
    return *this;
}

CertificateBuilderRequest& CertificateBuilderRequest::withSerialNumber(std::optional<platform::BigInteger> serial) {
    serialNumber_ = std::move(serial);
    return *this;
}

CertificateBuilderRequest& CertificateBuilderRequest::withSignType(std::optional<sign::SignatureType> type) {
    signType_ = type;
    return *this;
}

CertificateBuilderRequest& CertificateBuilderRequest::withVersion(CertificateVersionType version) {
    version_ = version;
    return *this;
}

}  // namespace digitalsignatures::cert
