/*
 * Lets the client call a shared server object directly: the server is wrapped in a local
 * processor, and this class opens no connection of its own.
 */
#pragma once
#include <memory>

#include "digitalsignatures/timestamp/impl/BouncyCastleTimeStampClient.hpp"
#include "digitalsignatures/timestamp/impl/LocalTimeStampProcessor.hpp"

namespace digitalsignatures::timestamp::impl {

// A client of an issuer in this process.
class LocalTimeStampClient : public BouncyCastleTimeStampClient {
public:
    explicit LocalTimeStampClient(std::shared_ptr<TimeStampServer> server)
        : BouncyCastleTimeStampClient(std::make_shared<LocalTimeStampProcessor>(std::move(server))) {}
};

}  // namespace digitalsignatures::timestamp::impl
