/*
 * Runs a TCP connection on a non-blocking socket and uses poll to put limits on waiting. Both ways
 * of making a stream, connecting to a host or adopting a descriptor, end with a non-blocking
 * socket, which sending and receiving rely on. These try the system call first and wait only when
 * it would block, then try again. Failures surface as IoError with the system's reason.
 */
#include "platform/net/TcpStream.hpp"

#include <fcntl.h>
#include <netdb.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <memory>

namespace platform::net {

namespace {

struct AddrInfoDeleter {
    void operator()(addrinfo* a) const noexcept { freeaddrinfo(a); }
};

// Converts to what poll takes. Zero or less becomes -1, which waits without limit, and a value too
// large for an int is capped: 3000000000 ms becomes 2147483647.
int pollTimeout(std::chrono::milliseconds timeout) {
    if (timeout.count() <= 0) return -1;
    return timeout.count() > 0x7FFFFFFF ? 0x7FFFFFFF : static_cast<int>(timeout.count());
}

std::string reason() { return std::strerror(errno); }

}  // namespace

TcpStream TcpStream::connect(const SocketAddress& address, std::chrono::milliseconds connectTimeout,
                             std::chrono::milliseconds readTimeout) {
    addrinfo hints{};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    addrinfo* found = nullptr;
    const std::string port = std::to_string(address.port);
    if (const int rc = getaddrinfo(address.host.c_str(), port.c_str(), &hints, &found); rc != 0)
        throw IoError("cannot resolve " + address.host + ": " + gai_strerror(rc));
    // Owns the list from here on, so it is freed on return and on throw alike.
    const std::unique_ptr<addrinfo, AddrInfoDeleter> list(found);
    std::string last = "no address";
    for (const addrinfo* a = list.get(); a != nullptr; a = a->ai_next) {
        // Non-blocking from the start, so connect returns at once and the poll below sets the
        // limit. Each failed attempt closes its socket when fd leaves the scope.
        UniqueFd fd(::socket(a->ai_family, a->ai_socktype | SOCK_CLOEXEC | SOCK_NONBLOCK, a->ai_protocol));
        if (!fd) {
            last = reason();
            continue;
        }
        if (::connect(fd.get(), a->ai_addr, a->ai_addrlen) != 0) {
            if (errno != EINPROGRESS) {
                last = reason();
                continue;
            }
            pollfd p{fd.get(), POLLOUT, 0};
            // The time-out holds for each address, not for the whole call: three silent addresses
            // at 5 seconds each take about 15 seconds.
            const int ready = ::poll(&p, 1, pollTimeout(connectTimeout));
            if (ready == 0) {
                last = "connect timed out";
                continue;
            }
            // Being writable only says that the attempt has ended. SO_ERROR tells how: 0 means
            // connected, anything else is the error.
            int error = 0;
            socklen_t size = sizeof error;
            if (ready < 0 || ::getsockopt(fd.get(), SOL_SOCKET, SO_ERROR, &error, &size) != 0 || error != 0) {
                last = std::strerror(error != 0 ? error : errno);
                continue;
            }
        }
        return TcpStream(std::move(fd), readTimeout);
    }
    throw IoError("cannot connect to " + address.toString() + ": " + last);
}

TcpStream TcpStream::adopt(UniqueFd fd, std::chrono::milliseconds readTimeout) {
    const int flags = ::fcntl(fd.get(), F_GETFL);
    // Adds the flag to those already set, so the descriptor's other status flags are kept.
    if (flags < 0 || ::fcntl(fd.get(), F_SETFL, flags | O_NONBLOCK) != 0) throw IoError("fcntl failed: " + reason());
    return TcpStream(std::move(fd), readTimeout);
}

void TcpStream::await(short events, const char* what) {
    pollfd p{fd_.get(), events, 0};
    int ready;
    // A signal only interrupts the wait; poll is then started again with the full time-out.
    do ready = ::poll(&p, 1, pollTimeout(readTimeout_));
    while (ready < 0 && errno == EINTR);
    if (ready == 0) throw IoError(std::string(what) + " timed out");
    if (ready < 0) throw IoError(std::string(what) + " failed: " + reason());
}

void TcpStream::writeAll(std::span<const std::uint8_t> bytes) {
    while (!bytes.empty()) {
        // MSG_NOSIGNAL turns a connection closed by the peer into an error here instead of a
        // SIGPIPE that could end the process.
        const ssize_t n = ::send(fd_.get(), bytes.data(), bytes.size(), MSG_NOSIGNAL);
        if (n < 0) {
            if (errno == EAGAIN || errno == EWOULDBLOCK) {
                await(POLLOUT, "sending");
                continue;
            }
            if (errno == EINTR) continue;
            throw IoError("sending failed: " + reason());
        }
        // send may take only part of the data. If it takes 600 of 1000 bytes, the next round sends
        // the remaining 400.
        bytes = bytes.subspan(static_cast<std::size_t>(n));
    }
}

void TcpStream::shutdownWrite() {
    if (::shutdown(fd_.get(), SHUT_WR) != 0) throw IoError("shutdown failed: " + reason());
}

std::size_t TcpStream::read(std::span<std::uint8_t> buffer) {
    while (true) {
        const ssize_t n = ::recv(fd_.get(), buffer.data(), buffer.size(), 0);
        if (n >= 0) return static_cast<std::size_t>(n);
        if (errno == EAGAIN || errno == EWOULDBLOCK) {
            await(POLLIN, "reading");
            continue;
        }
        if (errno == EINTR) continue;
        throw IoError("reading failed: " + reason());
    }
}

bool TcpStream::readFully(std::span<std::uint8_t> buffer) {
    while (!buffer.empty()) {
        const std::size_t n = read(buffer);
        // The stream ended early. Bytes received before that are already in the caller's buffer,
        // but their number is not reported.
        if (n == 0) return false;
        buffer = buffer.subspan(n);
    }
    return true;
}

}  // namespace platform::net
