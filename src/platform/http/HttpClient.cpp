/*
 * Performs one HTTP exchange per call on a libcurl easy handle and turns the outcome into a
 * Response or an exception. send checks the request, hands curl pointers to a Transfer on its own
 * stack and blocks until the exchange ends. Meanwhile curl calls back with header lines, body
 * pieces and progress, and the callbacks fill the Transfer and enforce the limits. What fails
 * inside a callback is stored there and raised after curl returns, ahead of curl's own error code.
 * The shorthand methods only build a Request for send.
 */
#include "platform/http/HttpClient.hpp"

#include "platform/Ascii.hpp"
#include "platform/Narrow.hpp"

#include <curl/curl.h>

#include <charconv>
#include <chrono>
#include <exception>
#include <memory>
#include <mutex>

namespace platform::http {

namespace {

// An exception leaves the once_flag unset, so after a failed initialisation the next send tries
// again.
void globalInit() {
    static std::once_flag once;
    std::call_once(once, [] {
        if (curl_global_init(CURL_GLOBAL_DEFAULT) != CURLE_OK) throw HttpError("curl_global_init failed");
    });
}

struct EasyDeleter {
    void operator()(CURL* c) const noexcept { curl_easy_cleanup(c); }
};
struct ListDeleter {
    void operator()(curl_slist* l) const noexcept { curl_slist_free_all(l); }
};

using platform::ascii::equalsIgnoreCase;

// The state that curl's callbacks reach through their user pointer. It borrows the options and the
// URL, so it must not outlive the client and the request.
struct Transfer {
    Response response;
    const Options* options = nullptr;
    std::string_view url;
    std::uint64_t headerBytes = 0;
    // A failure inside a callback: kept here and raised once curl has
    // returned, since no exception may unwind through curl's C frames.
    std::exception_ptr failure;
    // Set just before onProgress aborts for silence, so that send can tell this abort from other
    // errors.
    bool stalled = false;
    bool connected = false;
    std::chrono::steady_clock::time_point lastActivity = std::chrono::steady_clock::now();
    // Byte counts at the last progress call; a change in either counts as activity.
    curl_off_t seenDown = 0;
    curl_off_t seenUp = 0;

    void touch() { lastActivity = std::chrono::steady_clock::now(); }
};

// Runs a callback's work; a failure is stored and `failed` returned, which
// makes curl abort the transfer.
template <class Work>
auto guarded(Transfer& t, auto failed, Work&& work) noexcept -> decltype(failed) {
    try {
        return work();
    } catch (...) {
        // The first failure is kept; one from a later callback does not replace it.
        if (!t.failure) t.failure = std::current_exception();
        return failed;
    }
}

// The body arrives in pieces of varying size. Returning fewer bytes than were offered tells curl
// to abort, hence the 0 for a failure.
std::size_t onBody(char* data, std::size_t size, std::size_t count, void* user) {
    auto& t = *static_cast<Transfer*>(user);
    return guarded(t, std::size_t{0}, [&] {
        const std::size_t n = size * count;
        t.touch();
        // Counts the bytes received, so the cap also holds when the server declares no length. The
        // test comes before the insert, so the body never grows past the cap.
        if (t.response.body.size() + n > t.options->maxBodyBytes) {
            throw HttpError("response body of " + std::string(t.url) + " exceeds " +
                            std::to_string(t.options->maxBodyBytes) + " bytes");
        }
        t.response.body.insert(t.response.body.end(), data, data + n);
        return n;
    });
}

// Called once for each complete header line, the status line and the closing blank line included.
std::size_t onHeader(char* data, std::size_t size, std::size_t count, void* user) {
    auto& t = *static_cast<Transfer*>(user);
    return guarded(t, std::size_t{0}, [&] {
        const std::size_t n = size * count;
        t.touch();
        // Not reset at a new status line, so the cap covers all responses of a redirect chain
        // together.
        t.headerBytes += n;
        if (t.headerBytes > t.options->maxHeaderBytes) {
            throw HttpError("response headers of " + std::string(t.url) + " exceed " +
                            std::to_string(t.options->maxHeaderBytes) + " bytes");
        }
        std::string_view line(data, n);
        if (line.starts_with("HTTP/")) {
            // A new response (after a redirect or 100 Continue): "HTTP/1.1 404 Not Found".
            t.response.headers.clear();
            line = platform::ascii::trim(line);
            const auto code = line.find(' ');
            // The reason follows the second blank: in "HTTP/1.1 404 Not Found" the blanks are at 8
            // and 12, so it starts at 13. With one blank only, it stays empty.
            const auto reason = code == std::string_view::npos ? code : line.find(' ', code + 1);
            t.response.reason = reason == std::string_view::npos ? "" : std::string(line.substr(reason + 1));
            return n;
        }
        auto colon = line.find(':');
        // Splits at the first colon, so a value may hold more of them. The blank line that ends
        // the headers has none and adds nothing.
        if (colon != std::string_view::npos && colon > 0) {
            t.response.headers.emplace_back(std::string(platform::ascii::trim(line.substr(0, colon))),
                                            std::string(platform::ascii::trim(line.substr(colon + 1))));
        }
        return n;
    });
}

// Connected: the silence clock starts now.
int onConnected(void* user, char*, char*, int, int) {
    auto& t = *static_cast<Transfer*>(user);
    // onProgress ignores silence until this is set; before that the connect time-out applies.
    t.connected = true;
    t.touch();
    return CURL_PREREQFUNC_OK;
}

// curl calls this regularly even while no data moves, which is how silence gets noticed. Any
// nonzero result aborts the transfer.
int onProgress(void* user, curl_off_t, curl_off_t down, curl_off_t, curl_off_t up) {
    auto& t = *static_cast<Transfer*>(user);
    return guarded(t, 1, [&] {
        if (down != t.seenDown || up != t.seenUp) {
            t.seenDown = down;
            t.seenUp = up;
            t.touch();
        }
        const auto limit = t.options->readTimeout;
        // A limit of 0 switches the check off. The clock is steady, so a change of the system time
        // cannot trip it.
        if (t.connected && limit.count() > 0 && std::chrono::steady_clock::now() - t.lastActivity > limit) {
            t.stalled = true;
            return 1;  // aborts the transfer
        }
        return 0;
    });
}

// curl_easy_setopt is variadic and reads the value by the option's type, so callers must pass
// exactly a long, a curl_off_t or a pointer; a plain int would be read wrongly.
void set(CURL* curl, CURLoption option, auto value) {
    if (curl_easy_setopt(curl, option, value) != CURLE_OK) {
        throw HttpError("curl_easy_setopt failed for option " + std::to_string(static_cast<int>(option)));
    }
}

}  // namespace

std::optional<std::string> Response::header(std::string_view name) const {
    for (const auto& [key, value] : headers) {
        if (equalsIgnoreCase(key, name)) return value;
    }
    return std::nullopt;
}

std::optional<std::int64_t> Response::contentLength() const {
    auto text = header("Content-Length");
    if (!text || text->empty()) return std::nullopt;
    std::int64_t value = 0;
    auto [end, ec] = std::from_chars(text->data(), text->data() + text->size(), value);
    // The whole text must be one number from 0 up: "12a" stops early, "-1" is negative, "+5" does
    // not parse and an overflow sets ec, so each gives no length.
    if (ec != std::errc() || end != text->data() + text->size() || value < 0) return std::nullopt;
    return value;
}

std::optional<std::string> Response::contentType() const { return header("Content-Type"); }

std::optional<std::string> Response::contentEncoding() const { return header("Content-Encoding"); }

Response HttpClient::send(const Request& request) const {
    globalInit();
    const bool isHead = request.method == "HEAD";
    const bool isPost = request.method == "POST";
    // Methods are compared with their case, so "get" is refused.
    if (!isHead && !isPost && request.method != "GET") throw HttpError("unsupported HTTP method " + request.method);
    // curl reads the URL as a C string and would silently stop at an embedded NUL.
    if (request.url.find('\0') != std::string::npos) throw HttpError("malformed URL");

    std::unique_ptr<CURL, EasyDeleter> curl(curl_easy_init());
    if (!curl) throw HttpError("curl_easy_init failed");
    CURL* c = curl.get();
    Transfer transfer;
    transfer.options = &options_;
    transfer.url = request.url;
    // Starts empty, so a first character after the transfer means that curl wrote a message.
    char errorBuffer[CURL_ERROR_SIZE] = {};

    set(c, CURLOPT_URL, request.url.c_str());
    set(c, CURLOPT_PROTOCOLS_STR, "http,https");
    set(c, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
    set(c, CURLOPT_NOSIGNAL, 1L);
    set(c, CURLOPT_ERRORBUFFER, errorBuffer);
    set(c, CURLOPT_CONNECTTIMEOUT_MS, narrow<long>(options_.connectTimeout.count(), "connect time-out"));
    set(c, CURLOPT_TIMEOUT_MS, narrow<long>(options_.totalTimeout.count(), "total time-out"));
    set(c, CURLOPT_PREREQFUNCTION, &onConnected);
    set(c, CURLOPT_PREREQDATA, &transfer);
    set(c, CURLOPT_NOPROGRESS, 0L);
    set(c, CURLOPT_XFERINFOFUNCTION, &onProgress);
    set(c, CURLOPT_XFERINFODATA, &transfer);
    set(c, CURLOPT_FOLLOWLOCATION, options_.maxRedirects > 0 ? 1L : 0L);
    set(c, CURLOPT_MAXREDIRS, options_.maxRedirects);
    // A HEAD reply's length describes a body that never comes.
    if (!isHead) {
        set(c, CURLOPT_MAXFILESIZE_LARGE, narrow<curl_off_t>(options_.maxBodyBytes, "body size cap"));
    }
    set(c, CURLOPT_WRITEFUNCTION, &onBody);
    set(c, CURLOPT_WRITEDATA, &transfer);
    set(c, CURLOPT_HEADERFUNCTION, &onHeader);
    set(c, CURLOPT_HEADERDATA, &transfer);
    // Makes curl send HEAD and not wait for a body. GET is curl's default and needs no option.
    if (isHead) set(c, CURLOPT_NOBODY, 1L);
    // curl does not copy the body but reads it during the transfer, so the request must stay
    // unchanged until then. An empty body is passed as "", because with a null pointer curl would
    // ask a read callback for the data.
    if (isPost) {
        set(c, CURLOPT_POST, 1L);
        set(c, CURLOPT_POSTFIELDSIZE_LARGE, narrow<curl_off_t>(request.body.size(), "request body"));
        set(c, CURLOPT_POSTFIELDS, request.body.empty() ? "" : reinterpret_cast<const char*>(request.body.data()));
    }

    std::unique_ptr<curl_slist, ListDeleter> headers;
    auto addHeader = [&](const std::string& line) {
        // Appending returns the head of the list, which is the same pointer unless the list was
        // empty. It is therefore released before the reset, which would otherwise free the list
        // just extended. If appending fails, the old list is still owned and gets freed.
        curl_slist* next = curl_slist_append(headers.get(), line.c_str());
        if (!next) throw std::bad_alloc();
        (void)headers.release();
        headers.reset(next);
    };
    bool hasContentType = false;
    for (const auto& [name, value] : request.headers) {
        // A line break in a header would let the caller's value start a new header.
        if (name.find_first_of("\r\n:") != std::string::npos || value.find_first_of("\r\n") != std::string::npos ||
            name.empty()) {
            throw HttpError("malformed HTTP header " + name);
        }
        // For curl, "Name:" removes a header and "Name;" sends it with no value, so an empty value
        // needs the semicolon.
        if (equalsIgnoreCase(name, "Content-Type")) hasContentType = true;
        addHeader(value.empty() ? name + ";" : name + ": " + value);
    }
    if (isPost) {
        if (!hasContentType) addHeader("Content-Type:");  // no form type made up by curl
        // Drops the "Expect: 100-continue" that curl may add to larger bodies, so the body goes
        // out without waiting for an interim reply.
        addHeader("Expect:");
    }
    // curl keeps only the pointer, so the list has to live until the transfer is over.
    if (headers) set(c, CURLOPT_HTTPHEADER, headers.get());

    const CURLcode rc = curl_easy_perform(c);
    // An abort by a callback also gives an error code, but a general one. The stored failure and
    // the stall are therefore looked at before the plain test of rc.
    if (transfer.failure) std::rethrow_exception(transfer.failure);
    // The result of the MAXFILESIZE option, set above; the message matches the one onBody throws
    // for the same cap.
    if (rc == CURLE_FILESIZE_EXCEEDED) {
        throw HttpError("response body of " + request.url + " exceeds " + std::to_string(options_.maxBodyBytes) +
                        " bytes");
    }
    if (transfer.stalled) {
        throw HttpError(request.method + " " + request.url + " failed: no data for " +
                        std::to_string(options_.readTimeout.count()) + " ms");
    }
    if (rc != CURLE_OK) {
        // The buffer names details such as the host; the generic text serves when it is empty.
        std::string detail = errorBuffer[0] ? errorBuffer : curl_easy_strerror(rc);
        throw HttpError(request.method + " " + request.url + " failed: " + detail);
    }
    // curl writes a full long through this pointer, so an int cannot be passed directly.
    long status = 0;
    curl_easy_getinfo(c, CURLINFO_RESPONSE_CODE, &status);
    transfer.response.status = static_cast<int>(status);
    // The text belongs to the handle and is copied before the handle is freed.
    char* effective = nullptr;
    if (curl_easy_getinfo(c, CURLINFO_EFFECTIVE_URL, &effective) == CURLE_OK && effective) {
        transfer.response.url = effective;
    }
    // A member of a local is not moved implicitly; without the move the whole body would be
    // copied.
    return std::move(transfer.response);
}

// The braces fill Request in its declared order: method, URL, headers, body.
Response HttpClient::get(std::string url, Headers headers) const {
    return send({"GET", std::move(url), std::move(headers), {}});
}

Response HttpClient::head(std::string url, Headers headers) const {
    return send({"HEAD", std::move(url), std::move(headers), {}});
}

Response HttpClient::post(std::string url, std::vector<std::uint8_t> body, Headers headers) const {
    return send({"POST", std::move(url), std::move(headers), std::move(body)});
}

}  // namespace platform::http
