#pragma once
#include <memory>
#include <string>

#include "digitalsignatures/timestamp/impl/BouncyCastleTimeStampClient.hpp"
#include "digitalsignatures/timestamp/impl/SocketTimeStampProcessor.hpp"

namespace digitalsignatures::timestamp::impl {

// A client over the TCP-based protocol of RFC 3161 section 3.3.
class STFTimeStampClient : public BouncyCastleTimeStampClient {
public:
    // Frames: a 4-byte big-endian length (the bytes plus the flag), a flag
    // byte (0 tsaMsg out, 5 finalMsgRep back), the bytes.
    class STFTimeStampProcessor : public SocketTimeStampProcessor {
    public:
        using SocketTimeStampProcessor::SocketTimeStampProcessor;

        // Refuses a length of 0 or one above getLimits().maxReplyBytes before
        // reading further, and a flag other than 5 with "Illegal Status: "
        // and the flag as a signed number.
        std::vector<std::uint8_t> readBytes(platform::net::TcpStream& in) override;
        void writeBytes(platform::net::TcpStream& out, const std::vector<std::uint8_t>& bytes) override;
    };

    STFTimeStampClient(std::string host, std::uint16_t port)
        : BouncyCastleTimeStampClient(std::make_shared<STFTimeStampProcessor>(std::move(host), port)) {}
    explicit STFTimeStampClient(platform::net::SocketAddress address)
        : BouncyCastleTimeStampClient(std::make_shared<STFTimeStampProcessor>(std::move(address))) {}
};

}  // namespace digitalsignatures::timestamp::impl
