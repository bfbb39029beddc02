#pragma once
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "digitalsignatures/timestamp/TimeStampProcessor.hpp"
#include "platform/Secret.hpp"
#include "platform/keystore/KeyStore.hpp"
#include "platform/tsp/TimeStampMessages.hpp"

namespace digitalsignatures::timestamp::impl {

// Bounds of one exchange (the transports' settings).
struct TransportLimits {
    std::chrono::milliseconds connectTimeout{10'000};
    // The longest silence while sending or receiving.
    std::chrono::milliseconds readTimeout{30'000};
    // The whole exchange, connecting included, whatever the transport: a
    // peer that trickles bytes never trips the silence limit.
    std::chrono::milliseconds totalTimeout{300'000};
    // Replies are small (a token and its certificate); a framed reply whose
    // length says more is refused before anything is read.
    std::size_t maxReplyBytes = 1u << 20;
};

// The exchange every transport shares: re-reads the request, sends it
// through the subclass, checks the reply against the request and, in debug
// mode, keeps copies of both in the private temporary folder. Every failure
// of getBinaryResponse is a TimeStampException with the failure as cause.
class BouncyCastleTimeStampProcessor : public TimeStampProcessor {
public:
    static constexpr std::string_view FILE_PREFIX = "tsa-client-";
    static constexpr std::string_view REQUEST_FILE_SUFFIX = "tsq";
    static constexpr std::string_view RESPONSE_FILE_SUFFIX = "tsr";
    static constexpr int ID_SIZE = 4;

    std::vector<std::uint8_t> getBinaryResponse(const std::vector<std::uint8_t>& request) override;

    // The folder of the debug copies.
    virtual std::filesystem::path getLogDir() const;
    virtual const std::shared_ptr<platform::KeyStore>& getSignKeystore() const { return signKeystore_; }
    virtual const std::optional<std::string>& getSignKeystoreAlias() const { return signKeystoreAlias_; }
    virtual const std::shared_ptr<const platform::Secret>& getSignKeystorePassword() const {
        return signKeystorePassword_;
    }
    // Reads the reply and checks it against the request: "Failure Status "
    // and the failInfo value for a reply that carries one, "TimeStampToken not
    // found in response" for a reply without token.
    virtual platform::tsp::TimeStampResponse getTimeStampResponse(const platform::tsp::TimeStampRequest& request,
                                                                  const std::vector<std::uint8_t>& reply) const;
    virtual bool isDebug() const { return debug_; }
    virtual bool isSignRequest() const { return signRequest_; }
    virtual void saveRequest(const platform::tsp::TimeStampRequest& request, const std::filesystem::path& folder,
                             const std::string& id) const;
    virtual void saveResponse(const platform::tsp::TimeStampResponse& response, const std::filesystem::path& folder,
                              const std::string& id) const;
    virtual void setDebug(bool debug) { debug_ = debug; }
    virtual void setSignKeystore(std::shared_ptr<platform::KeyStore> keyStore) { signKeystore_ = std::move(keyStore); }
    virtual void setSignKeystoreAlias(std::optional<std::string> alias) { signKeystoreAlias_ = std::move(alias); }
    virtual void setSignKeystorePassword(std::shared_ptr<const platform::Secret> password) {
        signKeystorePassword_ = std::move(password);
    }
    virtual void setSignRequest(bool signRequest) { signRequest_ = signRequest; }

    const TransportLimits& getLimits() const { return limits_; }
    void setLimits(const TransportLimits& limits) { limits_ = limits; }

protected:
    // Sends the request and returns the raw reply bytes.
    virtual std::vector<std::uint8_t> sendRequest(const platform::tsp::TimeStampRequest& request) = 0;

private:
    bool debug_ = false;
    bool signRequest_ = false;
    std::shared_ptr<platform::KeyStore> signKeystore_;
    std::shared_ptr<const platform::Secret> signKeystorePassword_;
    std::optional<std::string> signKeystoreAlias_;
    TransportLimits limits_;
};

}  // namespace digitalsignatures::timestamp::impl
