#pragma once
#include <cstdint>
#include <optional>
#include <set>
#include <string>
#include <string_view>

#include "digitalsignatures/cert/CertificateBuilderRequest.hpp"
#include "platform/OpenSsl.hpp"

namespace digitalsignatures::cert::impl {

// A request completed with the builder's defaults and read once: a new RSA
// key pair, SHA1withRSA, a serial number unique in the process, and a
// validity from one day before to one year after the moment of creation.
class BouncyCastleCertificateBuilderRequest {
public:
    static constexpr std::int32_t DEFAULT_KEY_SIZE = 1024;

    // Reads the request through its getters (so derived requests add their
    // otherNames and policies). Key generation failures pass through.
    explicit BouncyCastleCertificateBuilderRequest(const CertificateBuilderRequest& request);

    // The moment of creation, in milliseconds since the epoch.
    std::int64_t getTime() const { return time_; }

    const std::string& getSubject() const { return subject_; }
    const std::optional<std::string>& getEmail() const { return email_; }
    const platform::KeyPair& getKeyPair() const { return keyPair_; }
    sign::SignatureType getSignType() const { return signType_; }
    const std::string& getIssuerName() const { return issuerName_; }
    const std::optional<PrivateKeyHolder>& getIssuerKeyHolder() const { return issuerKeyHolder_; }
    const platform::BigInteger& getSerialNumber() const { return serialNumber_; }
    platform::DateValue getNotBefore() const { return notBefore_; }
    platform::DateValue getNotAfter() const { return notAfter_; }
    CertificateVersionType getVersion() const { return version_; }
    const std::optional<std::string>& getComment() const { return comment_; }
    const std::optional<std::string>& getCrlDistPoint() const { return crlDistPoint_; }
    const std::optional<std::string>& getOcspURL() const { return ocspURL_; }
    const std::optional<std::string>& getPolicyURL() const { return policyURL_; }
    bool isCa() const { return ca_; }
    const std::set<KeyUsageType>& getKeyUsage() const { return keyUsage_; }
    const std::set<ExtendedKeyUsageType>& getExtendedKeyUsage() const { return extendedKeyUsage_; }
    const CertificateBuilderRequest::OtherNames& getOtherNames() const { return otherNames_; }
    const CertificateBuilderRequest::CertificatePolicies& getCertificatePolicies() const {
        return certificatePolicies_;
    }

    // The first certificate of the issuer holder's chain; absent without a
    // holder. A holder with an empty chain throws std::invalid_argument.
    platform::X509CertificatePtr getIssuerCertificate() const;
    // Null without a holder.
    std::shared_ptr<const platform::PrivateKey> getIssuerPrivateKey() const;
    const platform::SoftwarePrivateKeyPtr& getPrivateKey() const { return keyPair_.privateKey; }
    const platform::PublicKeyPtr& getPublicKey() const { return keyPair_.publicKey; }
    std::string_view getSignAlgorithm() const { return sign::getAlgorithm(signType_); }
    // CN=subject / CN=issuerName, nothing else.
    platform::ossl::X509NamePtr getSubjectAsX500Name() const;
    platform::ossl::X509NamePtr getIssuerAsX500Name() const;

private:
    std::int64_t time_;
    std::string subject_;
    std::optional<std::string> email_;
    platform::KeyPair keyPair_;
    sign::SignatureType signType_;
    std::string issuerName_;
    std::optional<PrivateKeyHolder> issuerKeyHolder_;
    platform::BigInteger serialNumber_;
    platform::DateValue notBefore_;
    platform::DateValue notAfter_;
    CertificateVersionType version_;
    std::optional<std::string> comment_;
    std::optional<std::string> crlDistPoint_;
    std::optional<std::string> ocspURL_;
    std::optional<std::string> policyURL_;
    bool ca_;
    std::set<KeyUsageType> keyUsage_;
    std::set<ExtendedKeyUsageType> extendedKeyUsage_;
    CertificateBuilderRequest::OtherNames otherNames_;
    CertificateBuilderRequest::CertificatePolicies certificatePolicies_;
};

}  // namespace digitalsignatures::cert::impl
