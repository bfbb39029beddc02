/*
 * Turns the sending step of a time-stamp exchange into a plain method call: the server gets the
 * request's encoded bytes and its reply comes back unchanged.
 */
#pragma once
#include <memory>

#include "digitalsignatures/timestamp/TimeStampException.hpp"
#include "digitalsignatures/timestamp/TimeStampServer.hpp"
#include "digitalsignatures/timestamp/impl/BouncyCastleTimeStampProcessor.hpp"

namespace digitalsignatures::timestamp::impl {

// A call to an issuer in this process.
class LocalTimeStampProcessor : public BouncyCastleTimeStampProcessor {
public:
    explicit LocalTimeStampProcessor(std::shared_ptr<TimeStampServer> server) : server_(std::move(server)) {}

protected:
    std::vector<std::uint8_t> sendRequest(const platform::tsp::TimeStampRequest& request) override {
        // The constructor accepts a null server, so its absence shows only here, when a request is
        // sent.
        if (!server_) throw TimeStampException("no time-stamp server");
        return server_->getTimeStamp(request.encoded());
    }

private:
    std::shared_ptr<TimeStampServer> server_;
};

}  // namespace digitalsignatures::timestamp::impl
