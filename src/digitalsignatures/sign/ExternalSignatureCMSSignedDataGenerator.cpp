/*
 * Gathers signers, certificates and CRLs, then writes them into one CMS SignedData. Repeated add
 * calls accumulate, and generate() leaves the lists unchanged, so it can run again.
 */
#include "digitalsignatures/sign/ExternalSignatureCMSSignedDataGenerator.hpp"

#include "platform/cms/SignedData.hpp"

namespace digitalsignatures::sign {

void ExternalSignatureCMSSignedDataGenerator::addCertificatesAndCRLs(
    std::span<const platform::X509CertificatePtr> certificates, std::span<const Bytes> crls) {
    for (const auto& certificate : certificates) certs_.push_back(certificate->getEncoded());
    crls_.insert(crls_.end(), crls.begin(), crls.end());
}

ExternalSignatureCMSSignedDataGenerator::Bytes ExternalSignatureCMSSignedDataGenerator::generate(
    std::span<const std::uint8_t> content, bool encapsulate) const {
    platform::cms::SignedDataBuilder builder;
    if (encapsulate) builder.setContent(content);
    else builder.setDetachedContent(content);
    // Signers are held by value, so getBytesToSign and setSignedBytes must come before
    // addSignerInf. Without signed attributes or a certificate, SignerException ends the call
    // here.
    for (const auto& signer : signerInfs_) builder.addSignerInfo(signer.generate());
    for (const auto& certificate : certs_) builder.addCertificate(certificate);
    for (const auto& crl : crls_) builder.addCrl(crl);
    return builder.encode();
}

}  // namespace digitalsignatures::sign
