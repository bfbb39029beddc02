#pragma once
// A tiny TCP server on 127.0.0.1 (port chosen by the system) for tests of
// request/reply peers: it reads what a client sends up to the client's
// half-close (or a frame of the RFC 3161 TCP protocol), answers with the
// handler's bytes and closes. One connection at a time on a background
// thread; stopped and joined by the destructor.
#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <string>

#include "support/LoopbackListener.hpp"

namespace testenv {

// How a reply goes out: `burst` bytes at once, then (when `interval` is set)
// the rest one byte per interval, as a peer that trickles; sending stops
// when the client goes away.
struct ReplyPace {
    std::size_t burst = 0;
    std::chrono::milliseconds interval{0};
};

class LoopbackTcpServer {
public:
    // The bytes received in, the bytes to send back out; it may sleep to play
    // a stalled peer.
    using Handler = std::function<std::string(const std::string& received)>;

    enum class Reading {
        ToEnd,  // until the client closes its sending side
        Frame,  // one RFC 3161 TCP frame: 4-byte length, flag, the rest
    };

    using Pace = ReplyPace;

    explicit LoopbackTcpServer(Handler handler, Reading reading = Reading::ToEnd, Pace pace = {});
    LoopbackTcpServer(const LoopbackTcpServer&) = delete;
    LoopbackTcpServer& operator=(const LoopbackTcpServer&) = delete;

    int port() const { return listener_.port(); }
    // Connections served so far.
    int served() const { return served_; }

    // A frame of the RFC 3161 TCP protocol around bytes.
    static std::string frame(std::uint8_t flag, const std::string& bytes);
    // The bytes of a frame (the flag in `flag`); throws when it is none.
    static std::string unframe(const std::string& frame, std::uint8_t* flag = nullptr);

private:
    void serve(int fd);

    Handler handler_;
    Reading reading_;
    Pace pace_;
    std::atomic<int> served_{0};
    LoopbackListener listener_;  // last: its thread uses the members above
};

}  // namespace testenv
