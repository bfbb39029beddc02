/*
 * Runs the time-stamp clients for HTTP, plain TCP and framed TCP against loopback servers, with
 * openssl acting as the stamping authority and as the independent judge of the results. A request
 * goes from the client through its processor to a server callback, which has openssl answer it and
 * may alter the reply before sending it back. The client then checks that reply, and the tests
 * compare either the stamp or the failure text. Further tests drive the transports with canned
 * replies to reach bad frames, time limits, size caps, request signing and debug copies. The last
 * ones replace the processor to look at the client's own steps without a network.
 */
#include "digitalsignatures/timestamp/impl/BouncyCastleTimeStampClient.hpp"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstdlib>
#include <ctime>
#include <fstream>
#include <mutex>

#include "digitalsignatures/timestamp/TimeStampException.hpp"
#include "digitalsignatures/timestamp/impl/STFTimeStampClient.hpp"
#include "digitalsignatures/timestamp/impl/SocketTimeStampClient.hpp"
#include "digitalsignatures/timestamp/impl/URLTimeStampClient.hpp"
#include "digitalsignatures/util/AssertionFailedException.hpp"
#include "platform/Log.hpp"
#include "platform/codec/Base64.hpp"
#include "platform/keystore/pkcs12/Pkcs12KeyStore.hpp"
#include "support/IcpPki.hpp"
#include "support/LoopbackHttpServer.hpp"
#include "support/LoopbackTcpServer.hpp"
#include "support/OpensslTs.hpp"
#include "support/TestEnv.hpp"

using namespace digitalsignatures::timestamp;
using namespace digitalsignatures::timestamp::impl;
using testenv::LoopbackTcpServer;
using testenv::TsBytes;

namespace {

// The data stamped throughout, so that a digest or an openssl check can be repeated over the same
// bytes.
const TsBytes kData = testenv::tsBytesOf("conteudo a carimbar");

// The message of a failed getTimeStamp.
std::string failureOf(BouncyCastleTimeStampClient& client) {
    // Only TimeStampException is turned into text; another type escapes and fails the test. If the
    // call succeeds, the marker comes back and no expected message is found in it.
    try {
        client.getTimeStamp(kData);
    } catch (const TimeStampException& e) {
        return e.what();
    }
    return "(no failure)";
}

// What the server side saw and sent, for comparing with openssl's view.
struct Exchange {
    // Guards the other fields. The server callbacks write them while the test body reads them.
    std::mutex lock;
    std::string query;
    std::string reply;
    std::map<std::string, std::string> headers;
};

// Framed differs from Tcp in that a message has a length and flag in front, while the plain form
// is read to the end of the stream.
enum class Transport { Http, Tcp, Framed };

// A loopback server of that transport in front of openssl's authority; the
// `alter` hook changes the reply (or replaces it) before it is sent.
class Authority {
public:
    using Alter = std::function<std::string(const std::string& query, std::string reply)>;

    Authority(Transport transport, testenv::OpensslTsaOptions options = {}, Alter alter = {})
        : transport_(transport), tsa_(std::move(options)), alter_(std::move(alter)) {
        // Shared by the three transports. The reply is recorded after the hook has run, so reply()
        // returns what the client was really sent, altered or not. The lock is taken only for the
        // recording, not while openssl or the hook works.
        auto answer = [this](const std::string& query) {
            std::string reply = testenv::tsTextOf(tsa_.reply(testenv::tsBytesOf(query)));
            if (alter_) reply = alter_(query, reply);
            std::lock_guard guard(seen_.lock);
            seen_.query = query;
            seen_.reply = reply;
            return reply;
        };
        switch (transport) {
            case Transport::Http:
                http_ = std::make_unique<testenv::LoopbackHttpServer>([answer, this](const testenv::HttpRequestSeen& r) {
                    {
                        // The inner block releases the lock before answer() runs. That callback
                        // takes the same mutex, which is not recursive, so holding it here would
                        // deadlock.
                        std::lock_guard guard(seen_.lock);
                        seen_.headers = r.headers;
                    }
                    return testenv::LoopbackHttpServer::response(200, answer(r.body),
                                                                 {{"Content-Type", "application/timestamp-reply"}});
                });
                break;
            case Transport::Tcp: tcp_ = std::make_unique<LoopbackTcpServer>(answer); break;
            case Transport::Framed:
                tcp_ = std::make_unique<LoopbackTcpServer>(
                    [answer](const std::string& frame) {
                        // Takes the request out of its frame, has it answered, and wraps the
                        // answer with flag 5, which the framed client accepts.
                        return LoopbackTcpServer::frame(5, answer(LoopbackTcpServer::unframe(frame)));
                    },
                    LoopbackTcpServer::Reading::Frame);
                break;
        }
    }

    // The caller owns the client, but it talks to a server owned by this object, so the Authority
    // must outlive its use.
    std::unique_ptr<BouncyCastleTimeStampClient> client() const {
        switch (transport_) {
            case Transport::Http: return std::make_unique<URLTimeStampClient>(http_->url("/tsa"));
            case Transport::Tcp: return std::make_unique<SocketTimeStampClient>("127.0.0.1", tcp_->port());
            case Transport::Framed: return std::make_unique<STFTimeStampClient>("127.0.0.1", tcp_->port());
        }
        return nullptr;
    }

    const testenv::OpensslTsa& tsa() const { return tsa_; }
    // A copy, taken under the server's lock.
    std::string reply() {
        std::lock_guard guard(seen_.lock);
        return seen_.reply;
    }
    std::string header(const std::string& name) {
        std::lock_guard guard(seen_.lock);
        // A header that was not sent is created as an empty string, so a comparison fails instead
        // of throwing. The callers ask with lower-case names.
        return seen_.headers[name];
    }

private:
    Transport transport_;
    testenv::OpensslTsa tsa_;
    Alter alter_;
    Exchange seen_;
    // The servers come last so that they are destroyed first. Their callbacks use the authority,
    // the hook and the recorded exchange above, which must still exist while a server can be
    // running.
    std::unique_ptr<testenv::LoopbackHttpServer> http_;
    std::unique_ptr<LoopbackTcpServer> tcp_;
};

class ClientTransports : public ::testing::TestWithParam<Transport> {};

TEST_P(ClientTransports, AGrantedStampCarriesWhatOpensslIssued) {
    Authority authority(GetParam());
    auto client = authority.client();
    const auto stamp = client->getTimeStamp(kData);
    ASSERT_TRUE(stamp);
    // Has openssl print the reply as it was sent, so the expected values come from a second parser
    // and not from the code under test.
    const auto printed = testenv::parseTsReplyText(authority.tsa().text(testenv::tsBytesOf(authority.reply())));
    EXPECT_EQ(printed.status, "Granted.");
    ASSERT_TRUE(stamp->getNonce());
    // The hex form is brought into the shape openssl prints before the two are compared.
    EXPECT_EQ(testenv::tsPrintedNumber(stamp->getNonce()->toHex()), printed.nonce);
    EXPECT_EQ(testenv::tsPrintedNumber(stamp->getSerialNumber().toHex()), printed.serial);
    EXPECT_EQ(testenv::tsPrintedTime(stamp->getDate()), printed.time);
    EXPECT_EQ(stamp->getHash(), printed.hash);
    // Besides agreeing with openssl's printout, the imprint must be the SHA-256 of our own data;
    // otherwise both could agree on the wrong digest.
    EXPECT_EQ(stamp->getHash(), platform::digest(platform::DigestAlgorithm::SHA256, kData));
    ASSERT_EQ(stamp->getCertificates().size(), 1u);
    EXPECT_TRUE(stamp->getContent());

    // The token on its own passes openssl's verification over the data.
    testenv::TempDir dir;
    testenv::writeFile(dir / "data.bin", testenv::tsTextOf(kData));
    const auto& pki = authority.tsa().pki();
    // -token_in tells openssl that it gets the bare token and not a whole reply. The authority's
    // own certificate is not handed over: only the root and the issuing certificate are, so it has
    // to come from the token.
    const auto verified = testenv::opensslTsVerify(
        stamp->getEncoded(), "-token_in -data " + (dir / "data.bin").string() + " -CAfile " +
                                 (pki / "root.pem").string() + " -untrusted " + (pki / "issuing.pem").string());
    EXPECT_EQ(verified.status, 0) << verified.output;
    if (GetParam() == Transport::Http) {
        EXPECT_EQ(authority.header("content-type"), "application/timestamp-query");
        EXPECT_EQ(authority.header("content-transfer-encoding"), "binary");
    }
}

// Replies that must not be taken, over each transport.
TEST_P(ClientTransports, RepliesThatFailTheChecks) {
    // The policy is what the client asks for, the options set up the authority, and the hook
    // changes the reply on its way. The message is a part of the expected failure text.
    struct Case {
        const char* name;
        testenv::OpensslTsaOptions options;
        std::optional<std::string> policy;
        Authority::Alter alter;
        std::string message;
    };
    testenv::OpensslTsaOptions noSha256;
    // The client asks for SHA-256, which this authority is told not to accept, so the refusal
    // comes from the authority itself.
    noSha256.digests = "sha1, sha512";
    testenv::OpensslTsaOptions noCertificate;
    noCertificate.sends = testenv::OpensslTsaOptions::Sends::Nothing;
    // The exact bytes of the authority's certificate, used below to find where it sits in a reply.
    const std::string tsaDer = testenv::readFile(testenv::icpTsa("tsa") / "tsa.der");
    const Authority::Alter flipSignature = [](const std::string&, std::string reply) {
        // Changes one bit at the 20th byte from the end; in a reply of 3000 bytes that is index
        // 2980. The length is unchanged, so the structure still parses and the failure comes from
        // the signature check.
        reply[reply.size() - 20] = static_cast<char>(reply[reply.size() - 20] ^ 0x01);  // inside the signature
        return reply;
    };
    // Captured by reference in the replay case, so it is declared before the table and outlives
    // the servers that use it. It starts out empty for each transport.
    std::string earlier;  // the first reply the authority made
    const std::vector<Case> cases = {
        {"a policy the TSA does not offer", {}, "1.2.3.4.99", {}, "Failure Status 256"},
        {"a refused digest", noSha256, std::nullopt, {}, "Failure Status 128"},
        {"an earlier request's reply", {}, std::nullopt,
         [&earlier](const std::string&, std::string reply) {
             // The first exchange gets its own reply, which is stored. The second gets the stored
             // one again, whose nonce belongs to the other request.
             if (earlier.empty()) earlier = reply;
             return earlier;
         },
         "nonce"},
        {"a flipped token byte", {}, std::nullopt, flipSignature, "signature does not verify"},
        // The signature is checked only with the certificate the token names:
        // one left out or altered on the way leaves nothing to check with.
        {"its certificate altered, a flipped signature byte", {}, std::nullopt,
         [&](const std::string& query, std::string reply) {
             const auto at = reply.find(tsaDer);
             if (at == std::string::npos) return reply;  // then the message below does not match
             // The last byte of the certificate: found at offset 100 with a length of 800, it is
             // index 899. Changing a bit there keeps the lengths valid but makes it a different
             // certificate from the one the token names.
             const auto last = at + tsaDer.size() - 1;    // inside the certificate's own signature
             reply[last] = static_cast<char>(reply[last] ^ 0x01);
             return flipSignature(query, reply);
         },
         "no certificate in the time-stamp token is the one"},
        {"no certificate, a flipped signature byte", noCertificate, std::nullopt, flipSignature,
         "carries no certificate, though the request asked"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A new authority for each case, since options and hook are fixed at construction.
        Authority authority(GetParam(), c.options, c.alter);
        auto client = authority.client();
        client->setTspOID(c.policy);
        // Needs a successful exchange first, which fills the stored reply. The choice hangs on the
        // case's name, so renaming the case in the table means changing it here as well.
        if (std::string(c.name) == "an earlier request's reply") {
            ASSERT_NO_THROW(client->getTimeStamp(kData));
            std::this_thread::sleep_for(std::chrono::milliseconds(2));  // a new nonce
        }
        const std::string message = failureOf(*client);
        EXPECT_NE(message.find(c.message), std::string::npos) << message;
        // Again chosen by name: the two cases with "flipped signature byte" go on to openssl. "a
        // flipped token byte" does not contain that text and stops here.
        if (std::string(c.name).find("flipped signature byte") == std::string::npos) continue;
        // openssl refuses the reply too, even given the authority's certificate.
        testenv::TempDir dir;
        testenv::writeFile(dir / "data.bin", testenv::tsTextOf(kData));
        // The reply in these cases lacks a usable certificate, so openssl is given the authority's
        // and the issuing one. Its refusal then rests on the signature and not on something it
        // could not find.
        testenv::writeFile(dir / "untrusted.pem", testenv::readFile(authority.tsa().certificate()) +
                                                      testenv::readFile(authority.tsa().pki() / "issuing.pem"));
        const auto verified = testenv::opensslTsVerify(
            testenv::tsBytesOf(authority.reply()), "-data " + (dir / "data.bin").string() + " -CAfile " +
                                                       (authority.tsa().pki() / "root.pem").string() + " -untrusted " +
                                                       (dir / "untrusted.pem").string());
        EXPECT_NE(verified.status, 0) << verified.output;
    }
}

// The prefix is left empty and the parameter's name becomes the suffix, so a test is listed as
// ClientTransports.RepliesThatFailTheChecks/Tcp.
INSTANTIATE_TEST_SUITE_P(, ClientTransports, ::testing::Values(Transport::Http, Transport::Tcp, Transport::Framed),
                         [](const auto& info) {
                             switch (info.param) {
                                 case Transport::Http: return std::string("Http");
                                 case Transport::Tcp: return std::string("Tcp");
                                 case Transport::Framed: return std::string("Framed");
                             }
                             return std::string("Unknown");
                         });

TEST(HttpTransport, StatusAndBase64Bodies) {
    testenv::OpensslTsa tsa;
    struct Case {
        const char* name;
        int status;
        std::map<std::string, std::string> headers;
        bool base64;
        std::string message;  // empty: granted
    };
    // The 500 case still sends a proper reply as its body, so only the status can make it fail. In
    // the last two cases the body is encoded the same way and just the spelling of the header
    // value differs: the upper-case one is not decoded, and the raw text fails to parse.
    const std::vector<Case> cases = {
        {"server error", 500, {}, false, "HTTP response code: 500"},
        {"base64 body", 200, {{"Content-Encoding", "base64"}}, true, ""},
        {"BASE64 is not base64", 200, {{"Content-Encoding", "BASE64"}}, true, "malformed"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        testenv::LoopbackHttpServer server([&](const testenv::HttpRequestSeen& r) {
            std::string reply = testenv::tsTextOf(tsa.reply(testenv::tsBytesOf(r.body)));
            if (c.base64) {
                // The MIME layout breaks the text into lines, so the client's decoder has to cope
                // with line breaks.
                reply = platform::base64::encode(reply, platform::base64::Layout::Mime);
            }
            return testenv::LoopbackHttpServer::response(c.status, reply, c.headers);
        });
        URLTimeStampClient client(server.url("/"));
        if (c.message.empty()) {
            EXPECT_NO_THROW(client.getTimeStamp(kData));
        } else {
            const std::string message = failureOf(client);
            EXPECT_NE(message.find(c.message), std::string::npos) << message;
        }
    }
}

TEST(FramedTransport, BadFramesFailBeforeTheyAreRead) {
    struct Case {
        const char* name;
        std::string frame;
        std::string message;
    };
    // The length is given explicitly because a plain C string would end at the first zero byte,
    // which matters for the headers in the table below.
    const std::string header7fff = std::string("\x7F\xFF\xFF\xFF\x05", 5);
    // A frame is a four-byte length, high byte first, then a flag byte that the length includes.
    // Length 1 is therefore a flag with an empty reply. In the last case 0x10 announces 16 bytes,
    // the flag and 15 more, but only three follow. The flag is reported as a signed byte: 0xFA is
    // 250, and 250 - 256 gives -6.
    const std::vector<Case> cases = {
        {"flag 6", LoopbackTcpServer::frame(6, "x"), "Illegal Status: 6"},
        {"flag 0xFA", LoopbackTcpServer::frame(0xFA, "x"), "Illegal Status: -6"},
        {"length 0", std::string("\0\0\0\0\x05", 5), "length 0"},
        {"length 0x7FFFFFFF", header7fff, "length 2147483647"},
        {"length 1: empty reply", LoopbackTcpServer::frame(5, ""), "malformed"},
        {"short header", std::string("\0\0", 2), "frame header"},
        {"short body", std::string("\0\0\0\x10\x05", 5) + "abc", "inside its frame"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The server reads one whole request frame before it answers, and the answer is sent as it
        // stands, without a further header.
        LoopbackTcpServer server([&](const std::string&) { return c.frame; }, LoopbackTcpServer::Reading::Frame);
        STFTimeStampClient client("127.0.0.1", static_cast<std::uint16_t>(server.port()));
        const std::string message = failureOf(client);
        EXPECT_NE(message.find(c.message), std::string::npos) << message;
    }
}

// A peer that sends a 4 KiB frame's header and then one byte a second never
// trips the silence limit; the exchange's deadline ends it.
TEST(SocketTransport, ATricklingPeerIsDroppedAtTheDeadline) {
    using namespace std::chrono_literals;
    // Five header bytes and 4096 bytes of body, 4101 in all. For the plain client the header has
    // no meaning and is simply part of the reply.
    const std::string reply = LoopbackTcpServer::frame(5, std::string(4096, 'x'));
    struct Case {
        const char* name;
        LoopbackTcpServer::Reading reading;
        // A factory, because the port is known only after the server has started and the two
        // clients are of different types.
        std::function<std::unique_ptr<BouncyCastleTimeStampClient>(std::uint16_t)> client;
    };
    const std::vector<Case> cases = {
        {"framed", LoopbackTcpServer::Reading::Frame,
         [](std::uint16_t port) { return std::make_unique<STFTimeStampClient>("127.0.0.1", port); }},
        {"plain", LoopbackTcpServer::Reading::ToEnd,
         [](std::uint16_t port) { return std::make_unique<SocketTimeStampClient>("127.0.0.1", port); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The first five bytes go out at once, the rest one per second. The framed client thus
        // gets a complete header and is waiting for the body when the deadline comes.
        LoopbackTcpServer server([&](const std::string&) { return reply; }, c.reading, {5, 1s});
        const auto client = c.client(static_cast<std::uint16_t>(server.port()));
        TransportLimits limits;
        limits.totalTimeout = 2500ms;
        // getProcessor() returns the general transport type, while the limits belong to this
        // derived one. They must be set before the exchange starts.
        dynamic_cast<BouncyCastleTimeStampProcessor*>(client->getProcessor().get())->setLimits(limits);
        const auto start = std::chrono::steady_clock::now();
        const std::string message = failureOf(*client);
        EXPECT_NE(message.find("took longer than 2500 ms"), std::string::npos) << message;
        // The bound is loose to allow for a slow machine, yet far below the 4096 seconds the body
        // would need.
        EXPECT_LT(std::chrono::steady_clock::now() - start, 15s);  // not the hour the whole frame would take
    }
}

TEST(SocketTransport, ASignedRequestVerifiesInOpensslAndCarriesOurRequest) {
    testenv::OpensslTsa tsa;
    testenv::TempDir dir;
    std::string received;
    // Does the receiving side's work: openssl checks the signature, writes the content to
    // inner.tsq, and that content is what gets stamped. If the check fails, openssl's output is
    // sent back in place of a reply, so the client's call fails too.
    LoopbackTcpServer server([&](const std::string& cms) {
        received = cms;
        testenv::writeFile(dir / "signed.der", cms);
        // -binary keeps openssl from converting line ends, which would change the request inside.
        const auto r = testenv::run("openssl cms -verify -binary -inform DER -in " + (dir / "signed.der").string() +
                                    " -CAfile " + (dir / "chain.pem").string() + " -out " +
                                    (dir / "inner.tsq").string() + " 2>&1");
        if (r.status != 0) return std::string("verify failed: ") + r.output;
        return testenv::tsTextOf(tsa.reply(testenv::tsBytesOf(testenv::readFile(dir / "inner.tsq"))));
    });
    const auto pki = testenv::icpPki();
    // The callback reads this file, so it has to exist before the first request is sent. The
    // server is already listening by then, but nothing has connected yet.
    testenv::writeFile(dir / "chain.pem", testenv::readFile(pki / "issuing.pem") + testenv::readFile(pki / "root.pem"));
    auto store = std::make_shared<platform::keystore::Pkcs12KeyStore>();
    std::ifstream p12(pki / "person.p12", std::ios::binary);
    const platform::Secret password(testenv::kIcpP12Password);
    store->loadFrom(p12, &password);

    SocketTimeStampClient client("127.0.0.1", static_cast<std::uint16_t>(server.port()));
    // These settings are made on the client and reach its processor during getTimeStamp, not at
    // once.
    client.setSignRequest(true);
    client.setSignKeystore(store);
    client.setSignKeystoreAlias("person");
    client.setSignKeystorePassword(std::make_shared<platform::Secret>(testenv::kIcpP12Password));
    ASSERT_NO_THROW(client.getTimeStamp(kData)) << received.substr(0, 200);
    // The request inside is byte for byte the one handed to the transport.
    const auto request = client.getTimeStampRequest(kData).encoded();
    auto* processor = dynamic_cast<BouncyCastleTimeStampProcessor*>(client.getProcessor().get());
    // Goes straight to the transport and past the client, so it depends on the signing settings
    // that the earlier getTimeStamp handed over. It also makes the callback overwrite inner.tsq
    // and signed.der, which are examined next.
    ASSERT_NO_THROW(processor->getBinaryResponse(request)) << received.substr(0, 200);
    EXPECT_EQ(testenv::tsBytesOf(testenv::readFile(dir / "inner.tsq")), request);
    // Prints the signed message's structure to show the digest used and that a signing time is
    // among its attributes.
    const auto printed = testenv::run("openssl cms -cmsout -print -inform DER -in " + (dir / "signed.der").string());
    EXPECT_NE(printed.output.find("sha1"), std::string::npos);
    EXPECT_NE(printed.output.find("signingTime"), std::string::npos);

    // An alias without a key fails the exchange.
    client.setSignKeystoreAlias("nobody");
    EXPECT_NE(failureOf(client).find("no private key"), std::string::npos);
}

TEST(SocketTransport, TimeOutsAndTheReplyCap) {
    // Answers after 600 ms against a read limit of 100 ms, so the client gives up well before the
    // text arrives.
    LoopbackTcpServer slow([](const std::string&) {
        std::this_thread::sleep_for(std::chrono::milliseconds(600));
        return std::string("late");
    });
    SocketTimeStampClient client("127.0.0.1", static_cast<std::uint16_t>(slow.port()));
    auto* processor = dynamic_cast<BouncyCastleTimeStampProcessor*>(client.getProcessor().get());
    TransportLimits limits;
    limits.readTimeout = std::chrono::milliseconds(100);
    processor->setLimits(limits);
    EXPECT_NE(failureOf(client).find("timed out"), std::string::npos);

    // 5000 bytes against a cap of 4096. The content is no valid reply either, but the size is what
    // must be reported.
    LoopbackTcpServer big([](const std::string&) { return std::string(5000, 'x'); });
    SocketTimeStampClient capped("127.0.0.1", static_cast<std::uint16_t>(big.port()));
    // Goes back to the defaults first; the 100 ms read limit from above could otherwise end the
    // exchange before the cap does.
    limits = {};
    limits.maxReplyBytes = 4096;
    dynamic_cast<BouncyCastleTimeStampProcessor*>(capped.getProcessor().get())->setLimits(limits);
    EXPECT_NE(failureOf(capped).find("exceeds 4096"), std::string::npos);

    // Nothing is expected to listen on this loopback port, so connecting fails at once.
    SocketTimeStampClient nobody("127.0.0.1", 1);
    EXPECT_NE(failureOf(nobody).find("cannot connect"), std::string::npos);
}

TEST(Debug, CopiesOfRequestAndReplyInThePrivateFolder) {
    testenv::TempDir runtime;
    const char* before = std::getenv("XDG_RUNTIME_DIR");
    // A copy, because the text getenv returned may not survive the setenv below. The old pointer
    // is used afterwards only to tell whether the variable was set.
    const std::string saved = before ? before : "";
    ::chmod(runtime.path().c_str(), 0700);
    ::setenv("XDG_RUNTIME_DIR", runtime.path().c_str(), 1);
    std::vector<std::string> lines;
    // The sink holds a reference to a local vector, so it is taken out again at the end of the
    // test.
    platform::log::setSink([&](std::string_view line) { lines.emplace_back(line); });

    // Counts the copies with the given ending and checks on the way that each can be read and
    // written by its owner alone. The mask drops the file type bits, leaving the permissions.
    auto countFiles = [&](const std::string& suffix) {
        int n = 0;
        for (const auto& e : std::filesystem::directory_iterator(runtime.path())) {
            const auto name = e.path().filename().string();
            if (name.rfind("tsa-client-", 0) == 0 && name.ends_with(suffix)) {
                ++n;
                struct stat st {};
                ::stat(e.path().c_str(), &st);
                EXPECT_EQ(st.st_mode & 0777, 0600u);
            }
        }
        return n;
    };
    {
        Authority authority(Transport::Tcp);
        auto client = authority.client();
        ASSERT_NO_THROW(client->getTimeStamp(kData));
        EXPECT_EQ(countFiles(".tsq") + countFiles(".tsr"), 0);  // not in debug mode
        EXPECT_TRUE(lines.empty());
        // Debugging is switched on for this processor only, after a first exchange has shown that
        // nothing is kept or logged without it.
        dynamic_cast<BouncyCastleTimeStampProcessor*>(client->getProcessor().get())->setDebug(true);
        ASSERT_NO_THROW(client->getTimeStamp(kData));
        EXPECT_EQ(countFiles(".tsq"), 1);
        EXPECT_EQ(countFiles(".tsr"), 1);
        // One line for the request and one for the response, in that order.
        ASSERT_EQ(lines.size(), 2u);
        EXPECT_EQ(lines[0].rfind("Request [", 0), 0u);
        EXPECT_EQ(lines[1].rfind("Response [", 0), 0u);
    }
    {
        testenv::OpensslTsaOptions options;
        options.digests = "sha1";
        Authority refusing(Transport::Tcp, options);
        auto client = refusing.client();
        dynamic_cast<BouncyCastleTimeStampProcessor*>(client->getProcessor().get())->setDebug(true);
        EXPECT_NE(failureOf(*client).find("Failure Status 128"), std::string::npos);
        // The files add up over the test: one request from the granted exchange and one from this
        // refused one.
        EXPECT_EQ(countFiles(".tsq"), 2);
        EXPECT_EQ(countFiles(".tsr"), 1);  // a reply that failed is not kept
    }
    platform::log::setSink({});
    if (before) ::setenv("XDG_RUNTIME_DIR", saved.c_str(), 1);
    else ::unsetenv("XDG_RUNTIME_DIR");
}

// A transport of another kind.
class OtherProcessor : public TimeStampProcessor {
public:
    std::vector<std::uint8_t> getBinaryResponse(const std::vector<std::uint8_t>&) override { return {}; }
};

TEST(Request, WhatTheClientAsksFor) {
    // The constructor takes any kind of transport, and requests can be built with it. The kind
    // matters only when getTimeStamp is called, near the end.
    BouncyCastleTimeStampClient client(std::make_shared<OtherProcessor>());
    const auto plain = client.getTimeStampRequest(kData);
    EXPECT_FALSE(plain.policy());
    EXPECT_TRUE(plain.certReq());
    // The object identifier of SHA-256, the digest the client uses for the imprint.
    EXPECT_EQ(plain.imprint().algorithm, "2.16.840.1.101.3.4.2.1");
    EXPECT_TRUE(plain.nonce());
    // An empty policy counts as none and is left out of the request.
    client.setTspOID("");
    EXPECT_FALSE(client.getTimeStampRequest(kData).policy());
    client.setTspOID("1.2.3");
    EXPECT_EQ(client.getTimeStampRequest(kData).policy(), "1.2.3");
    const auto text = testenv::opensslTsQueryText(client.getTimeStampRequest(kData).encoded());
    EXPECT_NE(text.find("Policy OID: 1.2.3"), std::string::npos) << text;
    EXPECT_NE(text.find("Certificate required: yes"), std::string::npos) << text;
    // The setter takes the text as it is; a policy that is no valid identifier shows up when a
    // request is built.
    client.setTspOID("not an oid");
    EXPECT_THROW(client.getTimeStampRequest(kData), platform::Exception);
    EXPECT_THROW(client.getTimeStampRequest({}), digitalsignatures::util::AssertionFailedException);
    // Clears the bad policy, so that the next failure comes from the transport and not from
    // building the request.
    client.setTspOID(std::nullopt);
    EXPECT_THROW(client.getTimeStamp(kData), TimeStampException);  // not our kind of transport
    EXPECT_THROW(BouncyCastleTimeStampClient(nullptr), digitalsignatures::util::AssertionFailedException);
}

// A transport that answers with a fixed reply and skips the reply checks.
class Unchecked : public BouncyCastleTimeStampProcessor {
public:
    explicit Unchecked(TsBytes reply) : reply_(std::move(reply)) {}
    // Parses the reply and nothing more, so a reply that does not fit the request still reaches
    // the client's own code.
    platform::tsp::TimeStampResponse getTimeStampResponse(const platform::tsp::TimeStampRequest&,
                                                          const std::vector<std::uint8_t>& reply) const override {
        return platform::tsp::TimeStampResponse::read(reply);
    }

protected:
    // Returns the fixed bytes for any request, without opening a connection.
    std::vector<std::uint8_t> sendRequest(const platform::tsp::TimeStampRequest&) override { return reply_; }

private:
    TsBytes reply_;
};

TEST(Request, TheClientsOwnStepsOverAnyTransport) {
    // rejection, no failInfo, no token
    const TsBytes rejection = {0x30, 0x05, 0x30, 0x03, 0x02, 0x01, 0x02};
    auto processor = std::make_shared<Unchecked>(rejection);
    // Set on the processor itself, with a value different from the client's, so it is visible
    // below whether the client overwrote it.
    processor->setSignKeystoreAlias("kept");
    BouncyCastleTimeStampClient client(processor);
    client.setSignKeystoreAlias("ours");
    // Compares the whole message. The reply parses, so the failure is the client's own finding
    // that there is no token to take.
    EXPECT_EQ(failureOf(client), "TimeStampToken not found in response");
    // Not asked to sign: the transport's key settings stay as they were.
    EXPECT_FALSE(processor->isSignRequest());
    EXPECT_EQ(processor->getSignKeystoreAlias(), "kept");
    client.setSignRequest(true);
    // Called for its effect; the exchange fails as before, and the text is not needed. The signing
    // settings are handed to the processor even though no stamp results.
    failureOf(client);
    EXPECT_TRUE(processor->isSignRequest());
    EXPECT_EQ(processor->getSignKeystoreAlias(), "ours");
}

}  // namespace
