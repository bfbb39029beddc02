/*
 * Answers each TCP connection with bytes that a test's handler computes. The listener's background
 * thread calls serve, which reads the request to the client's half-close or as one length-prefixed
 * frame, passes it to the handler and paces the reply. The static frame and unframe build and open
 * the same framing on the test's side.
 */
#include "support/LoopbackTcpServer.hpp"

#include <poll.h>
#include <sys/socket.h>

#include <algorithm>
#include <stdexcept>
#include <thread>

namespace testenv {

namespace {

// Reads up to `want` bytes (or to the end when want is npos), giving up
// after a few seconds of silence so a broken client cannot hang a test.
bool readSome(int fd, std::string& into, std::size_t want) {
    char buffer[4096];
    // `want` is the total size of `into`, not an extra amount: serve asks for 5 and then for 4 +
    // length, so a frame of length 1 is already complete at the second call.
    while (want == std::string::npos || into.size() < want) {
        pollfd p{fd, POLLIN, 0};
        if (::poll(&p, 1, 5000) <= 0) return false;
        const std::size_t room = want == std::string::npos ? sizeof buffer : std::min(sizeof buffer, want - into.size());
        const ssize_t n = ::recv(fd, buffer, room, 0);
        if (n < 0) return false;
        // A close is a proper end only when reading to the end; within a frame it means the
        // request was cut short.
        if (n == 0) return want == std::string::npos;
        into.append(buffer, static_cast<std::size_t>(n));
    }
    return true;
}

}  // namespace

LoopbackTcpServer::LoopbackTcpServer(Handler handler, Reading reading, Pace pace)
    : handler_(std::move(handler)), reading_(reading), pace_(pace), listener_([this](int fd) { serve(fd); }) {}

std::string LoopbackTcpServer::frame(std::uint8_t flag, const std::string& bytes) {
    // The length counts the flag too: 3 bytes give 00 00 00 04, the flag, then the bytes, 8 in
    // all.
    const auto length = static_cast<std::uint32_t>(bytes.size() + 1);
    std::string out;
    for (int shift = 24; shift >= 0; shift -= 8) out += static_cast<char>((length >> shift) & 0xFF);
    out += static_cast<char>(flag);
    return out + bytes;
}

std::string LoopbackTcpServer::unframe(const std::string& frame, std::uint8_t* flag) {
    if (frame.size() < 5) throw std::runtime_error("no frame header");
    std::uint32_t length = 0;
    for (int i = 0; i < 4; ++i) length = (length << 8) | static_cast<std::uint8_t>(frame[static_cast<std::size_t>(i)]);
    if (length == 0 || frame.size() != 4 + std::size_t{length}) throw std::runtime_error("frame length mismatch");
    if (flag) *flag = static_cast<std::uint8_t>(frame[4]);
    return frame.substr(5);
}

void LoopbackTcpServer::serve(int fd) {
    std::string received;
    bool complete;
    if (reading_ == Reading::Frame) {
        complete = readSome(fd, received, 5);
        if (complete) {
            std::uint32_t length = 0;
            for (int i = 0; i < 4; ++i)
                length = (length << 8) | static_cast<std::uint8_t>(received[static_cast<std::size_t>(i)]);
            complete = length > 0 && length < (1u << 24) && readSome(fd, received, 4 + std::size_t{length});
        }
    } else {
        complete = readSome(fd, received, std::string::npos);
    }
    if (complete) {
        const std::string reply = handler_(received);
        const bool trickle = pace_.interval.count() > 0;
        std::size_t sent = 0;
        while (sent < reply.size() && !listener_.stopping()) {
            if (trickle && sent >= pace_.burst) {
                // Slept in small steps, so stopping the server stays quick.
                const auto next = std::chrono::steady_clock::now() + pace_.interval;
                while (std::chrono::steady_clock::now() < next && !listener_.stopping())
                    std::this_thread::sleep_for(std::chrono::milliseconds(20));
            }
            std::size_t room = reply.size() - sent;
            // With a burst of 10 and a 12-byte reply, 10 bytes go out at once and the last two
            // singly, each after one interval.
            if (trickle) room = sent < pace_.burst ? std::min(room, pace_.burst - sent) : 1;
            // MSG_NOSIGNAL makes a write to a departed client return an error; SIGPIPE would by
            // default end the whole test process.
            const ssize_t n = ::send(fd, reply.data() + sent, room, MSG_NOSIGNAL);
            if (n <= 0) break;
            sent += static_cast<std::size_t>(n);
        }
    }
    // Incomplete requests count as well, though the handler never saw them.
    ++served_;
}

}  // namespace testenv
