/*
 * Runs a non-blocking TCP socket under two limits, a time-out for one wait and an optional
 * deadline for the whole connection. Both connect and adopt fix the deadline once and store it, so
 * later sends and reads share what is left of it. Sending and reading try the system call first
 * and wait in await only when the kernel has no room or no data. Each wait gets its length from
 * waitMillis, which picks the nearer limit. Failures and time-outs surface as IoError.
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

// Zero or less becomes -1, which poll takes as no limit. Larger values are cut to 0x7FFFFFFF so
// that the cast to int cannot change them.
int pollTimeout(std::chrono::milliseconds timeout) {
    if (timeout.count() <= 0) return -1;
    return timeout.count() > 0x7FFFFFFF ? 0x7FFFFFFF : static_cast<int>(timeout.count());
}

// A template because Deadline is private to TcpStream: this free function cannot name it, but the
// member functions can pass it in.
template <class Deadline>
std::optional<Deadline> deadlineAfter(std::chrono::milliseconds total) {
    if (total.count() <= 0) return std::nullopt;
    return Deadline{std::chrono::steady_clock::now() + total, total};
}

// Reads errno, so it must run before any other call that could overwrite it.
std::string reason() { return std::strerror(errno); }

}  // namespace

// The message gives the whole allowance, not the last wait: with a total of 30000 a late read
// reports "took longer than 30000 ms". Plain read time-outs carry no such figure.
void TcpStream::deadlinePassed(const Deadline& deadline, const char* what) {
    throw IoError(std::string(what) + " timed out: the exchange took longer than " +
                  std::to_string(deadline.total.count()) + " ms");
}

int TcpStream::waitMillis(std::chrono::milliseconds timeout, const std::optional<Deadline>& deadline,
                          const char* what, bool& byDeadline) {
    byDeadline = false;
    if (!deadline) return pollTimeout(timeout);
    // Rounded up, so the last fraction of a millisecond is still waited for: 0.4 ms left gives 1,
    // where truncation would give 0 and end the exchange early.
    const auto left =
        std::chrono::ceil<std::chrono::milliseconds>(deadline->at - std::chrono::steady_clock::now());
    if (left.count() <= 0) deadlinePassed(*deadline, what);
    // With a time-out of 5000 ms and 1200 ms left, the result is 1200 and byDeadline is true. A
    // time-out of 0 sets no limit of its own, so the deadline decides then too.
    if (timeout.count() > 0 && timeout <= left) return pollTimeout(timeout);
    byDeadline = true;
    return pollTimeout(left);
}

TcpStream TcpStream::connect(const SocketAddress& address, std::chrono::milliseconds connectTimeout,
                             std::chrono::milliseconds readTimeout, std::chrono::milliseconds totalTimeout) {
    // Taken before the name lookup, so time spent resolving counts against the total.
    const auto deadline = deadlineAfter<Deadline>(totalTimeout);
    addrinfo hints{};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    addrinfo* found = nullptr;
    const std::string port = std::to_string(address.port);
    if (const int rc = getaddrinfo(address.host.c_str(), port.c_str(), &hints, &found); rc != 0)
        throw IoError("cannot resolve " + address.host + ": " + gai_strerror(rc));
    const std::unique_ptr<addrinfo, AddrInfoDeleter> list(found);
    std::string last = "no address";
    // The connect time-out applies to each address afresh: three silent addresses at 2000 ms can
    // take 6000 ms unless the deadline comes first. Only the last address's failure reaches the
    // final message.
    for (const addrinfo* a = list.get(); a != nullptr; a = a->ai_next) {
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
            bool byDeadline = false;
            const int ready = ::poll(&p, 1, waitMillis(connectTimeout, deadline, "connecting", byDeadline));
            if (ready == 0) {
                // A passed deadline ends the whole attempt, while an ordinary time-out moves on to
                // the next address.
                if (byDeadline) deadlinePassed(*deadline, "connecting");
                last = "connect timed out";
                continue;
            }
            int error = 0;
            socklen_t size = sizeof error;
            // A refused connection also wakes poll, so SO_ERROR has to tell success from failure.
            // When poll or getsockopt itself fails, error is still 0 and errno holds the cause.
            if (ready < 0 || ::getsockopt(fd.get(), SOL_SOCKET, SO_ERROR, &error, &size) != 0 || error != 0) {
                last = std::strerror(error != 0 ? error : errno);
                continue;
            }
        }
        return TcpStream(std::move(fd), readTimeout, deadline);
    }
    throw IoError("cannot connect to " + address.toString() + ": " + last);
}

TcpStream TcpStream::adopt(UniqueFd fd, std::chrono::milliseconds readTimeout, std::chrono::milliseconds totalTimeout) {
    // The existing flags are kept and O_NONBLOCK added. On a blocking socket, send and recv would
    // wait inside the kernel, where neither limit applies.
    const int flags = ::fcntl(fd.get(), F_GETFL);
    if (flags < 0 || ::fcntl(fd.get(), F_SETFL, flags | O_NONBLOCK) != 0) throw IoError("fcntl failed: " + reason());
    return TcpStream(std::move(fd), readTimeout, deadlineAfter<Deadline>(totalTimeout));
}

void TcpStream::checkDeadline(const char* what) const {
    // A peer that always has a byte ready never makes us wait.
    if (deadline_ && std::chrono::steady_clock::now() >= deadline_->at) deadlinePassed(*deadline_, what);
}

// Returning means only that poll reported something, possibly an error or hang-up; the caller's
// next send or recv finds out which. After a signal the wait is computed again: the read time-out
// starts over, the deadline does not.
void TcpStream::await(short events, const char* what) {
    pollfd p{fd_.get(), events, 0};
    while (true) {
        bool byDeadline = false;
        const int ready = ::poll(&p, 1, waitMillis(readTimeout_, deadline_, what, byDeadline));
        if (ready > 0) return;
        if (ready == 0) {
            if (byDeadline) deadlinePassed(*deadline_, what);
            throw IoError(std::string(what) + " timed out");
        }
        if (errno != EINTR) throw IoError(std::string(what) + " failed: " + reason());
    }
}

void TcpStream::writeAll(std::span<const std::uint8_t> bytes) {
    while (!bytes.empty()) {
        checkDeadline("sending");
        // MSG_NOSIGNAL turns a write to a closed connection into an EPIPE error instead of a
        // SIGPIPE that could end the process. The kernel may accept only part of the bytes, so the
        // loop carries on with the rest.
        const ssize_t n = ::send(fd_.get(), bytes.data(), bytes.size(), MSG_NOSIGNAL);
        if (n < 0) {
            if (errno == EAGAIN || errno == EWOULDBLOCK) {
                await(POLLOUT, "sending");
                continue;
            }
            if (errno == EINTR) continue;
            throw IoError("sending failed: " + reason());
        }
        bytes = bytes.subspan(static_cast<std::size_t>(n));
    }
}

void TcpStream::shutdownWrite() {
    if (::shutdown(fd_.get(), SHUT_WR) != 0) throw IoError("shutdown failed: " + reason());
}

std::size_t TcpStream::read(std::span<std::uint8_t> buffer) {
    while (true) {
        checkDeadline("reading");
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

// On false, the bytes that arrived before the end are already in the buffer, but their number is
// not reported. An empty buffer gives true without touching the socket.
bool TcpStream::readFully(std::span<std::uint8_t> buffer) {
    while (!buffer.empty()) {
        const std::size_t n = read(buffer);
        if (n == 0) return false;
        buffer = buffer.subspan(n);
    }
    return true;
}

}  // namespace platform::net
