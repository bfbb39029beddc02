/*
 * Obtains a time stamp over data by hashing it into a request, running the exchange through the
 * processor and converting the token of the reply. The signing settings kept here are pushed to
 * the processor on each getTimeStamp call, before the exchange, so they replace what was set on it
 * directly.
 */
#include "digitalsignatures/timestamp/impl/BouncyCastleTimeStampClient.hpp"

#include <chrono>

#include "digitalsignatures/digest/BasicDigester.hpp"
#include "digitalsignatures/timestamp/TimeStampException.hpp"
#include "digitalsignatures/timestamp/impl/BouncyCastleTimeStampHelper.hpp"
#include "digitalsignatures/timestamp/impl/BouncyCastleTimeStampProcessor.hpp"
#include "digitalsignatures/util/Assert.hpp"

namespace digitalsignatures::timestamp::impl {

BouncyCastleTimeStampClient::BouncyCastleTimeStampClient(std::shared_ptr<TimeStampProcessor> processor)
    : processor_(std::move(processor)) {
    // Tests the member, since the parameter has been moved from and is null by now.
    util::Assert::notNull(processor_, "processor");
}

platform::tsp::TimeStampRequest BouncyCastleTimeStampClient::getTimeStampRequest(
    const std::vector<std::uint8_t>& data) const {
    const digest::BasicDigester digester(digest::DigestType::SHA_256);
    const platform::tsp::MessageImprint imprint{std::string(platform::tsp::oid::Sha256), digester.digest(data)};
    std::optional<std::string> policy;
    // An empty policy string counts as none, so the request then names no policy.
    if (tspOID_ && !tspOID_->empty()) policy = *tspOID_;
    const auto millis = std::chrono::duration_cast<std::chrono::milliseconds>(
                            std::chrono::system_clock::now().time_since_epoch())
                            .count();
    return platform::tsp::TimeStampRequest::make(imprint, policy, platform::BigInteger(millis), true);
}

std::unique_ptr<TimeStamp> BouncyCastleTimeStampClient::getTimeStamp(const std::vector<std::uint8_t>& data) {
    try {
        const auto request = getTimeStampRequest(data);
        // The constructor takes any TimeStampProcessor, but the signing setters belong to this
        // subclass; another transport is therefore refused here, at the first call.
        auto* processor = dynamic_cast<BouncyCastleTimeStampProcessor*>(processor_.get());
        if (processor == nullptr) throw TimeStampException("the transport is not a BouncyCastleTimeStampProcessor");
        // Passed on even when false, so that a processor left signing by an earlier use stops. The
        // key-store settings are then left as they were.
        processor->setSignRequest(signRequest_);
        if (signRequest_) {
            processor->setSignKeystore(signKeystore_);
            processor->setSignKeystorePassword(signKeystorePassword_);
            processor->setSignKeystoreAlias(signKeystoreAlias_);
        }
        const auto reply = processor->getBinaryResponse(request.encoded());
        const auto response = platform::tsp::TimeStampResponse::read(reply);
        if (!response.token()) throw TimeStampException("TimeStampToken not found in response");
        return BouncyCastleTimeStampHelper::toTimeStamp(&*response.token());
    } catch (...) {
        // This also catches the TimeStampExceptions thrown above, which become the cause of an
        // outer one.
        throw TimeStampException(std::current_exception());
    }
}

}  // namespace digitalsignatures::timestamp::impl
