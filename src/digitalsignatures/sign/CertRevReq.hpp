/*
 * Holds a pair of revocation requirements that parse() fills by position, the end certificate's
 * first, and that the setters can replace one at a time.
 */
#pragma once
#include <optional>

#include "digitalsignatures/sign/ASN1Object.hpp"
#include "digitalsignatures/sign/RevReq.hpp"

namespace digitalsignatures::sign {

// Revocation requirements for the end certificate and for the CA certificates.
class CertRevReq : public ASN1Object {
public:
    CertRevReq() = default;

    // Both components are required: a SEQUENCE with one element fails with DerError after
    // endCertRevReq has already been filled.
    void parse(const platform::der::Element& element) override;

    const std::optional<RevReq>& getCaCerts() const { return caCerts; }
    const std::optional<RevReq>& getEndCertRevReq() const { return endCertRevReq; }
    void setCaCerts(std::optional<RevReq> v) { caCerts = std::move(v); }
    void setEndCertRevReq(std::optional<RevReq> v) { endCertRevReq = std::move(v); }

private:
    std::optional<RevReq> endCertRevReq;
    std::optional<RevReq> caCerts;
};

}  // namespace digitalsignatures::sign
