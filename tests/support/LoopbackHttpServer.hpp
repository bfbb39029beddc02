#pragma once
// A tiny HTTP/1.1 server on 127.0.0.1 (port chosen by the system) for tests.
// Connections are served one at a time on a background thread; every
// response closes its connection. Stopped and joined by the destructor.
#include <atomic>
#include <chrono>
#include <functional>
#include <map>
#include <string>

#include "support/LoopbackListener.hpp"

namespace testenv {

struct HttpRequestSeen {
    std::string method;
    std::string target;                         // path and query as sent
    std::map<std::string, std::string> headers;  // names lower-cased
    std::string body;
};

class LoopbackHttpServer {
public:
    // The handler returns the raw bytes to send back (status line included);
    // it may sleep to play a stalled peer.
    using Handler = std::function<std::string(const HttpRequestSeen&)>;

    explicit LoopbackHttpServer(Handler handler);
    LoopbackHttpServer(const LoopbackHttpServer&) = delete;
    LoopbackHttpServer& operator=(const LoopbackHttpServer&) = delete;

    int port() const { return listener_.port(); }

    // Sends every later reply one byte per gap, as a peer that trickles
    // data (zero: at once).
    void trickle(std::chrono::milliseconds gap) { trickleGap_ = gap; }
    std::string url(const std::string& path = "/") const;

    // A complete response with the given status, headers and body.
    static std::string response(int status, const std::string& body,
                                const std::map<std::string, std::string>& headers = {});

private:
    void serve(int fd);

    Handler handler_;
    std::atomic<std::chrono::milliseconds> trickleGap_{std::chrono::milliseconds(0)};
    LoopbackListener listener_;  // last: its thread uses the members above
};

}  // namespace testenv
