#pragma once
// One TCP connection with a connect time-out and a read time-out (the
// longest silence while sending or receiving). Closed by its destructor.
#include <chrono>
#include <cstdint>
#include <span>
#include <string>

#include "platform/IoError.hpp"
#include "platform/PrivateFiles.hpp"

namespace platform::net {

// A host name or address and a port.
struct SocketAddress {
    std::string host;
    std::uint16_t port = 0;

    std::string toString() const { return host + ":" + std::to_string(port); }
};

class TcpStream {
public:
    // Tries each address of the host in turn. Throws IoError when none
    // answers within the time-out (0: the system's own limit).
    static TcpStream connect(const SocketAddress& address, std::chrono::milliseconds connectTimeout,
                             std::chrono::milliseconds readTimeout);

    // Adopts a connected stream socket (one end of a socketpair in tests
    // and fuzzing), made non-blocking here.
    static TcpStream adopt(UniqueFd fd, std::chrono::milliseconds readTimeout);

    TcpStream(TcpStream&&) noexcept = default;
    TcpStream& operator=(TcpStream&&) noexcept = default;

    // Throws IoError on a broken connection or time-out.
    void writeAll(std::span<const std::uint8_t> bytes);
    // Half-close: the peer sees the end of what we send.
    void shutdownWrite();
    // Up to buffer.size() bytes; 0 at the end of the stream. Throws IoError.
    std::size_t read(std::span<std::uint8_t> buffer);
    // Exactly buffer.size() bytes; false when the stream ends first.
    bool readFully(std::span<std::uint8_t> buffer);

private:
    TcpStream(UniqueFd fd, std::chrono::milliseconds readTimeout) : fd_(std::move(fd)), readTimeout_(readTimeout) {}
    void await(short events, const char* what);

    UniqueFd fd_;
    std::chrono::milliseconds readTimeout_;
};

}  // namespace platform::net
