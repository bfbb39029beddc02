#pragma once
#include "digitalsignatures/cert/CertificateVerifier.hpp"

namespace digitalsignatures::cert::impl {

// True while element 0 is within its validity period (now).
class DateCertificateVerifier : public CertificateVerifier {
public:
    bool verify(CertificateChain chain) const override;
    std::string_view getTypeName() const override { return "DateCertificateVerifier"; }
};

}  // namespace digitalsignatures::cert::impl
