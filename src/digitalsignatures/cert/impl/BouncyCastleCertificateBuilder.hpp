#pragma once
#include <openssl/x509.h>

#include "digitalsignatures/cert/CertificateBuilder.hpp"
#include "digitalsignatures/cert/impl/BouncyCastleCertificateBuilderRequest.hpp"

namespace digitalsignatures::cert::impl {

// Issues version-1 and version-3 certificates. Stateless: the one instance
// serves any number of callers at once.
class BouncyCastleCertificateBuilder : public CertificateBuilder {
public:
    static const BouncyCastleCertificateBuilder& getInstance();

    // Completes the request, then builds a version-3 certificate (or a
    // version-1 one when the request asks for it). Every failure is raised as
    // CertificateException with the failure as its cause.
    PrivateKeyHolder build(const CertificateBuilderRequest& request) const override;

protected:
    BouncyCastleCertificateBuilder() = default;

    // The extension writers, run in the order of buildV3Certificate; each
    // adds nothing when its value is absent, blank or empty.
    virtual void addV3CAExtensions(X509* certificate, const BouncyCastleCertificateBuilderRequest& request) const;
    virtual void addV3CRLDistPoint(X509* certificate, const BouncyCastleCertificateBuilderRequest& request) const;
    virtual void addV3CertificatePolicies(X509* certificate,
                                          const BouncyCastleCertificateBuilderRequest& request) const;
    virtual void addV3Comment(X509* certificate, const BouncyCastleCertificateBuilderRequest& request) const;
    virtual void addV3ExtendedKeyUsage(X509* certificate, const BouncyCastleCertificateBuilderRequest& request) const;
    virtual void addV3KeyUsage(X509* certificate, const BouncyCastleCertificateBuilderRequest& request) const;
    virtual void addV3OcspUrl(X509* certificate, const BouncyCastleCertificateBuilderRequest& request) const;
    virtual void addV3OtherNames(X509* certificate, const BouncyCastleCertificateBuilderRequest& request) const;
    virtual void addV3PolicyUrl(X509* certificate, const BouncyCastleCertificateBuilderRequest& request) const;

    // Self-signed by the request's own key, no extensions; an issuer holder
    // is not used.
    virtual PrivateKeyHolder buildV1Certificate(const BouncyCastleCertificateBuilderRequest& request) const;
    // Signed by the issuer holder's key when there is one (and checked
    // against its certificate), else by the request's own key.
    virtual PrivateKeyHolder buildV3Certificate(const BouncyCastleCertificateBuilderRequest& request) const;
};

}  // namespace digitalsignatures::cert::impl
