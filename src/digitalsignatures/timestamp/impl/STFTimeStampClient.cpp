/*
 * Puts a length and a flag in front of the request and strips them from the reply. The inherited
 * exchange calls writeBytes, closes the sending side and then calls readBytes, so a connection
 * carries one frame each way. The declared length, not the end of the stream, decides where the
 * reply stops.
 */
#include "digitalsignatures/timestamp/impl/STFTimeStampClient.hpp"

#include "digitalsignatures/timestamp/TimeStampException.hpp"

namespace digitalsignatures::timestamp::impl {

namespace {
constexpr std::uint8_t kTsaMsg = 0x00;
constexpr std::uint8_t kFinalMsgRep = 0x05;
}  // namespace

void STFTimeStampClient::STFTimeStampProcessor::writeBytes(platform::net::TcpStream& out,
                                                           const std::vector<std::uint8_t>& bytes) {
    // The flag adds one byte, so a size of 0xFFFFFFFF would wrap the 32-bit length to 0.
    if (bytes.size() >= 0xFFFFFFFFu) throw TimeStampException("the request is too large to frame");
    // A request of 300 bytes gives length 301, sent as 00 00 01 2D.
    const auto length = static_cast<std::uint32_t>(bytes.size() + 1);
    std::vector<std::uint8_t> frame = {static_cast<std::uint8_t>(length >> 24), static_cast<std::uint8_t>(length >> 16),
                                       static_cast<std::uint8_t>(length >> 8), static_cast<std::uint8_t>(length),
                                       kTsaMsg};
    frame.insert(frame.end(), bytes.begin(), bytes.end());
    out.writeAll(frame);
}

std::vector<std::uint8_t> STFTimeStampClient::STFTimeStampProcessor::readBytes(platform::net::TcpStream& in) {
    std::uint8_t header[5];
    if (!in.readFully(header)) throw TimeStampException("the reply ended before its frame header");
    const std::uint32_t length = (std::uint32_t{header[0]} << 24) | (std::uint32_t{header[1]} << 16) |
                                 (std::uint32_t{header[2]} << 8) | std::uint32_t{header[3]};
    // Checked before anything is allocated: the length comes from the peer.
    if (length == 0 || length - 1 > getLimits().maxReplyBytes)
        throw TimeStampException("a framed reply of length " + std::to_string(length) + " is refused");
    if (header[4] != kFinalMsgRep)
        throw TimeStampException("Illegal Status: " + std::to_string(static_cast<std::int8_t>(header[4])));
    // The flag was read with the header, so one byte less remains; length 1 gives an empty reply.
    std::vector<std::uint8_t> reply(length - 1);
    if (!in.readFully(reply)) throw TimeStampException("the reply ended inside its frame");
    return reply;
}

}  // namespace digitalsignatures::timestamp::impl
