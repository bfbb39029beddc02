/*
 * Runs one time-stamp exchange over a new TCP connection. sendRequest connects, takes the
 * request's encoding or its signed form, and passes the bytes through the virtual writeBytes and
 * readBytes. A subclass such as STFTimeStampProcessor can therefore change the framing and keep
 * the rest of the exchange.
 */
#include "digitalsignatures/timestamp/impl/SocketTimeStampProcessor.hpp"

#include "digitalsignatures/timestamp/TimeStampException.hpp"
#include "digitalsignatures/timestamp/impl/TimestampSignatureGenerator.hpp"

namespace digitalsignatures::timestamp::impl {

SocketTimeStampProcessor::SocketTimeStampProcessor(std::string host, std::uint16_t port)
    : address_{std::move(host), port} {}

SocketTimeStampProcessor::SocketTimeStampProcessor(platform::net::SocketAddress address)
    : address_(std::move(address)) {}

std::vector<std::uint8_t> SocketTimeStampProcessor::sendRequest(const platform::tsp::TimeStampRequest& request) {
    const auto& limits = getLimits();
    auto connection = platform::net::TcpStream::connect(address_, limits.connectTimeout, limits.readTimeout,
                                                        limits.totalTimeout);
    std::vector<std::uint8_t> bytes;
    if (isSignRequest()) {
        // Signing needs a key store and an alias, and both are checked before they are
        // dereferenced; the password is not required here.
        if (!getSignKeystore()) throw TimeStampException("no key store to sign the request with");
        if (!getSignKeystoreAlias()) throw TimeStampException("no key alias to sign the request with");
        bytes = TimestampSignatureGenerator::signTimestampRequest(*getSignKeystore(), *getSignKeystoreAlias(),
                                                                  getSignKeystorePassword().get(), request.encoded());
    } else {
        bytes = request.encoded();
    }
    writeBytes(connection, bytes);
    // The plain form carries no length, so the end of the stream is what tells the server that the
    // request is complete.
    connection.shutdownWrite();
    return readBytes(connection);
}

void SocketTimeStampProcessor::writeBytes(platform::net::TcpStream& out, const std::vector<std::uint8_t>& bytes) {
    out.writeAll(bytes);
}

std::vector<std::uint8_t> SocketTimeStampProcessor::readBytes(platform::net::TcpStream& in) {
    const std::size_t cap = getLimits().maxReplyBytes;
    std::vector<std::uint8_t> reply;
    std::uint8_t buffer[8096];
    while (const std::size_t n = in.read(buffer)) {
        // Checked before the insert, so reply never grows past cap. With a cap of 10000, reads of
        // 8096 and 1904 bytes pass, and one more byte throws.
        if (reply.size() + n > cap)
            throw TimeStampException("the time-stamp reply exceeds " + std::to_string(cap) + " bytes");
        reply.insert(reply.end(), buffer, buffer + n);
    }
    return reply;
}

}  // namespace digitalsignatures::timestamp::impl
