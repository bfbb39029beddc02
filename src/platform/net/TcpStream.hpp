#pragma once
// One TCP connection with a connect time-out, a read time-out (the longest
// silence while sending or receiving) and a deadline for its whole life, so a
// peer that trickles bytes cannot hold it. Closed by its destructor.
#include <chrono>
#include <cstdint>
#include <optional>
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
    // answers within the time-out (0: the system's own limit). The total
    // time-out (0: none) counts from here: connecting, sending and
    // receiving all end when it has passed.
    static TcpStream connect(const SocketAddress& address, std::chrono::milliseconds connectTimeout,
                             std::chrono::milliseconds readTimeout,
                             std::chrono::milliseconds totalTimeout = std::chrono::milliseconds(0));

    // Adopts a connected stream socket (one end of a socketpair in tests
    // and fuzzing), made non-blocking here; the total time-out counts from
    // here.
    static TcpStream adopt(UniqueFd fd, std::chrono::milliseconds readTimeout,
                           std::chrono::milliseconds totalTimeout = std::chrono::milliseconds(0));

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
    // The end of a connection's life, when it has one.
    struct Deadline {
        std::chrono::steady_clock::time_point at;
        std::chrono::milliseconds total;
    };

    TcpStream(UniqueFd fd, std::chrono::milliseconds readTimeout, std::optional<Deadline> deadline)
        : fd_(std::move(fd)), readTimeout_(readTimeout), deadline_(deadline) {}
    // The poll time-out for one wait: the time-out, or what is left of the
    // deadline when that is shorter (then `byDeadline`); throws once it has
    // passed.
    static int waitMillis(std::chrono::milliseconds timeout, const std::optional<Deadline>& deadline,
                          const char* what, bool& byDeadline);
    [[noreturn]] static void deadlinePassed(const Deadline& deadline, const char* what);
    void checkDeadline(const char* what) const;
    void await(short events, const char* what);

    UniqueFd fd_;
    std::chrono::milliseconds readTimeout_;
    std::optional<Deadline> deadline_;
};

}  // namespace platform::net
