// Time-stamp replies from outside: the RFC 3161 TCP frame reader over a
// stream holding the input (first byte odd), or the reply bytes themselves
// (first byte even), then the reply's checks against a request made from the
// token's own imprint and nonce, so that mutations reach the signature and
// certificate checks. Every failure must be a clean exception.
#include <sys/socket.h>

#include <cstddef>
#include <cstdint>
#include <vector>

#include "digitalsignatures/timestamp/TimeStampException.hpp"
#include "digitalsignatures/timestamp/impl/STFTimeStampClient.hpp"
#include "platform/Exception.hpp"
#include "platform/tsp/TimeStampMessages.hpp"

namespace ts = digitalsignatures::timestamp;
namespace tsp = platform::tsp;

namespace {

std::vector<std::uint8_t> unframed(const std::uint8_t* data, std::size_t size) {
    int pair[2];
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, pair) != 0) return {};
    platform::UniqueFd writer(pair[0]);
    auto stream = platform::net::TcpStream::adopt(platform::UniqueFd(pair[1]), std::chrono::milliseconds(1000));
    std::size_t done = 0;
    while (done < size) {
        const ssize_t n = ::send(writer.get(), data + done, size - done, MSG_NOSIGNAL);
        if (n <= 0) return {};
        done += static_cast<std::size_t>(n);
    }
    writer.reset();
    ts::impl::STFTimeStampClient::STFTimeStampProcessor processor("127.0.0.1", 1);
    ts::impl::TransportLimits limits;
    limits.maxReplyBytes = 1 << 16;
    processor.setLimits(limits);
    return processor.readBytes(stream);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0 || size > (1 << 16)) return 0;
    try {
        const std::vector<std::uint8_t> reply =
            (data[0] & 1) ? unframed(data + 1, size - 1) : std::vector<std::uint8_t>(data + 1, data + size);
        const auto response = tsp::TimeStampResponse::read(reply);
        (void)response.failInfo();
        if (const auto& token = response.token()) {
            (void)token->policy();
            (void)token->serialNumber();
            const auto request = tsp::TimeStampRequest::make(token->imprint(), std::nullopt, token->nonce(), true);
            tsp::checkResponse(request, response);
            tsp::verifyToken(*token);
        }
    } catch (const platform::Exception&) {
        // tsp::TspError, TimeStampException, DER and OpenSSL failures
    }
    return 0;
}
