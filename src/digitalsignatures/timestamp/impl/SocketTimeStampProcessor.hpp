#pragma once
#include <cstdint>
#include <string>

#include "digitalsignatures/timestamp/impl/BouncyCastleTimeStampProcessor.hpp"
#include "platform/net/TcpStream.hpp"

namespace digitalsignatures::timestamp::impl {

// RFC 3161 over a plain TCP connection: the request (CMS-signed when
// signRequest is on) is written, the sending side closed, and the reply read
// to the end.
class SocketTimeStampProcessor : public BouncyCastleTimeStampProcessor {
public:
    // The host is resolved when the exchange connects.
    SocketTimeStampProcessor(std::string host, std::uint16_t port);
    explicit SocketTimeStampProcessor(platform::net::SocketAddress address);

    const platform::net::SocketAddress& getAddress() const { return address_; }

    // The reply: the stream read to its end, at most getLimits().maxReplyBytes.
    virtual std::vector<std::uint8_t> readBytes(platform::net::TcpStream& in);
    virtual void writeBytes(platform::net::TcpStream& out, const std::vector<std::uint8_t>& bytes);

protected:
    std::vector<std::uint8_t> sendRequest(const platform::tsp::TimeStampRequest& request) override;

private:
    platform::net::SocketAddress address_;
};

}  // namespace digitalsignatures::timestamp::impl
