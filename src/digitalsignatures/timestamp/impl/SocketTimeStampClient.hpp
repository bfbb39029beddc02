/*
 * Builds a client whose requests travel over TCP without framing, from a host and port or a ready
 * address. Making the processor only stores the address; a connection is opened for each request
 * that is sent.
 */
#pragma once
#include <memory>
#include <string>

#include "digitalsignatures/timestamp/impl/BouncyCastleTimeStampClient.hpp"
#include "digitalsignatures/timestamp/impl/SocketTimeStampProcessor.hpp"

namespace digitalsignatures::timestamp::impl {

// A client over plain TCP.
class SocketTimeStampClient : public BouncyCastleTimeStampClient {
public:
    SocketTimeStampClient(std::string host, std::uint16_t port)
        : BouncyCastleTimeStampClient(std::make_shared<SocketTimeStampProcessor>(std::move(host), port)) {}
    explicit SocketTimeStampClient(platform::net::SocketAddress address)
        : BouncyCastleTimeStampClient(std::make_shared<SocketTimeStampProcessor>(std::move(address))) {}
};

}  // namespace digitalsignatures::timestamp::impl
