#pragma once
#include <memory>
#include <optional>
#include <string>

#include "digitalsignatures/timestamp/TimeStampClient.hpp"
#include "digitalsignatures/timestamp/TimeStampProcessor.hpp"
#include "platform/Secret.hpp"
#include "platform/keystore/KeyStore.hpp"
#include "platform/tsp/TimeStampMessages.hpp"

namespace digitalsignatures::timestamp::impl {

// Builds the RFC 3161 request (a SHA-256 imprint of the data, the nonce from
// the clock in milliseconds, certReq, the policy when set), hands it to its
// transport and turns the reply into a TimeStamp.
class BouncyCastleTimeStampClient : public TimeStampClient {
public:
    // Fails the argument check ("error.notNull") without a processor.
    explicit BouncyCastleTimeStampClient(std::shared_ptr<TimeStampProcessor> processor);

    virtual const std::shared_ptr<platform::KeyStore>& getSignKeystore() const { return signKeystore_; }
    virtual const std::optional<std::string>& getSignKeystoreAlias() const { return signKeystoreAlias_; }
    virtual const std::shared_ptr<const platform::Secret>& getSignKeystorePassword() const {
        return signKeystorePassword_;
    }
    // Every failure is a TimeStampException with the failure as cause.
    std::unique_ptr<TimeStamp> getTimeStamp(const std::vector<std::uint8_t>& data) override;
    // The request, not sent. Empty data fails the digester's argument check;
    // a policy that is no object identifier fails as it comes.
    virtual platform::tsp::TimeStampRequest getTimeStampRequest(const std::vector<std::uint8_t>& data) const;
    virtual const std::optional<std::string>& getTspOID() const { return tspOID_; }
    virtual bool isDebug() const { return debug_; }
    virtual bool isSignRequest() const { return signRequest_; }
    virtual void setDebug(bool debug) { debug_ = debug; }
    virtual void setSignKeystore(std::shared_ptr<platform::KeyStore> keyStore) { signKeystore_ = std::move(keyStore); }
    virtual void setSignKeystoreAlias(std::optional<std::string> alias) { signKeystoreAlias_ = std::move(alias); }
    virtual void setSignKeystorePassword(std::shared_ptr<const platform::Secret> password) {
        signKeystorePassword_ = std::move(password);
    }
    virtual void setSignRequest(bool signRequest) { signRequest_ = signRequest; }
    virtual void setTspOID(std::optional<std::string> oid) { tspOID_ = std::move(oid); }

    const std::shared_ptr<TimeStampProcessor>& getProcessor() const { return processor_; }

private:
    std::shared_ptr<TimeStampProcessor> processor_;
    bool debug_ = false;
    bool signRequest_ = false;
    std::optional<std::string> tspOID_;
    std::shared_ptr<platform::KeyStore> signKeystore_;
    std::shared_ptr<const platform::Secret> signKeystorePassword_;
    std::optional<std::string> signKeystoreAlias_;
};

}  // namespace digitalsignatures::timestamp::impl
