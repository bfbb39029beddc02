#pragma once
#include <cstdint>
#include <span>
#include <vector>

#include "digitalsignatures/sign/ExternalSignatureSignerInfoGenerator.hpp"
#include "platform/X509Certificate.hpp"

namespace digitalsignatures::sign {

// The SignedData around signers whose signatures were made outside, on the
// shared CMS assembler.
class ExternalSignatureCMSSignedDataGenerator {
public:
    using Bytes = std::vector<std::uint8_t>;

    void addSignerInf(ExternalSignatureSignerInfoGenerator signer) { signerInfs_.push_back(std::move(signer)); }
    // Certificates and CRLs (DER) in the order given.
    void addCertificatesAndCRLs(std::span<const platform::X509CertificatePtr> certificates,
                                std::span<const Bytes> crls = {});
    // The DER ContentInfo of id-data `content` (attached when `encapsulate`).
    Bytes generate(std::span<const std::uint8_t> content, bool encapsulate) const;

private:
    std::vector<Bytes> certs_;
    std::vector<Bytes> crls_;
    std::vector<ExternalSignatureSignerInfoGenerator> signerInfs_;
};

}  // namespace digitalsignatures::sign
