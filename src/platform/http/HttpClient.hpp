#pragma once
// The one HTTP client of the program (CRL, OCSP, AIA, time stamps, URL size
// and type). Only http and https are spoken, redirects included; every
// transfer is bounded by a connect time-out, a read time-out (no byte for that
// long), a total deadline, a redirect count and caps on the header and body
// sizes.
#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/IoError.hpp"

namespace platform::http {

using Headers = std::vector<std::pair<std::string, std::string>>;

// A transfer that failed: bad scheme, no connection, time-out, body too large,
// broken response. An I/O failure like any other.
class HttpError : public IoError {
public:
    using IoError::IoError;
};

// Time limits in milliseconds; 0 sets no limit of our own (a connection
// attempt still ends with the system's, at most five minutes).
struct Options {
    std::chrono::milliseconds connectTimeout{10'000};
    // The longest silence once connected: no byte sent or received. Checked
    // at least once a second.
    std::chrono::milliseconds readTimeout{30'000};
    // The whole exchange, redirects included: a peer that trickles bytes
    // never trips the read time-out.
    std::chrono::milliseconds totalTimeout{300'000};
    std::uint64_t maxBodyBytes = 32ull << 20;
    std::uint64_t maxHeaderBytes = 256ull << 10;  // all header lines of one exchange
    long maxRedirects = 5;  // 0: redirects are answered, not followed
};

struct Request {
    std::string method = "GET";  // GET, HEAD or POST
    std::string url;
    Headers headers;
    std::vector<std::uint8_t> body;  // POST only
};

struct Response {
    int status = 0;
    std::string reason;  // the status line's reason phrase ("Not Found"); empty when none was sent
    Headers headers;  // of the last response, in order, names as sent
    std::vector<std::uint8_t> body;
    std::string url;  // where the last redirect led

    // First header of that name, letters in any case.
    std::optional<std::string> header(std::string_view name) const;
    // Content-Length when present and well formed.
    std::optional<std::int64_t> contentLength() const;
    std::optional<std::string> contentType() const;
    std::optional<std::string> contentEncoding() const;
};

class HttpClient {
public:
    explicit HttpClient(Options options = {}) : options_(options) {}

    // A status of 400 and above is a response, not an HttpError.
    Response send(const Request& request) const;

    Response get(std::string url, Headers headers = {}) const;
    Response head(std::string url, Headers headers = {}) const;
    Response post(std::string url, std::vector<std::uint8_t> body, Headers headers) const;

    const Options& options() const noexcept { return options_; }

private:
    Options options_;
};

}  // namespace platform::http
