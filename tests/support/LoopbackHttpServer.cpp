/*
 * Answers HTTP requests on the loopback address with whatever a test's handler returns. For a
 * connection, serve reads one request through readRequest, hands it to the handler and sends the
 * returned string unchanged, so the handler supplies the whole reply, for which response is the
 * helper. A request that breaks off early gets no reply, and the handler is not called.
 */
#include "support/LoopbackHttpServer.hpp"

#include <sys/socket.h>

#include <cctype>
#include <string>
#include <thread>

namespace testenv {

namespace {

bool readRequest(int fd, HttpRequestSeen& out) {
    std::string data;
    char buffer[4096];
    std::size_t headerEnd;
    while ((headerEnd = data.find("\r\n\r\n")) == std::string::npos) {
        ssize_t n = ::recv(fd, buffer, sizeof buffer, 0);
        if (n <= 0) return false;
        data.append(buffer, static_cast<std::size_t>(n));
    }
    std::string head = data.substr(0, headerEnd);
    // The reads that found the blank line may already have brought part of the body.
    std::string rest = data.substr(headerEnd + 4);
    auto lineEnd = head.find("\r\n");
    std::string requestLine = head.substr(0, lineEnd);
    auto sp1 = requestLine.find(' ');
    auto sp2 = requestLine.find(' ', sp1 + 1);
    out.method = requestLine.substr(0, sp1);
    // For "POST /tsa HTTP/1.1" the spaces are at 4 and 9, so the target is the 4 characters from
    // 5, "/tsa".
    out.target = requestLine.substr(sp1 + 1, sp2 - sp1 - 1);
    std::size_t pos = lineEnd == std::string::npos ? head.size() : lineEnd + 2;
    while (pos < head.size()) {
        auto next = head.find("\r\n", pos);
        if (next == std::string::npos) next = head.size();
        std::string line = head.substr(pos, next - pos);
        auto colon = line.find(':');
        if (colon != std::string::npos) {
            std::string name = line.substr(0, colon);
            // Names are stored in lower case, so handlers and the content-length lookup below must
            // use that form.
            for (auto& ch : name) ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
            std::string value = line.substr(colon + 1);
            while (!value.empty() && value.front() == ' ') value.erase(0, 1);
            out.headers[name] = value;
        }
        pos = next + 2;
    }
    std::size_t length = 0;
    if (auto it = out.headers.find("content-length"); it != out.headers.end()) length = std::stoul(it->second);
    while (rest.size() < length) {
        ssize_t n = ::recv(fd, buffer, sizeof buffer, 0);
        if (n <= 0) return false;
        rest.append(buffer, static_cast<std::size_t>(n));
    }
    out.body = rest.substr(0, length);
    return true;
}

}  // namespace

LoopbackHttpServer::LoopbackHttpServer(Handler handler)
    : handler_(std::move(handler)), listener_([this](int fd) { serve(fd); }) {}

std::string LoopbackHttpServer::url(const std::string& path) const {
    return "http://127.0.0.1:" + std::to_string(port()) + path;
}

std::string LoopbackHttpServer::response(int status, const std::string& body,
                                         const std::map<std::string, std::string>& headers) {
    std::string out = "HTTP/1.1 " + std::to_string(status) + " X\r\n";
    bool hasLength = false;
    for (const auto& [name, value] : headers) {
        out += name + ": " + value + "\r\n";
        // A length given by the caller is kept even if it differs from the body's; the name must
        // be spelled exactly like this.
        if (name == "Content-Length") hasLength = true;
    }
    if (!hasLength) out += "Content-Length: " + std::to_string(body.size()) + "\r\n";
    out += "Connection: close\r\n\r\n" + body;
    return out;
}

void LoopbackHttpServer::serve(int fd) {
    HttpRequestSeen request;
    if (!readRequest(fd, request)) return;
    std::string reply = handler_(request);
    const auto gap = trickleGap_.load();
    std::size_t sent = 0;
    while (sent < reply.size() && !listener_.stopping()) {
        // With a gap set, one byte goes out at a time: 50 bytes at 10 ms take at least half a
        // second. stopping is asked between sends, so a slow reply can be cut short.
        const std::size_t chunk = gap.count() > 0 ? 1 : reply.size() - sent;
        // A client that has hung up yields an error here instead of a SIGPIPE, which by default
        // would end the test process.
        ssize_t n = ::send(fd, reply.data() + sent, chunk, MSG_NOSIGNAL);
        if (n <= 0) break;
        sent += static_cast<std::size_t>(n);
        if (gap.count() > 0) std::this_thread::sleep_for(gap);
    }
}

}  // namespace testenv
