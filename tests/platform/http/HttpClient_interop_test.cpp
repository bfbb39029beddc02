/*
 * Drives the HTTP client against servers on the loopback interface, so that what it sends and what
 * it makes of the answers can both be checked. Each server is given a handler that turns the
 * request it saw into a raw response, and many handlers choose the response by the request target.
 * Limits on redirects, body size and time are set in an options object before a client is built
 * from it. The TLS test forks an openssl server instead, and the URL test needs no server.
 */
#include "platform/http/HttpClient.hpp"

#include <gtest/gtest.h>

#include "platform/IoError.hpp"

#include <chrono>
#include <map>
#include <cstdlib>
#include <thread>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include "support/LoopbackHttpServer.hpp"
#include "platform/Uri.hpp"
#include "platform/http/Url.hpp"
#include "support/TestEnv.hpp"

using platform::http::HttpClient;
using platform::http::HttpError;
using testenv::HttpRequestSeen;
using testenv::LoopbackHttpServer;

namespace {

std::string text(const std::vector<std::uint8_t>& bytes) { return {bytes.begin(), bytes.end()}; }
std::vector<std::uint8_t> bytes(std::string_view s) { return {s.begin(), s.end()}; }

// Clears the proxy variables that libcurl reads from the environment; with one set, requests for
// the loopback servers could be sent to a proxy instead.
class HttpClientTest : public ::testing::Test {
protected:
    void SetUp() override {
        for (const char* name : {"http_proxy", "https_proxy", "HTTPS_PROXY", "all_proxy", "ALL_PROXY"}) unsetenv(name);
    }
};

}  // namespace

TEST_F(HttpClientTest, GetHeadAndPost) {
    // The handler overwrites this on each request, so it must be inspected before the next call is
    // made.
    HttpRequestSeen last;
    LoopbackHttpServer server([&](const HttpRequestSeen& r) {
        last = r;
        if (r.method == "POST") return LoopbackHttpServer::response(200, "got " + r.body, {{"Content-Type", "x/y"}});
        return LoopbackHttpServer::response(200, "hello", {{"Content-Type", "text/plain; charset=UTF-8"}});
    });
    HttpClient client;

    auto get = client.get(server.url("/a?b=1"), {{"Accept", "text/plain"}});
    EXPECT_EQ(get.status, 200);
    EXPECT_EQ(text(get.body), "hello");
    EXPECT_EQ(get.contentType(), "text/plain; charset=UTF-8");
    EXPECT_EQ(get.header("content-type"), get.contentType());
    EXPECT_EQ(get.contentLength(), 5);
    EXPECT_EQ(last.target, "/a?b=1");
    EXPECT_EQ(last.headers["accept"], "text/plain");

    // A HEAD answer carries the length of the body that GET would return, here 5 for "hello", but
    // no body follows. The client must not wait for those bytes.
    auto head = client.head(server.url("/h"));
    EXPECT_EQ(last.method, "HEAD");
    EXPECT_EQ(head.contentLength(), 5);
    EXPECT_TRUE(head.body.empty());

    // The length is given explicitly because the second byte is zero, and a string built from the
    // bare literal would stop after one byte.
    std::string binary("\x30\x00\x01", 3);
    auto post = client.post(server.url("/ocsp"), bytes(binary), {{"Content-Type", "application/ocsp-request"}});
    EXPECT_EQ(last.method, "POST");
    EXPECT_EQ(last.body, binary);
    EXPECT_EQ(last.headers["content-type"], "application/ocsp-request");
    EXPECT_EQ(text(post.body), "got " + binary);

    client.post(server.url("/plain"), bytes("x"), {});
    EXPECT_EQ(last.headers.count("content-type"), 0u);  // no form type made up
}

TEST_F(HttpClientTest, ErrorStatusIsAResponse) {
    LoopbackHttpServer server([](const HttpRequestSeen& r) -> std::string {
        // This status line ends right after the code, so the reason must come back empty rather
        // than as a parse failure.
        if (r.target == "/bare") return "HTTP/1.1 200\r\nContent-Length: 0\r\nConnection: close\r\n\r\n";
        // The base64 label is only reported to the caller. The four body bytes must arrive as
        // sent, not decoded.
        return "HTTP/1.1 404 Not Found\r\nContent-Encoding: base64\r\nContent-Length: 4\r\nConnection: close\r\n\r\nnone";
    });
    auto r = HttpClient().get(server.url("/missing"));
    EXPECT_EQ(r.status, 404);
    EXPECT_EQ(r.reason, "Not Found");
    EXPECT_EQ(r.contentEncoding(), "base64");
    EXPECT_EQ(text(r.body), "none");
    auto bare = HttpClient().get(server.url("/bare"));
    EXPECT_EQ(bare.status, 200);
    EXPECT_EQ(bare.reason, "");
    EXPECT_EQ(bare.contentEncoding(), std::nullopt);
}

TEST_F(HttpClientTest, RedirectsAreFollowedWithinTheBound) {
    LoopbackHttpServer server([&](const HttpRequestSeen& r) {
        // /r/N redirects to /r/N-1; /r/0 answers.
        int n = std::stoi(r.target.substr(3));
        // Dropping the three characters of "/r/" leaves the number, so "/r/3" gives 3 and
        // redirects to "/r/2".
        if (n == 0) return LoopbackHttpServer::response(200, "end");
        return LoopbackHttpServer::response(302, "", {{"Location", "/r/" + std::to_string(n - 1)}});
    });
    platform::http::Options options;
    // From /r/3 the hops are /r/2, /r/1 and /r/0, exactly three, so the call succeeds. From /r/4 a
    // fourth hop would be needed, and the call fails.
    options.maxRedirects = 3;
    HttpClient client(options);
    auto r = client.get(server.url("/r/3"));
    EXPECT_EQ(text(r.body), "end");
    EXPECT_EQ(r.url, server.url("/r/0"));
    EXPECT_THROW(client.get(server.url("/r/4")), HttpError);

    // Zero turns following off instead of making the first redirect an error: the caller gets the
    // 302 itself with its Location unresolved.
    options.maxRedirects = 0;
    auto unfollowed = HttpClient(options).get(server.url("/r/1"));
    EXPECT_EQ(unfollowed.status, 302);
    EXPECT_EQ(unfollowed.header("Location"), "/r/0");
}

TEST_F(HttpClientTest, RedirectToAnotherSchemeIsRefused) {
    LoopbackHttpServer server(
        [](const HttpRequestSeen&) { return LoopbackHttpServer::response(302, "", {{"Location", "file:///etc/passwd"}}); });
    // The first URL is plain http, so the scheme has to be checked again for the redirect target.
    // Otherwise a server could make the client read a local file.
    EXPECT_THROW(HttpClient().get(server.url("/")), HttpError);
}

TEST_F(HttpClientTest, BodyCapIsEnforcedWithOrWithoutLength) {
    std::string big(5000, 'x');
    LoopbackHttpServer server([&](const HttpRequestSeen& r) {
        // Without a Content-Length the closed connection marks the end of the body, so the cap
        // can't be checked up front and has to be applied to the bytes as they arrive.
        if (r.target == "/nolength") return "HTTP/1.1 200 OK\r\nConnection: close\r\n\r\n" + big;
        return LoopbackHttpServer::response(200, big);
    });
    platform::http::Options options;
    options.maxBodyBytes = 4096;
    HttpClient client(options);
    EXPECT_THROW(client.get(server.url("/")), HttpError);
    EXPECT_THROW(client.get(server.url("/nolength")), HttpError);
    // The cap is inclusive: a body of exactly 5000 bytes passes a limit of 5000.
    options.maxBodyBytes = 5000;
    EXPECT_EQ(HttpClient(options).get(server.url("/nolength")).body.size(), 5000u);
}

TEST_F(HttpClientTest, StalledPeerTimesOutUnlessTheReadTimeOutIsZero) {
    LoopbackHttpServer server([](const HttpRequestSeen&) {
        // The pause is five times the 500 ms read time-out below, which leaves a wide margin on a
        // slow machine.
        std::this_thread::sleep_for(std::chrono::milliseconds(2500));
        return LoopbackHttpServer::response(200, "late");
    });
    platform::http::Options options;
    options.readTimeout = std::chrono::milliseconds(500);
    // The exception is caught by hand because its text matters too: it must name the configured
    // limit, which shows which time-out ended the call.
    try {
        HttpClient(options).get(server.url("/"));
        ADD_FAILURE() << "a stalled peer was waited for";
    } catch (const HttpError& e) {
        EXPECT_NE(std::string(e.what()).find("no data for 500 ms"), std::string::npos) << e.what();
    }
    options.readTimeout = std::chrono::milliseconds(0);  // no limit, not one second
    // This call sits through the full 2500 ms pause, so getting the body proves that zero set no
    // short limit.
    EXPECT_EQ(text(HttpClient(options).get(server.url("/")).body), "late");
}

TEST_F(HttpClientTest, TricklingPeerHitsTheTotalDeadline) {
    // One byte every 20 ms never trips the read time-out.
    LoopbackHttpServer server([](const HttpRequestSeen&) { return LoopbackHttpServer::response(200, std::string(2000, 'x')); });
    // At 20 ms a byte the 2000-byte body needs about 40 seconds. Each gap is far below the
    // 10-second read time-out, so only the one-second total limit can end the call early.
    server.trickle(std::chrono::milliseconds(20));
    platform::http::Options options;
    options.readTimeout = std::chrono::milliseconds(10'000);
    options.totalTimeout = std::chrono::milliseconds(1'000);
    try {
        HttpClient(options).get(server.url("/"));
        ADD_FAILURE() << "a trickling peer held the call";
    } catch (const HttpError& e) {
        EXPECT_NE(std::string(e.what()).find("timed out"), std::string::npos) << e.what();
    }
}

TEST_F(HttpClientTest, AFailureInsideATransferCallbackIsRaisedAfterTheTransfer) {
    // Headers beyond the cap make the header callback fail; the failure must
    // come back as it was raised, not unwind through libcurl.
    LoopbackHttpServer server([](const HttpRequestSeen& r) {
        std::map<std::string, std::string> headers;
        const int count = r.target == "/many" ? 400 : 2;
        // For /many, 400 values of 1000 bytes make at least 400,000 bytes, well over the
        // 262,144-byte cap. The two headers of /few stay far below it.
        for (int i = 0; i < count; ++i) headers["X-Filler-" + std::to_string(i)] = std::string(1000, 'h');
        return LoopbackHttpServer::response(200, "body", headers);
    });
    // One client serves both requests on purpose, so that an error kept from the first transfer
    // would show up in the second.
    HttpClient client;
    try {
        client.get(server.url("/many"));
        ADD_FAILURE() << "unbounded headers accepted";
    } catch (const HttpError& e) {
        EXPECT_NE(std::string(e.what()).find("response headers of " + server.url("/many") + " exceed 262144 bytes"),
                  std::string::npos)
            << e.what();
    }
    EXPECT_EQ(text(client.get(server.url("/few")).body), "body");  // the client is sound afterwards
}

TEST_F(HttpClientTest, OnlyHttpAndHttpsAndCleanHeaders) {
    HttpClient client;
    for (const char* url : {"file:///etc/passwd", "ftp://127.0.0.1/x", "gopher://127.0.0.1/", "not a url"}) {
        EXPECT_THROW(client.get(url), HttpError) << url;
    }
    // The line break in the value would end the header and start a second one, X-B, so the client
    // must refuse it rather than send it.
    EXPECT_THROW(client.get("http://127.0.0.1:1/", {{"X-A", "1\r\nX-B: 2"}}), HttpError);
    // The general send call accepts a method by name, but DELETE is refused with an error.
    EXPECT_THROW(client.send({"DELETE", "http://127.0.0.1:1/", {}, {}}), HttpError);
    // Nobody listens on port 1.
    EXPECT_THROW(client.get("http://127.0.0.1:1/"), platform::IoError);
}

TEST(Url, PartsAndLocalPaths) {
    // The parts come back as written: %20 stays escaped in the path, and the query and fragment
    // lose their ? and # marks. Escapes are decoded only in localPath, as the file URLs below
    // show.
    platform::http::Url web("https://Example.org:8443/a/b%20c.pdf?x=1#f");
    EXPECT_EQ(web.scheme(), "https");
    EXPECT_EQ(web.path(), "/a/b%20c.pdf");
    EXPECT_EQ(web.query(), "x=1");
    EXPECT_FALSE(web.localPath());
    EXPECT_EQ(platform::http::Url("file:///tmp/a%20b.txt").localPath(), "/tmp/a b.txt");
    EXPECT_EQ(platform::http::Url("file://localhost/tmp/x").localPath(), "/tmp/x");
    EXPECT_THROW(platform::http::Url("file://other/tmp/x"), platform::UriSyntaxError);
    // A decoded %00 would cut the path short in C file calls, so no local path is given. The URL
    // itself still parses, unlike the one with a foreign host.
    EXPECT_FALSE(platform::http::Url("file:///tmp/a%00b").localPath());
    EXPECT_THROW(platform::http::Url("relative/path"), platform::UriSyntaxError);
}

TEST_F(HttpClientTest, HttpsPeerMustBeTrusted) {
    testenv::TempDir dir;
    auto made = testenv::run("openssl req -x509 -newkey rsa:2048 -nodes -days 1 -subj /CN=127.0.0.1 -keyout '" +
                             (dir / "key.pem").string() + "' -out '" + (dir / "cert.pem").string() + "'");
    ASSERT_EQ(made.status, 0) << made.output;
    // The pipe carries the server's output back to the test, which has to learn from it which port
    // was chosen.
    int out[2];
    ASSERT_EQ(pipe(out), 0);
    pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        dup2(out[1], 1);
        dup2(out[1], 2);
        close(out[0]);
        close(out[1]);
        // Port 0 lets the system pick a free port, so parallel runs don't clash. With -naccept 1
        // the server ends after one connection.
        execlp("openssl", "openssl", "s_server", "-accept", "127.0.0.1:0", "-naccept", "1", "-www", "-cert",
               (dir / "cert.pem").c_str(), "-key", (dir / "key.pem").c_str(), static_cast<char*>(nullptr));
        // Reached only if exec fails. _exit leaves without running the exit handlers or flushing
        // the buffers copied from the test process.
        _exit(127);
    }
    // The parent must drop its own copy of the write end. Otherwise read would not see end of file
    // if the child died early, and the loop below would hang.
    close(out[1]);
    std::string seen;
    std::string port;
    char c;
    while (port.empty() && read(out[0], &c, 1) == 1) {
        seen.push_back(c);
        auto at = seen.find("ACCEPT 127.0.0.1:");
        if (c == '\n' && at != std::string::npos) port = seen.substr(at + 17, seen.find('\n', at) - at - 17);
    }
    close(out[0]);
    if (!port.empty()) {
        // A self-signed certificate is nobody's trusted peer.
        try {
            HttpClient().get("https://127.0.0.1:" + port + "/");
            ADD_FAILURE() << "untrusted peer accepted";
        } catch (const HttpError& e) {
            EXPECT_NE(std::string(e.what()).find("certificate"), std::string::npos) << e.what();
        }
    } else {
        ADD_FAILURE() << seen;
    }
    // The server may have ended by itself already. Its pid stays reserved until waitpid collects
    // it, so the signal can't reach an unrelated process.
    kill(pid, SIGTERM);
    waitpid(pid, nullptr, 0);
}
