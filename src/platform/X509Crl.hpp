#pragma once
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <vector>

#include "platform/DateText.hpp"
#include "platform/OpenSsl.hpp"
#include "platform/X509Certificate.hpp"

namespace platform {

class X509Crl;
using X509CrlPtr = std::shared_ptr<const X509Crl>;

// An immutable X.509 CRL over an OpenSSL X509_CRL handle. Safe to read from
// several threads.
class X509Crl {
public:
    // Takes ownership. Throws CertificateParsingError on a null handle.
    explicit X509Crl(ossl::X509CrlPtr crl);
    X509Crl(const X509Crl&) = delete;
    X509Crl& operator=(const X509Crl&) = delete;

    // One CRL, DER or a PEM "X509 CRL" block (text around it skipped).
    // Throws CertificateParsingError.
    static X509CrlPtr fromBytes(std::span<const std::uint8_t> bytes);

    X509_CRL* native() const { return crl_.get(); }
    std::span<const std::uint8_t> der() const { return der_; }

    DateValue getThisUpdate() const;
    // Absent when the CRL names no next update.
    std::optional<DateValue> getNextUpdate() const;
    std::string getIssuerName() const;  // RFC 2253 text

    // Whether the signature verifies under the key.
    bool verifies(EVP_PKEY* key) const;
    // Whether the certificate is listed: its serial number under its issuer
    // (the CRL's, or for an indirect CRL the entry's certificate issuer). An
    // entry that removes a certificate from hold does not count.
    bool isRevoked(const X509Certificate& certificate) const;

private:
    ossl::X509CrlPtr crl_;
    std::vector<std::uint8_t> der_;
};

}  // namespace platform
