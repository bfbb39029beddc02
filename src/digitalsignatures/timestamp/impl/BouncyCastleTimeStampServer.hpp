#pragma once
#include <memory>
#include <string_view>
#include <vector>

#include "digitalsignatures/store/Store.hpp"
#include "digitalsignatures/timestamp/TimeStampServer.hpp"
#include "digitalsignatures/util/RandomGenerator.hpp"
#include "platform/BigInteger.hpp"
#include "platform/OpenSsl.hpp"
#include "platform/X509Certificate.hpp"
#include "platform/keystore/PrivateKey.hpp"

namespace digitalsignatures::timestamp::impl {

// Issues RFC 3161 time stamps in this process with the caller's key and
// certificate: SHA1withRSA, a signing-certificate attribute, the
// certificate in the token when the request asks for it, the request's
// policy or TSA_POLICY_ID, the request's extensions. Requests it cannot
// serve are answered with a rejection, not refused. Each call has a context
// of its own, so calls may run on several threads.
class BouncyCastleTimeStampServer : public TimeStampServer {
public:
    static constexpr std::string_view TSA_POLICY_ID = "1.3.6.1.4.1.14975.2.1.0";

    // The key of the alias's private-key entry ("Private key not found for
    // <alias>" when none) and its chain.
    BouncyCastleTimeStampServer(const std::shared_ptr<store::Store>& store, const store::AliasPtr& alias);
    // The first certificate of the chain signs; the rest is not used. The
    // key must be a software RSA key that the certificate holds, and the
    // certificate a time-stamping one (version 3, a critical extended key
    // usage of time stamping alone): otherwise TimeStampException.
    BouncyCastleTimeStampServer(const std::shared_ptr<const platform::PrivateKey>& privateKey,
                                const std::vector<platform::X509CertificatePtr>& chain);

    // The reply DER. An unreadable request or an internal fault is a
    // TimeStampException.
    std::vector<std::uint8_t> getTimeStamp(const std::vector<std::uint8_t>& request) override;
    // The current time in milliseconds followed by 32 random digits, read as
    // one decimal number.
    virtual platform::BigInteger getSerialNumber() const;

private:
    void init(const std::shared_ptr<const platform::PrivateKey>& privateKey,
              const std::vector<platform::X509CertificatePtr>& chain);

    std::shared_ptr<const platform::PrivateKey> key_;
    platform::X509CertificatePtr certificate_;
    util::RandomGenerator randomGenerator_{32, util::RandomGenerator::RandomPattern::DIGITS};
};

}  // namespace digitalsignatures::timestamp::impl
