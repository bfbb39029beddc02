// CRL and OCSP verification, issuer download and validate over a loopback
// server: CRLs made by `openssl ca -gencrl`, replies by `openssl ocsp`.
#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <map>
#include <mutex>
#include <thread>

#include <openssl/ocsp.h>
#include <openssl/pem.h>

#include "digitalsignatures/cert/CertificateException.hpp"
#include "digitalsignatures/cert/impl/CRLCertificateVerifier.hpp"
#include "digitalsignatures/cert/impl/OCSPCertificateVerifier.hpp"
#include "digitalsignatures/util/Base64Utils.hpp"
#include "digitalsignatures/util/CRLCacheUtil.hpp"
#include "digitalsignatures/util/CertificateUtil.hpp"
#include "platform/Log.hpp"
#include "platform/SystemProperties.hpp"
#include "support/IcpPki.hpp"
#include "support/LoopbackHttpServer.hpp"
#include "support/OpensslOcsp.hpp"
#include "support/ParamNames.hpp"
#include "support/TestEnv.hpp"

using namespace digitalsignatures::cert;
using namespace digitalsignatures::cert::impl;
using digitalsignatures::util::CertificateUtil;
using digitalsignatures::util::CRLCacheUtil;
using platform::X509CertificatePtr;
using platform::http::Url;
using Chain = std::vector<X509CertificatePtr>;
using Bytes = std::vector<std::uint8_t>;
namespace fs = std::filesystem;

namespace {

// HTTP bodies travel as std::string. Building from the iterator pair keeps the full length, so a
// zero byte inside DER does not cut the data short.
std::string textOf(const Bytes& b) { return {b.begin(), b.end()}; }
Bytes bytesOf(const std::string& s) { return {s.begin(), s.end()}; }

// Captures log lines for as long as it lives. There is one global sink, so a second Lines takes
// over from the first, and its destructor clears the sink for both. Create it just before the
// calls whose lines are to be compared.
class Lines {
public:
    Lines() {
        platform::log::setSink([this](std::string_view line) {
            std::lock_guard guard(lock);
            seen.emplace_back(line);
        });
    }
    // The sink holds `this`, so it must be replaced before the members go away.
    ~Lines() { platform::log::setSink({}); }
    // Reads `seen` without the lock, as the tests do, so call it only once the verification being
    // watched has returned.
    bool has(std::string_view prefix) const {
        for (const auto& line : seen)
            if (line.starts_with(prefix)) return true;
        return false;
    }
    std::mutex lock;
    std::vector<std::string> seen;
};

// A loopback server answering by path; counts the requests of each path.
class Routes {
public:
    using Handler = std::function<std::string(const testenv::HttpRequestSeen&)>;

    Routes()
        : server_([this](const testenv::HttpRequestSeen& request) {
              // The handler is copied out under the lock and run after the lock is released. A
              // handler may start an openssl process, and holding the lock meanwhile would block
              // set(), hits() and other requests.
              Handler handler;
              {
                  std::lock_guard guard(lock_);
                  // Counted before the lookup, so a request answered with 404 counts as well.
                  ++hits_[request.target];
                  const auto it = handlers_.find(request.target);
                  if (it == handlers_.end()) return testenv::LoopbackHttpServer::response(404, "no such path");
                  handler = it->second;
              }
              try {
                  return handler(request);
              } catch (const std::exception& e) {
                  // An exception from a handler, such as a failing responder, becomes an HTTP 500
                  // for the client instead of escaping into the server.
                  return testenv::LoopbackHttpServer::response(500, e.what());
              }
          }) {}

    // Replaces the answer for later requests only; the path's hit count carries on.
    void set(const std::string& path, Handler handler) {
        std::lock_guard guard(lock_);
        handlers_[path] = std::move(handler);
    }
    void serve(const std::string& path, const Bytes& body, int status = 200) {
        set(path, [body, status](const auto&) { return testenv::LoopbackHttpServer::response(status, textOf(body)); });
    }
    // Counts run from the creation of this object and are not reset between tests, so a test that
    // checks an exact number uses a path of its own or needs to be the first to ask for it.
    int hits(const std::string& path) {
        std::lock_guard guard(lock_);
        return hits_[path];
    }
    std::string url(const std::string& path) const { return server_.url(path); }

private:
    // Guards both maps, which the server's handler and the test body both use.
    std::mutex lock_;
    std::map<std::string, Handler> handlers_;
    std::map<std::string, int> hits_;
    // Declared last so that it is built after the lock and maps its callback uses, and destroyed
    // before them.
    testenv::LoopbackHttpServer server_;
};

// One server and one revocation PKI pointing at it, per test process.
class Revocation : public ::testing::Test {
public:
    // The server has to exist first, because its base URL goes into the certificates that the PKI
    // step makes.
    static void SetUpTestSuite() {
        routes_ = new Routes();
        set_ = new fs::path(testenv::icpRevocationPki(routes_->url("")));
    }
    // OcspReplies inherits these statics, so each suite gets its own server and PKI: the pointers
    // deleted here are filled again by the next suite's setup.
    static void TearDownTestSuite() {
        delete routes_;
        delete set_;
    }

protected:
    // Puts the default answers back before each test, since tests overwrite /ocsp and /ca/rca.p7c
    // on the shared server. Paths that a test added itself stay registered.
    void SetUp() override {
        routes().serve("/crl/rca.crl", file("rca.crl"));
        routes().serve("/ca/rca.p7c", file("rca.p7c"));
        answerOcspWith({});
    }

    static Routes& routes() { return *routes_; }
    static Bytes file(const std::string& name) { return bytesOf(testenv::readFile(*set_ / name)); }
    static X509CertificatePtr cert(const std::string& name) { return platform::X509Certificate::fromDer(file(name + ".der")); }
    static Bytes crl(const std::string& ca, int seconds = 0) { return testenv::icpRevocationCrl(*set_, ca, seconds); }

    // `ca` selects the status database and the CA certificate, `signer` the certificate and key
    // that sign. Keeping them apart lets a test have the right database answered under a delegated
    // or foreign signer.
    static testenv::OpensslOcspResponder responder(const std::string& signer = "rca", const std::string& ca = "rca") {
        return {*set_ / (ca + ".db") / "index.txt", *set_ / (ca + ".pem"), *set_ / (signer + ".pem"),
                *set_ / (signer + ".key"), 10, ""};
    }
    // The OCSP path answers with the responder's reply to each request,
    // changed by `shape` (status, headers, body).
    void answerOcspWith(std::function<std::string(const Bytes& reply)> shape,
                        testenv::OpensslOcspResponder with = responder()) {
        // An empty function, as SetUp passes, means the reply is sent unchanged with status 200.
        if (!shape) shape = [](const Bytes& reply) { return testenv::LoopbackHttpServer::response(200, textOf(reply)); };
        // Captured by value because the handler stays registered after this call returns.
        routes().set("/ocsp", [shape, with](const testenv::HttpRequestSeen& request) {
            return shape(with.respond(bytesOf(request.body)));
        });
    }

    static Routes* routes_;
    static fs::path* set_;
};
Routes* Revocation::routes_ = nullptr;
fs::path* Revocation::set_ = nullptr;

}  // namespace

// --- CRL -----------------------------------------------------------------

TEST_F(Revocation, CrlOfTheDistributionPointAnswersAndIsThenServedFromTheCache) {
    // The exact log lines and the single hit need a CRL cache with no entry for this URL, so
    // nothing earlier in the process may have fetched it.
    Lines lines;
    CRLCertificateVerifier verifier;
    EXPECT_TRUE(verifier.verify(Chain{cert("rca-good"), cert("rca")}));
    EXPECT_EQ(lines.seen, std::vector<std::string>{"DOWNLOADING CRL FROM URL (" + routes().url("/crl/rca.crl") +
                                                   ") WITH TIMEOUT : 10000ms"});
    // A different certificate with the same distribution point: the cached list is found by URL,
    // and it still gives the revoked verdict without a second request.
    EXPECT_FALSE(verifier.verify(Chain{cert("rca-revoked"), cert("rca")}));
    ASSERT_EQ(lines.seen.size(), 2u);
    EXPECT_TRUE(lines.seen[1].starts_with("USING CRL FROM CACHE FOR URL (" + routes().url("/crl/rca.crl") +
                                          ") WITH LAST UPDATE DATE : "))
        << lines.seen[1];
    EXPECT_EQ(routes().hits("/crl/rca.crl"), 1);
}

// The certificate lists an ldap point before the http one. The getter returns both in certificate
// order, and the verifier has to pass over the first to reach the second.
TEST_F(Revocation, TheFirstHttpDistributionPointIsUsed) {
    const auto points = CRLCertificateVerifier::getCrlDistributionPointsURL(*cert("rca-good"));
    ASSERT_EQ(points.size(), 2u);
    EXPECT_EQ(points[0].scheme(), "ldap");
    EXPECT_EQ(points[1].text(), routes().url("/crl/rca.crl"));
    EXPECT_TRUE(CRLCertificateVerifier::getCrlDistributionPointsURL(*cert("rca")).empty());
    Lines lines;
    // With no http address there is nothing to ask, and the result is false with a log line, not
    // an exception.
    EXPECT_FALSE(CRLCertificateVerifier().verify(Chain{cert("rca-no-http"), cert("rca")}));
    EXPECT_EQ(lines.seen, std::vector<std::string>{"No url found for validation"});
}

TEST_F(Revocation, TheCrlMustComeFromTheIssuerAndVerifyUnderItsKey) {
    routes().serve("/crl/oca.crl", crl("oca"));
    CRLCertificateVerifier other(Url(routes().url("/crl/oca.crl")));
    // The list is validly signed, but by oca, while the chain names rca as issuer.
    EXPECT_FALSE(other.verify(Chain{cert("rca-good"), cert("rca")}));
    // Now the list does match the issuer in the chain, but rca issued the certificate. A list from
    // oca says nothing about it, so the missing entry must not count as a pass.
    EXPECT_FALSE(other.verify(Chain{cert("rca-good"), cert("oca")}));

    Bytes broken = crl("rca");
    // Flipping one bit there leaves the DER structure intact, so the CRL still parses and only the
    // signature check can reject it.
    broken.back() ^= 0x01;  // the signature's last byte
    routes().serve("/crl/broken.crl", broken);
    CRLCertificateVerifier forged(Url(routes().url("/crl/broken.crl")));
    EXPECT_FALSE(forged.verify(Chain{cert("rca-good"), cert("rca")}));
    EXPECT_FALSE(forged.verify(Chain{cert("rca-revoked"), cert("rca")}));

    Lines lines;
    // The exact comparison below also shows that a one-certificate chain is turned down before any
    // download or cache line is logged.
    EXPECT_FALSE(forged.verify(Chain{cert("rca-good")}));
    EXPECT_EQ(lines.seen, std::vector<std::string>{"No issuer certificate in the chain to check the CRL with"});
}

// The URL given to the constructor takes the place of the certificate's own distribution point,
// which serves the DER form.
TEST_F(Revocation, APemCrlIsRead) {
    routes().serve("/crl/rca.pem", file("rca.crl.pem"));
    CRLCertificateVerifier verifier(Url(routes().url("/crl/rca.pem")));
    EXPECT_TRUE(verifier.verify(Chain{cert("rca-good"), cert("rca")}));
    EXPECT_FALSE(verifier.verify(Chain{cert("rca-revoked"), cert("rca")}));
}

TEST_F(Revocation, AFailedDownloadIsAFailureAndCachesNothing) {
    routes().serve("/crl/later.crl", bytesOf("not here"), 404);
    CRLCertificateVerifier verifier(Url(routes().url("/crl/later.crl")));
    const Chain chain{cert("rca-good"), cert("rca")};
    // A failed download throws, unlike a revoked certificate, which returns false. Callers can
    // thus tell "no answer" from "bad answer".
    EXPECT_THROW(verifier.verify(chain), CertificateException);
    EXPECT_FALSE(CRLCacheUtil::getCrlFromURL(routes().url("/crl/later.crl")));
    routes().serve("/crl/later.crl", crl("rca"));
    Lines lines;
    EXPECT_TRUE(verifier.verify(chain));
    EXPECT_TRUE(lines.has("DOWNLOADING CRL FROM URL")) << lines.seen.at(0);
    // One hit for the 404 and one for the good list: the failure left nothing behind that would
    // stop the second attempt.
    EXPECT_EQ(routes().hits("/crl/later.crl"), 2);

    // Here the transfer succeeds with status 200 and the parsing fails; that must throw and leave
    // the cache empty too.
    routes().serve("/crl/junk.crl", bytesOf("no CRL at all"));
    EXPECT_THROW(CRLCertificateVerifier(Url(routes().url("/crl/junk.crl"))).verify(chain), CertificateException);
    EXPECT_FALSE(CRLCacheUtil::getCrlFromURL(routes().url("/crl/junk.crl")));
}

TEST_F(Revocation, AStaleCrlIsFetchedAgainAndAFailedFetchIsNoPass) {
    routes().serve("/crl/short.crl", crl("rca", 2));
    CRLCertificateVerifier verifier(Url(routes().url("/crl/short.crl")));
    const Chain chain{cert("rca-good"), cert("rca")};
    EXPECT_TRUE(verifier.verify(chain));
    // CRL times have whole seconds. A list valid for 2 seconds may need up to one more before a
    // comparison sees it as past, so the wait is 3.1 seconds.
    std::this_thread::sleep_for(std::chrono::milliseconds(3100));
    Lines lines;
    EXPECT_TRUE(verifier.verify(chain));
    EXPECT_TRUE(lines.has("DOWNLOADING CRL FROM URL")) << lines.seen.at(0);
    // The first fetch and the one after expiry. serve() kept its copy of the bytes, so both
    // downloads return the same list.
    EXPECT_EQ(routes().hits("/crl/short.crl"), 2);
    std::this_thread::sleep_for(std::chrono::milliseconds(3100));
    routes().serve("/crl/short.crl", bytesOf("gone"), 503);
    // The expired copy in the cache is no fallback when the server answers 503; the failure
    // reaches the caller.
    EXPECT_THROW(verifier.verify(chain), CertificateException);
}

TEST_F(Revocation, OnlyHttpUrlsAreOpened) {
    testenv::TempDir dir;
    // A real, readable CRL is placed there so that the refusal can only come from the URL's scheme
    // and not from a missing file.
    testenv::writeFile(dir / "rca.crl", textOf(file("rca.crl")));
    CRLCertificateVerifier local(Url("file://" + (dir / "rca.crl").string()));
    try {
        local.verify(Chain{cert("rca-good"), cert("rca")});
        FAIL() << "a file: URL was opened";
    } catch (const CertificateException& e) {
        // Other failures throw the same exception type, so the message is checked to show that the
        // scheme was the cause.
        EXPECT_NE(std::string(e.what()).find("only http and https"), std::string::npos) << e.what();
    }
    EXPECT_FALSE(CRLCacheUtil::getCrlFromURL("file://" + (dir / "rca.crl").string()));

    // A fixed http URL is used whatever the certificate names.
    const Chain noHttp{cert("rca-no-http"), cert("rca")};
    EXPECT_TRUE(CRLCertificateVerifier(Url(routes().url("/crl/rca.crl"))).verify(noHttp));
    EXPECT_TRUE(OCSPCertificateVerifier(Url(routes().url("/ocsp"))).verify(noHttp));
}

TEST_F(Revocation, TimeOutAndSizeCapAreSettings) {
    const Chain chain{cert("rca-good"), cert("rca")};
    // Each part of this test uses a fresh path. A cached list would skip the download, and with it
    // the time-out and the size cap.
    routes().serve("/crl/two-seconds.crl", file("rca.crl"));
    CRLCertificateVerifier verifier(Url(routes().url("/crl/two-seconds.crl")));
    verifier.setTimeout(2000);
    EXPECT_EQ(verifier.getTimeout(), 2000);
    {
        Lines lines;
        EXPECT_TRUE(verifier.verify(chain));
        ASSERT_FALSE(lines.seen.empty());
        EXPECT_TRUE(lines.seen[0].ends_with(") WITH TIMEOUT : 2000ms")) << lines.seen[0];
    }
    routes().serve("/crl/negative.crl", file("rca.crl"));
    CRLCertificateVerifier negative(Url(routes().url("/crl/negative.crl")));
    negative.setTimeout(-1);
    EXPECT_THROW(negative.verify(chain), CertificateException);
    // Zero hits show that the negative time-out is refused before a request goes out.
    EXPECT_EQ(routes().hits("/crl/negative.crl"), 0);

    routes().serve("/crl/large.crl", file("rca.crl"));
    // Set before the verifier is made and removed right after the call, since the property is
    // process-wide and a cap of 100 bytes would fail later downloads.
    platform::SystemProperties::set(CRLCertificateVerifier::MAX_CRL_BYTES_PROPERTY, "100");
    EXPECT_THROW(CRLCertificateVerifier(Url(routes().url("/crl/large.crl"))).verify(chain), CertificateException);
    platform::SystemProperties::remove(CRLCertificateVerifier::MAX_CRL_BYTES_PROPERTY);
    EXPECT_FALSE(CRLCacheUtil::getCrlFromURL(routes().url("/crl/large.crl")));
}

// The URLs serve only as cache keys here; one CRL object is stored under all of them.
TEST(CrlCache, HoldsABoundedNumberOfCrls) {
    platform::SystemProperties::set(CRLCacheUtil::CACHE_SIZE_PROPERTY, "2");
    const auto crl = platform::X509Crl::fromBytes(testenv::icpRevocationCrl(testenv::icpRevocationPki("http://127.0.0.1:1"), "rca"));
    for (const char* url : {"http://a/1.crl", "http://a/2.crl", "http://a/3.crl"}) CRLCacheUtil::putCRLIntoCache(crl, url);
    // With room for two, storing 1, 2, 3 pushes out 1 and leaves 2 and 3.
    EXPECT_FALSE(CRLCacheUtil::getCrlFromURL("http://a/1.crl"));
    EXPECT_TRUE(CRLCacheUtil::getCrlFromURL("http://a/2.crl"));
    EXPECT_TRUE(CRLCacheUtil::getCrlFromURL("http://a/3.crl"));
    // Storing 2 again makes 3 the oldest entry, so adding 4 removes 3 and leaves 2 and 4. Had 2
    // kept its old place, it would have been the one to go.
    CRLCacheUtil::putCRLIntoCache(crl, "http://a/2.crl");  // stored again: now the newest
    CRLCacheUtil::putCRLIntoCache(crl, "http://a/4.crl");
    EXPECT_TRUE(CRLCacheUtil::getCrlFromURL("http://a/2.crl"));
    EXPECT_FALSE(CRLCacheUtil::getCrlFromURL("http://a/3.crl"));
    // The size is read again when a CRL is stored, so a changed setting takes effect at once, and
    // a value that is not a number throws instead of falling back to a default.
    platform::SystemProperties::set(CRLCacheUtil::CACHE_SIZE_PROPERTY, "none");
    EXPECT_THROW(CRLCacheUtil::putCRLIntoCache(crl, "http://a/5.crl"), platform::Exception);
    platform::SystemProperties::remove(CRLCacheUtil::CACHE_SIZE_PROPERTY);
}

// --- OCSP ----------------------------------------------------------------

enum class Outcome { True, False, Throws };

// One row of the table below. The defaults describe a plain reply signed by rca itself. Rows are
// filled by position, so a row that sets a late field has to spell out those before it.
struct OcspCase {
    std::string name;
    std::string certificate;  // of the revocation set, issued by rca
    std::string signer = "rca";
    std::string signerCa = "rca";  // whose database and CA certificate the responder uses
    enum class Shape { Plain, Base64, Base64Capital, OtherSerial, TryLater, Replay, Stale } shape = Shape::Plain;
    // True and False are verdicts on a reply that could be read; Throws is for one that could not
    // be.
    Outcome outcome = Outcome::True;
    std::optional<std::string> skew = std::nullopt;  // the skew setting, seconds
};

// Lets GoogleTest show the case name in messages instead of a dump of the object's bytes.
void PrintTo(const OcspCase& c, std::ostream* os) { *os << c.name; }

// A reply "good" for the request's certificate, this update two minutes
// ago, next update one minute ago, the request's nonce copied.
Bytes staleReply(const fs::path& set, const Bytes& requestDer) {
    namespace ossl = platform::ossl;
    // d2i_OCSP_REQUEST moves the pointer it is given past the parsed data, so it gets a separate
    // variable.
    const unsigned char* p = requestDer.data();
    ossl::OcspRequestPtr request(d2i_OCSP_REQUEST(nullptr, &p, static_cast<long>(requestDer.size())));
    const auto ca = platform::X509Certificate::fromPem(testenv::readFile(set / "rca.pem"));
    const std::string keyPem = testenv::readFile(set / "rca.key");
    // The memory BIO reads keyPem in place without copying, so the string has to outlive it.
    ossl::BioPtr bio(BIO_new_mem_buf(keyPem.data(), static_cast<int>(keyPem.size())));
    ossl::EvpPkeyPtr key(PEM_read_bio_PrivateKey(bio.get(), nullptr, nullptr, nullptr));
    ossl::OcspBasicResponsePtr basic(OCSP_BASICRESP_new());
    using Time = std::unique_ptr<ASN1_TIME, platform::CDeleter<ASN1_TIME_free>>;
    // A null first argument makes OpenSSL allocate a new time, which the unique_ptr then owns. The
    // offsets are seconds from now: issued 120 ago, expired 60 ago.
    Time thisUpdate(X509_gmtime_adj(nullptr, -120));
    Time nextUpdate(X509_gmtime_adj(nullptr, -60));
    // A get0 result still belongs to the request and must not be freed. Only the first entry is
    // answered; the verifier under test asks about one certificate.
    OCSP_CERTID* id = OCSP_onereq_get0_id(OCSP_request_onereq_get0(request.get(), 0));
    // The zero reason and null revocation time apply only to a revoked status.
    OCSP_basic_add1_status(basic.get(), id, V_OCSP_CERTSTATUS_GOOD, 0, nullptr, thisUpdate.get(), nextUpdate.get());
    // With the nonce copied, the dates are the one thing left that can decide the verdict.
    OCSP_copy_nonce(basic.get(), request.get());
    // Signing comes last because the signature covers the status, the dates and the nonce added
    // above.
    OCSP_basic_sign(basic.get(), ca->native(), key.get(), EVP_sha256(), nullptr, 0);
    ossl::OcspResponsePtr response(OCSP_response_create(OCSP_RESPONSE_STATUS_SUCCESSFUL, basic.get()));
    return platform::ossl::encode(response.get(), [](const OCSP_RESPONSE* r, unsigned char** q) { return i2d_OCSP_RESPONSE(r, q); });
}

class OcspReplies : public Revocation, public ::testing::WithParamInterface<OcspCase> {};

TEST_P(OcspReplies, VerdictOnTheReply) {
    const OcspCase& c = GetParam();
    using Shape = OcspCase::Shape;
    const auto ok = [](const Bytes& reply) { return testenv::LoopbackHttpServer::response(200, textOf(reply)); };
    auto with = responder(c.signer, c.signerCa);
    // Plain and the two Base64 shapes only change how a reply is sent and are installed after the
    // switch. The other shapes register their own /ocsp handler inside it.
    std::function<std::string(const Bytes&)> shape = ok;
    switch (c.shape) {
        case Shape::Plain: break;
        case Shape::Base64:
        case Shape::Base64Capital:
            // Both shapes send the same encoded body and differ only in the case of the header
            // value. The verifier decodes for "base64" alone, so with "Base64" it tries to parse
            // the text as a response and throws.
            shape = [&c](const Bytes& reply) {
                return testenv::LoopbackHttpServer::response(
                    200, textOf(digitalsignatures::util::Base64Utils::toBase64(reply)),
                    {{"Content-Encoding", c.shape == Shape::Base64 ? "base64" : "Base64"}});
            };
            break;
        case Shape::OtherSerial: {
            // The reply to a request of its own, for another certificate.
            testenv::TempDir dir;
            // With -reqout and no responder address, openssl just writes the request to a file.
            // The responder later answers that request whatever the verifier asks, giving a
            // properly signed reply about the wrong certificate.
            const auto r = testenv::run("openssl ocsp -no_nonce -issuer '" + (*set_ / "rca.pem").string() + "' -cert '" +
                                        (*set_ / "rca-responder.pem").string() + "' -reqout '" +
                                        (dir / "other.der").string() + "' 2>&1");
            ASSERT_EQ(r.status, 0) << r.output;
            const Bytes other = bytesOf(testenv::readFile(dir / "other.der"));
            routes().set("/ocsp", [with, other](const auto&) {
                return testenv::LoopbackHttpServer::response(200, textOf(with.respond(other)));
            });
            break;
        }
        case Shape::TryLater:
            // An OCSP error response has a status and no signed part. It arrives with HTTP 200, so
            // this is a False verdict and not a failed transfer.
            routes().serve("/ocsp", Bytes{0x30, 0x03, 0x0a, 0x01, 0x03});
            break;
        case Shape::Replay: {
            // The first reply, kept and sent again to the next request.
            auto first = std::make_shared<std::optional<std::string>>();
            auto lock = std::make_shared<std::mutex>();
            routes().set("/ocsp", [with, first, lock](const testenv::HttpRequestSeen& request) {
                std::lock_guard guard(*lock);
                if (!*first) *first = textOf(with.respond(bytesOf(request.body)));
                return testenv::LoopbackHttpServer::response(200, **first);
            });
            // Fills the stored reply and proves it acceptable the first time. The call at the end
            // then sends a new request, whose nonce the old reply does not match.
            ASSERT_TRUE(OCSPCertificateVerifier().verify(Chain{cert(c.certificate), cert("rca")}));
            break;
        }
        case Shape::Stale: {
            // `openssl ocsp` gives no reply a next update in the past: this
            // one is made here, signed by the CA, one minute out of date.
            const auto set = *set_;
            // The reply is made anew for each request so that it carries that request's nonce and
            // certificate.
            routes().set("/ocsp", [set](const testenv::HttpRequestSeen& request) {
                return testenv::LoopbackHttpServer::response(200, textOf(staleReply(set, bytesOf(request.body))));
            });
            break;
        }
    }
    // The other shapes must be left out here, or this call would overwrite the handler they have
    // just set.
    if (c.shape == Shape::Plain || c.shape == Shape::Base64 || c.shape == Shape::Base64Capital) answerOcspWith(shape, with);
    // Set before the verifier is created, and removed at the end so that the next case starts from
    // the default skew.
    if (c.skew) platform::SystemProperties::set(OCSPCertificateVerifier::MAX_SKEW_PROPERTY, *c.skew);
    const Chain chain{cert(c.certificate), cert("rca")};
    OCSPCertificateVerifier verifier;
    if (c.outcome == Outcome::Throws) {
        EXPECT_THROW(verifier.verify(chain), CertificateException);
    } else {
        EXPECT_EQ(verifier.verify(chain), c.outcome == Outcome::True);
    }
    platform::SystemProperties::remove(OCSPCertificateVerifier::MAX_SKEW_PROPERTY);
}

// The two stale rows use the same reply, expired for 60 seconds: it passes under the default skew,
// which thus covers at least a minute, and fails with "0". The two delegated rows differ only in
// whether the signer's certificate allows OCSP signing. In the unknown row the certificate is
// missing from rca's database.
INSTANTIATE_TEST_SUITE_P(
    Replies, OcspReplies,
    ::testing::Values(OcspCase{"ca_signed", "rca-good"},
                      OcspCase{"delegated_with_ocsp_signing", "rca-good", "rca-responder"},
                      OcspCase{"delegated_without_ocsp_signing", "rca-good", "rca-responder-noeku", "rca",
                               OcspCase::Shape::Plain, Outcome::False},
                      OcspCase{"revoked", "rca-revoked", "rca", "rca", OcspCase::Shape::Plain, Outcome::False},
                      OcspCase{"unknown", "rca-unlisted", "rca", "rca", OcspCase::Shape::Plain, Outcome::False},
                      OcspCase{"other_serial", "rca-good", "rca", "rca", OcspCase::Shape::OtherSerial, Outcome::False},
                      OcspCase{"other_signer", "rca-good", "oca-responder", "rca", OcspCase::Shape::Plain,
                               Outcome::False},
                      OcspCase{"try_later", "rca-good", "rca", "rca", OcspCase::Shape::TryLater, Outcome::False},
                      OcspCase{"replayed", "rca-good", "rca", "rca", OcspCase::Shape::Replay, Outcome::False},
                      OcspCase{"out_of_date_within_the_default_skew", "rca-good", "rca", "rca",
                               OcspCase::Shape::Stale, Outcome::True},
                      OcspCase{"out_of_date_without_skew", "rca-good", "rca", "rca", OcspCase::Shape::Stale,
                               Outcome::False, "0"},
                      OcspCase{"base64_encoding", "rca-good", "rca", "rca", OcspCase::Shape::Base64, Outcome::True},
                      OcspCase{"Base64_encoding_is_not_decoded", "rca-good", "rca", "rca",
                               OcspCase::Shape::Base64Capital, Outcome::Throws}),
    testenv::caseName);

TEST_F(Revocation, OcspRequestAndItsLines) {
    Bytes seen;
    std::map<std::string, std::string> headers;
    // The handler writes to locals of this test. It stays registered when the test ends, but SetUp
    // replaces /ocsp before the next test can send a request.
    routes().set("/ocsp", [&](const testenv::HttpRequestSeen& request) {
        seen = bytesOf(request.body);
        headers = request.headers;
        return testenv::LoopbackHttpServer::response(200, textOf(responder().respond(seen)));
    });
    Lines lines;
    OCSPCertificateVerifier verifier;
    verifier.setTimeout(2000);
    EXPECT_TRUE(verifier.verify(Chain{cert("rca-good"), cert("rca")}));
    EXPECT_EQ(lines.seen, std::vector<std::string>{"CALLING OCSP FOR URL (" + routes().url("/ocsp") +
                                                   ") WITH TIMEOUT : 2000ms"});
    // The captured headers are looked up by lower-case name.
    EXPECT_EQ(headers["content-type"], "application/ocsp-request");
    EXPECT_EQ(headers["content-transfer-encoding"], "binary");
    testenv::TempDir dir;
    testenv::writeFile(dir / "request.der", textOf(seen));
    // openssl prints the captured request as text, so its contents are judged by a second
    // implementation and not by the code that built it.
    const auto text = testenv::run("openssl ocsp -reqin '" + (dir / "request.der").string() + "' -req_text 2>&1");
    ASSERT_EQ(text.status, 0) << text.output;
    EXPECT_NE(text.output.find("Hash Algorithm: sha1"), std::string::npos) << text.output;
    EXPECT_NE(text.output.find("OCSP Nonce"), std::string::npos) << text.output;
    // No signature block in the output means the request was sent unsigned.
    EXPECT_EQ(text.output.find("Signature Algorithm"), std::string::npos) << text.output;
}

TEST_F(Revocation, OcspAddressesAndShortChains) {
    const auto urls = OCSPCertificateVerifier::getOCSPUrl(*cert("rca-good"));
    ASSERT_EQ(urls.size(), 1u);
    EXPECT_EQ(urls[0].text(), routes().url("/ocsp"));
    Lines lines;
    EXPECT_FALSE(OCSPCertificateVerifier().verify(Chain{cert("rca-no-http"), cert("rca")}));
    // Without an issuer certificate no request can be built, since an OCSP certificate ID contains
    // hashes of the issuer's name and key. The lines below show that no call was made.
    EXPECT_FALSE(OCSPCertificateVerifier().verify(Chain{cert("rca-good")}));
    EXPECT_EQ(lines.seen, (std::vector<std::string>{
                              "No url found for validation",
                              "Certificate chain must be greater than 1(certificate and issuer certificate)"}));
    routes().serve("/ocsp", bytesOf("down"), 500);
    // An HTTP error throws, whereas the two refusals above return false: no verdict was obtained
    // from an address that does exist.
    EXPECT_THROW(OCSPCertificateVerifier().verify(Chain{cert("rca-good"), cert("rca")}), CertificateException);
}

// --- issuer download and validate ----------------------------------------

TEST_F(Revocation, TheIssuerComesFromTheCaIssuersAddress) {
    const auto chain = CertificateUtil::getChain(cert("rca-good"));
    ASSERT_TRUE(chain);
    // The result holds the downloaded issuer only, without the certificate that was passed in.
    ASSERT_EQ(chain->size(), 1u);
    EXPECT_EQ(*chain->at(0), *cert("rca"));
    // Fetching the issuer must not start a revocation check. As counts are kept per server, this
    // also needs no earlier OCSP request to it.
    EXPECT_EQ(routes().hits("/ocsp"), 0);
    EXPECT_FALSE(CertificateUtil::getChain(cert("rca-no-http")));
    EXPECT_FALSE(CertificateUtil::getChain(cert("rca")));
    // Text with no certificate block reads as an empty collection; a DER
    // element that is no certificate is a failure.
    routes().serve("/ca/rca.p7c", bytesOf("no certificates here"));
    // An empty collection is still a result: comparing with an empty vector would fail if getChain
    // had returned nothing, as it does for the broken and missing answers below.
    EXPECT_EQ(CertificateUtil::getChain(cert("rca-good")), std::vector<X509CertificatePtr>{});
    routes().serve("/ca/rca.p7c", Bytes{0x30, 0x03, 0x02, 0x01, 0x05});
    EXPECT_FALSE(CertificateUtil::getChain(cert("rca-good")));
    routes().serve("/ca/rca.p7c", bytesOf("gone"), 404);
    EXPECT_FALSE(CertificateUtil::getChain(cert("rca-good")));
}

// The exact list fixes the order of the four checks, and the DOWNLOADING line in it needs a CRL
// cache that does not yet hold this URL.
TEST_F(Revocation, ValidateAGoodPersonCertificate) {
    Lines lines;
    EXPECT_TRUE(CertificateUtil::validate(cert("rca-good")));
    const std::vector<std::string> expected = {
        "Verify using DateCertificateVerifier",      "Status of DateCertificateVerifier ok",
        "Verify using CRLCertificateVerifier",       "DOWNLOADING CRL FROM URL (" + routes().url("/crl/rca.crl") + ") WITH TIMEOUT : 10000ms",
        "Status of CRLCertificateVerifier ok",       "Verify using OCSPCertificateVerifier",
        "CALLING OCSP FOR URL (" + routes().url("/ocsp") + ") WITH TIMEOUT : 10000ms",
        "Status of OCSPCertificateVerifier ok",      "Verify using ICPBrasilCertificateVerifier",
        "Status of ICPBrasilCertificateVerifier ok"};
    EXPECT_EQ(lines.seen, expected);
    lines.seen.clear();
    EXPECT_FALSE(CertificateUtil::validate(cert("rca-revoked")));
    EXPECT_TRUE(lines.has("Status of CRLCertificateVerifier fail"));
    // The OCSP check is still run and logged after the CRL check has failed, so validate does not
    // stop at the first failure.
    EXPECT_TRUE(lines.has("Status of OCSPCertificateVerifier fail"));
}

TEST(Validate, TheIssuerIsFoundInTheTrustStoreFirst) {
    // The test hierarchy's CA is in the embedded store; the certificate
    // names no CRL or OCSP address, so both checks say so (and the OCSP one
    // does not complain of a missing issuer).
    Lines lines;
    // The last check passes and the overall result is still false: one failed check decides it,
    // and a later success does not undo that.
    EXPECT_FALSE(CertificateUtil::validate(platform::X509Certificate::fromDer(testenv::icpDer("qa-person"))));
    EXPECT_EQ(lines.seen,
              (std::vector<std::string>{"Verify using DateCertificateVerifier", "Status of DateCertificateVerifier ok",
                                        "Verify using CRLCertificateVerifier", "No url found for validation",
                                        "Status of CRLCertificateVerifier fail", "Verify using OCSPCertificateVerifier",
                                        "No url found for validation", "Status of OCSPCertificateVerifier fail",
                                        "Verify using ICPBrasilCertificateVerifier",
                                        "Status of ICPBrasilCertificateVerifier ok"}));
}
