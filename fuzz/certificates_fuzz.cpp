// Certificate collections, CRLs and the revocation addresses of a
// certificate over outside bytes: what an issuer download, a CRL download or
// a certificate hands the library. Refusals are exceptions; nothing else may
// happen.
#include <cstddef>
#include <cstdint>
#include <exception>
#include <span>

#include "digitalsignatures/cert/impl/CRLCertificateVerifier.hpp"
#include "digitalsignatures/cert/impl/OCSPCertificateVerifier.hpp"
#include "platform/CertPath.hpp"
#include "platform/X509Crl.hpp"

using namespace digitalsignatures::cert::impl;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::span<const std::uint8_t> bytes(data, size);
    try {
        for (const auto& certificate : platform::generateCertificates(bytes)) {
            (void)CRLCertificateVerifier::getCrlDistributionPointsURL(*certificate);
            (void)OCSPCertificateVerifier::getOCSPUrl(*certificate);
        }
    } catch (const std::exception&) {
    }
    try {
        (void)platform::orderCertPath(platform::signedDataCertificates(bytes));
    } catch (const std::exception&) {
    }
    try {
        const auto crl = platform::X509Crl::fromBytes(bytes);
        (void)crl->getNextUpdate();
        (void)crl->getIssuerName();
    } catch (const std::exception&) {
    }
    return 0;
}
