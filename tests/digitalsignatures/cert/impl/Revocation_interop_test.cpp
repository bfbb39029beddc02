// CRL and OCSP verification, issuer download and validate over a loopback
// server: CRLs made by `openssl ca -gencrl`, replies by `openssl ocsp`.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <ctime>
#include <functional>
#include <map>
#include <mutex>
#include <regex>
#include <thread>

#include <openssl/ocsp.h>
#include <openssl/pem.h>

#include "digitalsignatures/cert/CertificateException.hpp"
#include "digitalsignatures/cert/ext/icpbrasil/CertificadoPessoaFisicaICPBrasil.hpp"
#include "digitalsignatures/cert/ext/icpbrasil/ICPBrasilHelper.hpp"
#include "digitalsignatures/cert/impl/CRLCertificateVerifier.hpp"
#include "digitalsignatures/cert/impl/OCSPCertificateVerifier.hpp"
#include "digitalsignatures/util/Base64Utils.hpp"
#include "digitalsignatures/util/CRLCacheUtil.hpp"
#include "digitalsignatures/util/CertificateUtil.hpp"
#include "platform/Log.hpp"
#include "platform/SystemProperties.hpp"
#include "support/IcpPki.hpp"
#include "support/IntlGuard.hpp"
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

// Both helpers copy by iterator range, so DER with zero bytes inside passes between the server's
// string bodies and the byte vectors without being cut short.
std::string textOf(const Bytes& b) { return {b.begin(), b.end()}; }
Bytes bytesOf(const std::string& s) { return {s.begin(), s.end()}; }

namespace ossl = platform::ossl;
using Time = std::unique_ptr<ASN1_TIME, platform::CDeleter<ASN1_TIME_free>>;

// A process-wide setting for the life of the object.
class Setting {
public:
    // The property is set as soon as the object exists, so a Setting has to be declared before the
    // verification it is meant to affect. Values are passed as text, the way the properties hold
    // them.
    Setting(std::string_view name, const std::string& value) : name_(name) { platform::SystemProperties::set(name_, value); }
    // Removes the property instead of putting an earlier value back. When two objects of the same
    // name overlap, the end of the inner one leaves the property unset, not at the outer one's
    // value.
    ~Setting() { platform::SystemProperties::remove(name_); }

private:
    // An owned copy: the constructor's string_view may be gone by the time the destructor needs
    // the name.
    std::string name_;
};

X509CertificatePtr setCert(const fs::path& set, const std::string& name) {
    return platform::X509Certificate::fromPem(testenv::readFile(set / (name + ".pem")));
}

ossl::EvpPkeyPtr setKey(const fs::path& set, const std::string& name) {
    const std::string pem = testenv::readFile(set / (name + ".key"));
    // The memory BIO reads straight from `pem` without copying it, so the string must outlive the
    // BIO. Declared in this order, the BIO is released first. A text that holds no readable
    // private key gives a null pointer, not an exception.
    ossl::BioPtr bio(BIO_new_mem_buf(pem.data(), static_cast<int>(pem.size())));
    return ossl::EvpPkeyPtr(PEM_read_bio_PrivateKey(bio.get(), nullptr, nullptr, nullptr));
}

// An OCSP reply "good" for the set's certificate, signed by rca, this update
// `thisUpdate` seconds from now and next update `nextUpdate` (none when
// absent); with the request's nonce when a request is given.
Bytes datedReply(const fs::path& set, const std::string& certificate, long thisUpdate, std::optional<long> nextUpdate,
                 const Bytes* requestDer = nullptr) {
    // The set's CA plays both parts here: its name and key go into the certificate id, and its own
    // key signs the reply, so no delegated responder certificate is involved.
    const auto ca = setCert(set, "rca");
    ossl::OcspBasicResponsePtr basic(OCSP_BASICRESP_new());
    Time from(X509_gmtime_adj(nullptr, thisUpdate));
    // A null time makes OpenSSL leave the next update out of the reply, which is how the cases
    // without a next update come about. An offset of 0 is still a time: it means now, not absent.
    Time to(nextUpdate ? X509_gmtime_adj(nullptr, *nextUpdate) : nullptr);
    // The id is made of the SHA-1 hashes of the issuer's name and key plus the certificate's
    // serial. It has to agree with the id in the verifier's request, which OcspRequestAndItsLines
    // shows to use SHA-1 as well; another digest would make the reply speak of an unasked
    // certificate.
    std::unique_ptr<OCSP_CERTID, platform::CDeleter<OCSP_CERTID_free>> id(
        OCSP_cert_to_id(EVP_sha1(), setCert(set, certificate)->native(), ca->native()));
    // The 0 and the null after the status are the revocation reason and time, which have a meaning
    // for a revoked status alone. The times are copied into the reply, so `from` and `to` keep
    // their own memory.
    OCSP_basic_add1_status(basic.get(), id.get(), V_OCSP_CERTSTATUS_GOOD, 0, nullptr, from.get(), to.get());
    if (requestDer) {
        // d2i moves the pointer it is given past what it has read, hence a separate variable and
        // not the vector's own data pointer.
        const unsigned char* p = requestDer->data();
        ossl::OcspRequestPtr request(d2i_OCSP_REQUEST(nullptr, &p, static_cast<long>(requestDer->size())));
        // Must come before the signing: the nonce extension is part of the signed data. Without a
        // request the reply carries no nonce at all, which is what the aged replies in the
        // Evidence tests rely on.
        OCSP_copy_nonce(basic.get(), request.get());
    }
    // With flags 0 OpenSSL puts the signer's certificate into the reply and stamps the production
    // time with the present, whatever `thisUpdate` says. A reply dated thirty days back is thus
    // old in its status times, not in its production time.
    OCSP_basic_sign(basic.get(), ca->native(), setKey(set, "rca").get(), EVP_sha256(), nullptr, 0);
    ossl::OcspResponsePtr response(OCSP_response_create(OCSP_RESPONSE_STATUS_SUCCESSFUL, basic.get()));
    return ossl::encode(response.get(), [](const OCSP_RESPONSE* r, unsigned char** q) { return i2d_OCSP_RESPONSE(r, q); });
}

// A CRL without entries in the name of the set's CA `issuer`, signed by the
// key of `signer`, dated as datedReply is; `extend` adds extensions.
Bytes datedCrl(const fs::path& set, const std::string& issuer, const std::string& signer, long thisUpdate,
               std::optional<long> nextUpdate, const std::function<void(X509_CRL*)>& extend = {}) {
    ossl::X509CrlPtr list(X509_CRL_new());
    // Extensions are allowed from version 2 on, and `extend` may add some, so the version is set
    // for every list made here.
    X509_CRL_set_version(list.get(), X509_CRL_VERSION_2);
    // Name and signing key come from separate arguments. Equal names make a genuine list; "rca"
    // with the key of "oca" makes one that carries the right issuer name but does not verify under
    // that issuer's key.
    X509_CRL_set_issuer_name(list.get(), X509_get_subject_name(setCert(set, issuer)->native()));
    Time from(X509_gmtime_adj(nullptr, thisUpdate));
    X509_CRL_set1_lastUpdate(list.get(), from.get());
    // When the offset is absent the field is left out of the list entirely. A verifier then has no
    // end date to go by and must judge by the age of this update, as the no_next_update cases do.
    if (nextUpdate) {
        Time to(X509_gmtime_adj(nullptr, *nextUpdate));
        X509_CRL_set1_nextUpdate(list.get(), to.get());
    }
    // Runs after the dates and before the signature: extensions belong to the signed part, so one
    // added later would spoil the signature and the test would fail for the wrong reason.
    if (extend) extend(list.get());
    X509_CRL_sign(list.get(), setKey(set, signer).get(), EVP_sha256());
    return ossl::encode(list.get(), [](const X509_CRL* c, unsigned char** p) { return i2d_X509_CRL(c, p); });
}

// The nonce extension's value of a DER OCSP request (empty without one).
Bytes nonceOf(const std::string& requestDer) {
    // A pointer variable of its own, since d2i advances it while parsing.
    const auto* p = reinterpret_cast<const unsigned char*>(requestDer.data());
    ossl::OcspRequestPtr request(d2i_OCSP_REQUEST(nullptr, &p, static_cast<long>(requestDer.size())));
    // A request that does not parse is treated like one without a nonce: both give -1 and so an
    // empty result.
    const int at = request ? OCSP_REQUEST_get_ext_by_NID(request.get(), NID_id_pkix_OCSP_Nonce, -1) : -1;
    if (at < 0) return {};
    const ASN1_OCTET_STRING* value = X509_EXTENSION_get_data(OCSP_REQUEST_get_ext(request.get(), at));
    // The extension's octets as they stand, with nothing unwrapped. OcspRequestAndItsLines
    // compares their number with NONCE_LENGTH, so the count covers the whole extension value.
    return {ASN1_STRING_get0_data(value), ASN1_STRING_get0_data(value) + ASN1_STRING_length(value)};
}

// Collects the log lines written while the object lives, so a test can compare what the verifiers
// report and in which order. Lines logged before its construction are not seen, which is why tests
// create it just before the step they look at.
class Lines {
public:
    Lines() {
        // The sink keeps a pointer to this object, so the object must stay where it is until the
        // destructor has run. The lock lets log calls from several threads append without
        // disturbing each other.
        platform::log::setSink([this](std::string_view line) {
            std::lock_guard guard(lock);
            seen.emplace_back(line);
        });
    }
    // Empties the sink before `seen` and `lock` are destroyed; a later log call would otherwise
    // write into a dead object.
    ~Lines() { platform::log::setSink({}); }
    // Compares the beginning of a line, so a caller can leave out the parts that vary, such as the
    // URL or the date at the end.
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

    // The callback handed to the server runs once per request. It counts the request, picks the
    // handler under the lock, and then calls it with the lock released.
    Routes()
        : server_([this](const testenv::HttpRequestSeen& request) {
              Handler handler;
              {
                  std::lock_guard guard(lock_);
                  // Counted before the lookup, so requests to a path without a handler are counted
                  // too, as are those whose handler answers with an error status.
                  ++hits_[request.target];
                  const auto it = handlers_.find(request.target);
                  if (it == handlers_.end()) return testenv::LoopbackHttpServer::response(404, "no such path");
                  // Copies the handler so that it can run outside the lock: a slow one, such as a
                  // run of the OCSP responder, does not hold up set() or hits(). The copy also
                  // stays valid when a test replaces the route meanwhile. State that must last
                  // from one request to the next therefore has to sit behind a shared pointer.
                  handler = it->second;
              }
              try {
                  return handler(request);
              } catch (const std::exception& e) {
                  // An exception from a handler becomes a 500 with its text as the body, so a
                  // broken handler reaches the verifier as a failed request and does not escape
                  // into the server.
                  return testenv::LoopbackHttpServer::response(500, e.what());
              }
          }) {}

    // A second call for the same path replaces the handler, and the path's hit count goes on.
    // Tests use this to change what an address serves halfway through.
    void set(const std::string& path, Handler handler) {
        std::lock_guard guard(lock_);
        handlers_[path] = std::move(handler);
    }
    void serve(const std::string& path, const Bytes& body, int status = 200) {
        set(path, [body, status](const auto&) { return testenv::LoopbackHttpServer::response(status, textOf(body)); });
    }
    int hits(const std::string& path) {
        std::lock_guard guard(lock_);
        // Looking up a path nobody has asked for creates an entry of 0, so the answer is 0 and
        // needs no special case.
        return hits_[path];
    }
    std::string url(const std::string& path) const { return server_.url(path); }

private:
    std::mutex lock_;
    std::map<std::string, Handler> handlers_;
    std::map<std::string, int> hits_;
    // Must stay the last member. The server's callback uses the lock and both maps, so they have
    // to be built before the server starts and must still exist while it shuts down, members being
    // destroyed in reverse order.
    testenv::LoopbackHttpServer server_;
};

// One server and one revocation PKI pointing at it, per test process.
class Revocation : public ::testing::Test {
public:
    static void SetUpTestSuite() {
        // The server comes first, because its address is written into the certificates: their CRL,
        // OCSP and issuer URLs point at it. The PKI cannot be made before the address is known.
        routes_ = new Routes();
        set_ = new fs::path(testenv::icpRevocationPki(routes_->url("")));
    }
    static void TearDownTestSuite() {
        delete routes_;
        delete set_;
    }

protected:
    // Puts the three shared addresses back to their genuine content before each test, so a test
    // that served junk or a 404 there does not spoil the next. Routes at other paths and the hit
    // counts are left as they are.
    void SetUp() override {
        routes().serve("/crl/rca.crl", file("rca.crl"));
        routes().serve("/ca/rca.p7c", file("rca.p7c"));
        // An empty function selects the unchanged reply with status 200, and the default argument
        // supplies a responder that signs with the CA's own key.
        answerOcspWith({});
    }

    static Routes& routes() { return *routes_; }
    static Bytes file(const std::string& name) { return bytesOf(testenv::readFile(*set_ / name)); }
    static X509CertificatePtr cert(const std::string& name) { return platform::X509Certificate::fromDer(file(name + ".der")); }
    static Bytes crl(const std::string& ca, int seconds = 0) { return testenv::icpRevocationCrl(*set_, ca, seconds); }

    // `ca` chooses the database and the CA certificate, `signer` the certificate and key the reply
    // is signed with. Varying `signer` alone gives correct statuses under another signature: by
    // the CA, by a delegate, or by someone with no right to sign.
    static testenv::OpensslOcspResponder responder(const std::string& signer = "rca", const std::string& ca = "rca") {
        return {*set_ / (ca + ".db") / "index.txt", *set_ / (ca + ".pem"), *set_ / (signer + ".pem"),
                *set_ / (signer + ".key"), 10, ""};
    }
    // The OCSP path answers with the responder's reply to each request,
    // changed by `shape` (status, headers, body).
    void answerOcspWith(std::function<std::string(const Bytes& reply)> shape,
                        testenv::OpensslOcspResponder with = responder()) {
        if (!shape) shape = [](const Bytes& reply) { return testenv::LoopbackHttpServer::response(200, textOf(reply)); };
        // Captures by value, as the route outlives this call. The responder is run anew for each
        // request on the bytes actually received, so its reply fits that request's certificate id
        // and nonce.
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
    // The date in the cache line is written in the local zone. With a fixed zone the expression
    // below can ask for BRT or BRST, wherever the test runs.
    testenv::ZoneGuard zone("America/Sao_Paulo");
    Lines lines;
    CRLCertificateVerifier verifier;
    EXPECT_TRUE(verifier.verify(Chain{cert("rca-good"), cert("rca")}));
    // Compares the whole list, so a second download or a cache line during the first verification
    // would show up as a difference.
    EXPECT_EQ(lines.seen, std::vector<std::string>{"DOWNLOADING CRL FROM URL (" + routes().url("/crl/rca.crl") +
                                                   ") WITH TIMEOUT : 10000ms"});
    // Another certificate of the same CA with the same distribution point: the list stored by the
    // first call must be used, and its entries must still be there, or this would not be false.
    EXPECT_FALSE(verifier.verify(Chain{cert("rca-revoked"), cert("rca")}));
    ASSERT_EQ(lines.seen.size(), 2u);
    EXPECT_TRUE(lines.seen[1].starts_with("USING CRL FROM CACHE FOR URL (" + routes().url("/crl/rca.crl") +
                                          ") WITH LAST UPDATE DATE : "))
        << lines.seen[1];
    // The date as the JDK writes it, with Brasilia's own zone name.
    const std::regex dateText(" [A-Z][a-z]{2} [A-Z][a-z]{2} \\d{2} \\d{2}:\\d{2}:\\d{2} BRS?T \\d{4}$");
    EXPECT_TRUE(std::regex_search(lines.seen[1], dateText))
        << lines.seen[1];
    // The log alone could be wrong about the source; one request for two verdicts shows that the
    // second came from the cache.
    EXPECT_EQ(routes().hits("/crl/rca.crl"), 1);
}

TEST_F(Revocation, TheFirstHttpDistributionPointIsUsed) {
    // The method returns the addresses in the certificate's order and keeps the ldap one. Choosing
    // the http one is left to verify(), which the first cache test shows fetching that address.
    const auto points = CRLCertificateVerifier::getCrlDistributionPointsURL(*cert("rca-good"));
    ASSERT_EQ(points.size(), 2u);
    EXPECT_EQ(points[0].scheme(), "ldap");
    EXPECT_EQ(points[1].text(), routes().url("/crl/rca.crl"));
    EXPECT_TRUE(CRLCertificateVerifier::getCrlDistributionPointsURL(*cert("rca")).empty());
    Lines lines;
    // With no http address the verdict is false with a log line, not an exception: nothing was
    // tried, so nothing failed. Compare the tests where a download goes wrong.
    EXPECT_FALSE(CRLCertificateVerifier().verify(Chain{cert("rca-no-http"), cert("rca")}));
    EXPECT_EQ(lines.seen, std::vector<std::string>{"No url found for validation"});
}

TEST_F(Revocation, TheCrlMustComeFromTheIssuerAndVerifyUnderItsKey) {
    // A genuine list, correctly signed, but by another CA. In the first check it does not match
    // the issuer in the chain. In the second the list and the chain agree, but oca did not issue
    // rca-good. Both pairings have to be refused.
    routes().serve("/crl/oca.crl", crl("oca"));
    CRLCertificateVerifier other(Url(routes().url("/crl/oca.crl")));
    EXPECT_FALSE(other.verify(Chain{cert("rca-good"), cert("rca")}));
    EXPECT_FALSE(other.verify(Chain{cert("rca-good"), cert("oca")}));

    Bytes broken = crl("rca");
    // Flipping the lowest bit leaves the encoding and the signed content as they were, so the list
    // still parses, with the right issuer and dates, and fails at the signature check alone.
    broken.back() ^= 0x01;  // the signature's last byte
    routes().serve("/crl/broken.crl", broken);
    CRLCertificateVerifier forged(Url(routes().url("/crl/broken.crl")));
    EXPECT_FALSE(forged.verify(Chain{cert("rca-good"), cert("rca")}));
    EXPECT_FALSE(forged.verify(Chain{cert("rca-revoked"), cert("rca")}));

    // A key whose usage leaves out CRL signing signs no CRL, even its own
    // name's: a certificate "issued" by an end entity, a CRL of that entity.
    testenv::TempDir dir;
    const std::string signer = (*set_ / "rca-responder-noeku").string();
    // Each command sends its errors to the output too, and && stops at the first failure, so the
    // status checked below covers every step and the output tells which one broke.
    const auto made = testenv::run("cd '" + dir.path().string() +
                                   "' && openssl req -new -newkey ec -pkeyopt ec_paramgen_curve:P-256 -nodes -keyout "
                                   "under.key -subj /CN=under -out under.csr 2>&1 && openssl x509 -req -in under.csr "
                                   "-CA '" + signer + ".pem' -CAkey '" + signer + ".key' -set_serial 7 -days 1 "
                                   "-outform DER -out under.der 2>&1");
    ASSERT_EQ(made.status, 0) << made.output;
    // Issuer name and signing key belong to the same entity and the dates are current, from a
    // minute ago to a day ahead. The signature is therefore right, and the key usage is what
    // remains to refuse the list.
    routes().serve("/crl/no-crl-sign.crl", datedCrl(*set_, "rca-responder-noeku", "rca-responder-noeku", -60, 86400));
    EXPECT_FALSE(CRLCertificateVerifier(Url(routes().url("/crl/no-crl-sign.crl")))
                     .verify(Chain{platform::X509Certificate::fromDer(bytesOf(testenv::readFile(dir / "under.der"))),
                                   cert("rca-responder-noeku")}));

    Lines lines;
    // One certificate and no issuer: false at once. The exact log comparison shows that no
    // download is started, as there would be no key to check the list with.
    EXPECT_FALSE(forged.verify(Chain{cert("rca-good")}));
    EXPECT_EQ(lines.seen, std::vector<std::string>{"No issuer certificate in the chain to check the CRL with"});
}

TEST_F(Revocation, APemCrlIsRead) {
    routes().serve("/crl/rca.pem", file("rca.crl.pem"));
    CRLCertificateVerifier verifier(Url(routes().url("/crl/rca.pem")));
    // The good certificate shows that the PEM form is accepted; the revoked one below shows that
    // its entries are really read and not just skipped over.
    EXPECT_TRUE(verifier.verify(Chain{cert("rca-good"), cert("rca")}));
    EXPECT_FALSE(verifier.verify(Chain{cert("rca-revoked"), cert("rca")}));
}

TEST_F(Revocation, AFailedDownloadIsAFailureAndCachesNothing) {
    // A separate path with no list cached for it, so the request must go out and meet the 404.
    routes().serve("/crl/later.crl", bytesOf("not here"), 404);
    CRLCertificateVerifier verifier(Url(routes().url("/crl/later.crl")));
    const Chain chain{cert("rca-good"), cert("rca")};
    // A failed fetch throws, whereas a list that arrives but cannot be relied on gives false.
    // Callers can so tell "no answer" from "a bad answer".
    EXPECT_THROW(verifier.verify(chain), CertificateException);
    EXPECT_FALSE(CRLCacheUtil::getCrlFromURL(routes().url("/crl/later.crl"), *cert("rca")));
    routes().serve("/crl/later.crl", crl("rca"));
    Lines lines;
    EXPECT_TRUE(verifier.verify(chain));
    EXPECT_TRUE(lines.has("DOWNLOADING CRL FROM URL")) << lines.seen.at(0);
    // Two requests: the failed one and the successful one. A remembered failure would have left
    // the count at 1.
    EXPECT_EQ(routes().hits("/crl/later.crl"), 2);

    // Here the HTTP request succeeds and the parsing fails. The result is the same as for a failed
    // download: an exception and an empty cache.
    routes().serve("/crl/junk.crl", bytesOf("no CRL at all"));
    EXPECT_THROW(CRLCertificateVerifier(Url(routes().url("/crl/junk.crl"))).verify(chain), CertificateException);
    EXPECT_FALSE(CRLCacheUtil::getCrlFromURL(routes().url("/crl/junk.crl"), *cert("rca")));
}

TEST_F(Revocation, AStaleCrlIsFetchedAgainAndAFailedFetchIsNoPass) {
    // Without this the default skew would go on accepting a list a second or so past its next
    // update, as the CrlFreshness cases do at 60 seconds, and no second download would take place.
    const Setting noSkew(OCSPCertificateVerifier::MAX_SKEW_PROPERTY, "0");
    routes().serve("/crl/short.crl", crl("rca", 2));
    CRLCertificateVerifier verifier(Url(routes().url("/crl/short.crl")));
    const Chain chain{cert("rca-good"), cert("rca")};
    EXPECT_TRUE(verifier.verify(chain));
    // List times are whole seconds. A list made at 10.9 is dated 10 and ends at 12; 3.1 seconds
    // later it is 14.0, well past that. A list made at 10.0 also ends at 12 and is met at 13.1 or
    // later.
    std::this_thread::sleep_for(std::chrono::milliseconds(3100));
    routes().serve("/crl/short.crl", crl("rca", 2));  // the CA's next one
    Lines lines;
    EXPECT_TRUE(verifier.verify(chain));
    EXPECT_TRUE(lines.has("DOWNLOADING CRL FROM URL")) << lines.seen.at(0);
    EXPECT_EQ(routes().hits("/crl/short.crl"), 2);
    std::this_thread::sleep_for(std::chrono::milliseconds(3100));
    routes().serve("/crl/short.crl", bytesOf("gone"), 503);
    // The old list is still the last one known, yet it is not used as a fallback when the new
    // fetch fails: the outcome is an exception, not a pass.
    EXPECT_THROW(verifier.verify(chain), CertificateException);
}

TEST_F(Revocation, OnlyHttpUrlsAreOpened) {
    testenv::TempDir dir;
    // The file holds the same genuine list that is accepted over http, so a refusal can come only
    // from the kind of URL and not from the content.
    testenv::writeFile(dir / "rca.crl", textOf(file("rca.crl")));
    CRLCertificateVerifier local(Url("file://" + (dir / "rca.crl").string()));
    try {
        local.verify(Chain{cert("rca-good"), cert("rca")});
        FAIL() << "a file: URL was opened";
    } catch (const CertificateException& e) {
        // Checks the reason as well: a CertificateException for a missing or unreadable file would
        // also land in this handler.
        EXPECT_NE(std::string(e.what()).find("only http and https"), std::string::npos) << e.what();
    }
    EXPECT_FALSE(CRLCacheUtil::getCrlFromURL("file://" + (dir / "rca.crl").string(), *cert("rca")));

    // A fixed http URL is used whatever the certificate names.
    const Chain noHttp{cert("rca-no-http"), cert("rca")};
    // The same chain fails in TheFirstHttpDistributionPointIsUsed for want of an address. Given
    // one through the constructor, both verifiers accept it, so the address in the certificate is
    // consulted only when none is given.
    EXPECT_TRUE(CRLCertificateVerifier(Url(routes().url("/crl/rca.crl"))).verify(noHttp));
    EXPECT_TRUE(OCSPCertificateVerifier(Url(routes().url("/ocsp"))).verify(noHttp));
}

TEST_F(Revocation, TimeOutAndSizeCapAreSettings) {
    const Chain chain{cert("rca-good"), cert("rca")};
    // A path of its own, so that a cached list cannot answer in place of the download whose log
    // line is examined.
    routes().serve("/crl/two-seconds.crl", file("rca.crl"));
    CRLCertificateVerifier verifier(Url(routes().url("/crl/two-seconds.crl")));
    verifier.setTimeout(2000);
    EXPECT_EQ(verifier.getTimeout(), 2000);
    {
        // The inner scope ends the capture here, and the downloads further down are no longer
        // collected.
        Lines lines;
        EXPECT_TRUE(verifier.verify(chain));
        ASSERT_FALSE(lines.seen.empty());
        EXPECT_TRUE(lines.seen[0].ends_with(") WITH TIMEOUT : 2000ms")) << lines.seen[0];
    }
    routes().serve("/crl/negative.crl", file("rca.crl"));
    CRLCertificateVerifier negative(Url(routes().url("/crl/negative.crl")));
    // The setter takes the value without complaint; it is verify() that throws, and the count of 0
    // shows that it does so before a request reaches the server.
    negative.setTimeout(-1);
    EXPECT_THROW(negative.verify(chain), CertificateException);
    EXPECT_EQ(routes().hits("/crl/negative.crl"), 0);

    routes().serve("/crl/large.crl", file("rca.crl"));
    // A limit of 100 bytes, less than the genuine list needs. The download then throws where the
    // same content was accepted above, and nothing is cached.
    platform::SystemProperties::set(CRLCertificateVerifier::MAX_CRL_BYTES_PROPERTY, "100");
    EXPECT_THROW(CRLCertificateVerifier(Url(routes().url("/crl/large.crl"))).verify(chain), CertificateException);
    // Removed by hand before the end of the test, since the property is process-wide and later
    // downloads would run into the same limit. EXPECT_THROW does not leave the function on
    // failure, so this line is still reached.
    platform::SystemProperties::remove(CRLCertificateVerifier::MAX_CRL_BYTES_PROPERTY);
    EXPECT_FALSE(CRLCacheUtil::getCrlFromURL(routes().url("/crl/large.crl"), *cert("rca")));
}

TEST_F(Revocation, TheCacheHoldsABoundedNumberOfCheckedCrls) {
    const Setting two(CRLCacheUtil::CACHE_SIZE_PROPERTY, "2");
    const Chain chain{cert("rca-good"), cert("rca")};
    // The same list is served at different paths. Entries are told apart by address, so three
    // paths make three entries although the bytes are equal.
    const auto check = [&](const std::string& path) {
        routes().serve(path, file("rca.crl"));
        return CRLCertificateVerifier(Url(routes().url(path))).verify(chain);
    };
    const auto cached = [&](const std::string& path) {
        return CRLCacheUtil::getCrlFromURL(routes().url(path), *cert("rca")).has_value();
    };
    // With room for two, storing the third pushes out the first: 1, then 1 and 2, then 2 and 3.
    // The lookups below check this state.
    for (const char* path : {"/crl/1.crl", "/crl/2.crl", "/crl/3.crl"}) EXPECT_TRUE(check(path));
    EXPECT_FALSE(cached("/crl/1.crl"));
    EXPECT_TRUE(cached("/crl/2.crl"));
    EXPECT_TRUE(cached("/crl/3.crl"));
    // Stored for one issuer, it answers for no other.
    EXPECT_FALSE(CRLCacheUtil::getCrlFromURL(routes().url("/crl/3.crl"), *cert("oca")));
    {
        // A value that is not a number is an error, not a reason to fall back to a default size.
        // When this object ends the property is gone, the outer setting of 2 included, so checks
        // that need that limit belong above this block.
        const Setting none(CRLCacheUtil::CACHE_SIZE_PROPERTY, "none");
        EXPECT_THROW(check("/crl/5.crl"), CertificateException);
    }
}

TEST_F(Revocation, AForgedCrlIsNeverCachedAndTheGenuineOneIsFetchedNext) {
    // The CA's name, another CA's key, good until 2037.
    const Bytes forged = datedCrl(*set_, "rca", "oca", -60, 2114380800L - std::time(nullptr));
    // Shared, because Routes copies the handler for each request: a plain counter would start at 0
    // in every copy and the forged list would be served again and again. Atomic, because the
    // server calls the handler outside the Routes lock.
    auto served = std::make_shared<std::atomic<int>>(0);
    const Bytes genuine = file("rca.crl");
    routes().set("/crl/forged-once.crl", [served, forged, genuine](const auto&) {
        return testenv::LoopbackHttpServer::response(200, textOf((*served)++ == 0 ? forged : genuine));
    });
    CRLCertificateVerifier verifier(Url(routes().url("/crl/forged-once.crl")));
    const Chain chain{cert("rca-good"), cert("rca")};
    // First request: the forged list is refused as false, since it did arrive and parse, and the
    // cache must stay empty.
    EXPECT_FALSE(verifier.verify(chain));
    EXPECT_FALSE(CRLCacheUtil::getCrlFromURL(routes().url("/crl/forged-once.crl"), *cert("rca")));
    Lines lines;
    // Second request: the genuine list arrives and is stored. The revoked certificate below is
    // then judged from the cache, so three verdicts take two requests.
    EXPECT_TRUE(verifier.verify(chain));
    EXPECT_TRUE(lines.has("DOWNLOADING CRL FROM URL")) << lines.seen.at(0);
    EXPECT_FALSE(verifier.verify(Chain{cert("rca-revoked"), cert("rca")}));
    EXPECT_TRUE(lines.has("USING CRL FROM CACHE FOR URL"));
    EXPECT_EQ(routes().hits("/crl/forged-once.crl"), 2);
}

struct CrlDates {
    std::string name;
    long thisUpdate;               // seconds from now
    std::optional<long> nextUpdate;  // seconds from now, none when absent
    bool good;
    std::optional<std::string> skew = std::nullopt;    // the skew setting
    std::optional<std::string> maxAge = std::nullopt;  // the age setting
};

// GoogleTest finds this by its name and prints the case's name in failures instead of the bytes of
// the struct.
void PrintTo(const CrlDates& c, std::ostream* os) { *os << c.name; }

class CrlFreshness : public Revocation, public ::testing::WithParamInterface<CrlDates> {};

// Each case at an address of its own, so no case meets another's cached CRL.
TEST_P(CrlFreshness, OnlyACurrentCrlAnswers) {
    const CrlDates& c = GetParam();
    // Built in place with emplace only when the case has a value. A temporary Setting that was
    // moved in would remove the property again in its own destructor, before the verification
    // runs.
    std::optional<Setting> skew, maxAge;
    if (c.skew) skew.emplace(OCSPCertificateVerifier::MAX_SKEW_PROPERTY, *c.skew);
    if (c.maxAge) maxAge.emplace(OCSPCertificateVerifier::MAX_AGE_PROPERTY, *c.maxAge);
    const std::string path = "/crl/dates-" + c.name + ".crl";
    routes().serve(path, datedCrl(*set_, "rca", "rca", c.thisUpdate, c.nextUpdate));
    CRLCertificateVerifier verifier(Url(routes().url(path)));
    // The verdict must come first, as it is what fills the cache. The next line then ties the two
    // together: a list that is accepted is stored, and one that is refused is not.
    EXPECT_EQ(verifier.verify(Chain{cert("rca-good"), cert("rca")}), c.good);
    EXPECT_EQ(CRLCacheUtil::getCrlFromURL(routes().url(path), *cert("rca")).has_value(), c.good);
}

// By default a list one minute past its next update still passes, and with a skew of 0 it does
// not; one dated an hour ahead is refused. Without a next update the age decides: 600 seconds
// passes by default and 7200 does not, while an age setting of 300 refuses the 600 too.
INSTANTIATE_TEST_SUITE_P(
    Dates, CrlFreshness,
    ::testing::Values(CrlDates{"current", -60, 86400, true},
                      CrlDates{"past_its_next_update", -2 * 86400, -86400, false},
                      CrlDates{"past_its_next_update_within_the_skew", -3600, -60, true},
                      CrlDates{"past_its_next_update_without_skew", -3600, -60, false, "0"},
                      CrlDates{"issued_ahead_of_the_clock", 3600, 7200, false},
                      CrlDates{"no_next_update_recent", -600, std::nullopt, true},
                      CrlDates{"no_next_update_older_than_the_default_age", -7200, std::nullopt, false},
                      CrlDates{"no_next_update_older_than_a_shorter_age", -600, std::nullopt, false, std::nullopt,
                               "300"}),
    testenv::caseName);

TEST_F(Revocation, ACachedCrlIsCheckedAsADownloadIs) {
    // Good when stored, too old when used again: fetched again, and the
    // newer one answers.
    routes().serve("/crl/ages.crl", datedCrl(*set_, "rca", "rca", -600, std::nullopt));
    CRLCertificateVerifier verifier(Url(routes().url("/crl/ages.crl")));
    const Chain chain{cert("rca-good"), cert("rca")};
    EXPECT_TRUE(verifier.verify(chain));
    // The stored list is now about 600 seconds old against a limit of 300, so the cached copy is
    // turned down and a new one is fetched, which at 60 seconds is accepted.
    const Setting shorter(OCSPCertificateVerifier::MAX_AGE_PROPERTY, "300");
    routes().serve("/crl/ages.crl", datedCrl(*set_, "rca", "rca", -60, std::nullopt));
    Lines lines;
    EXPECT_TRUE(verifier.verify(chain));
    EXPECT_TRUE(lines.has("DOWNLOADING CRL FROM URL")) << lines.seen.at(0);
    routes().serve("/crl/ages.crl", datedCrl(*set_, "rca", "rca", -600, std::nullopt));
    // Replaces the 300 set above. The cached list, 60 seconds old, is over the limit of 30, so a
    // third download follows; that one is 600 seconds old and fails as well. The verdict is false,
    // not an exception, because the download itself worked.
    const Setting shortest(OCSPCertificateVerifier::MAX_AGE_PROPERTY, "30");
    EXPECT_FALSE(verifier.verify(chain));
    EXPECT_EQ(routes().hits("/crl/ages.crl"), 3);
}

// --- OCSP ----------------------------------------------------------------

enum class Outcome { True, False, Throws };

// One reply situation and the verdict it must get. The defaults describe the plain case of a
// correct reply signed by the CA, so a row names only what departs from it.
struct OcspCase {
    std::string name;
    std::string certificate;  // of the revocation set, issued by rca
    std::string signer = "rca";
    std::string signerCa = "rca";  // whose database and CA certificate the responder uses
    // Plain and the two Base64 forms change how the responder's reply is sent; the others install
    // a route of their own in the test body.
    enum class Shape { Plain, Base64, Base64Capital, OtherSerial, TryLater, Replay, Dated } shape = Shape::Plain;
    Outcome outcome = Outcome::True;
    std::optional<std::string> skew = std::nullopt;  // the skew setting, seconds
    // Dated: the reply's this and next update, seconds from now.
    long thisUpdate = -120;
    // Together with the -120 above, a Dated case without times of its own ended a minute ago. The
    // same reply then serves both the row that passes within the default skew and the row that
    // fails with a skew of 0.
    std::optional<long> nextUpdate = -60;
    std::optional<std::string> maxAge = std::nullopt;  // the age setting, seconds
};

void PrintTo(const OcspCase& c, std::ostream* os) { *os << c.name; }

class OcspReplies : public Revocation, public ::testing::WithParamInterface<OcspCase> {};

TEST_P(OcspReplies, VerdictOnTheReply) {
    const OcspCase& c = GetParam();
    using Shape = OcspCase::Shape;
    const auto ok = [](const Bytes& reply) { return testenv::LoopbackHttpServer::response(200, textOf(reply)); };
    // The responder holds its paths by value, so the handlers below can take a copy and outlive
    // this function's locals.
    auto with = responder(c.signer, c.signerCa);
    std::function<std::string(const Bytes&)> shape = ok;
    switch (c.shape) {
        case Shape::Plain: break;
        case Shape::Base64:
        case Shape::Base64Capital:
            // Both forms send the same Base64 body and differ in the header's capital letter only.
            // The lower-case name is decoded; the other leaves the text as it is, which is no OCSP
            // reply, and the verifier throws.
            shape = [&c](const Bytes& reply) {
                return testenv::LoopbackHttpServer::response(
                    200, textOf(digitalsignatures::util::Base64Utils::toBase64(reply)),
                    {{"Content-Encoding", c.shape == Shape::Base64 ? "base64" : "Base64"}});
            };
            break;
        case Shape::OtherSerial: {
            // The reply to a request of its own, for another certificate.
            testenv::TempDir dir;
            const auto r = testenv::run("openssl ocsp -no_nonce -issuer '" + (*set_ / "rca.pem").string() + "' -cert '" +
                                        (*set_ / "rca-responder.pem").string() + "' -reqout '" +
                                        (dir / "other.der").string() + "' 2>&1");
            ASSERT_EQ(r.status, 0) << r.output;
            // Read into memory here, since the temporary directory is gone at the end of this case
            // block while the route still needs the request.
            const Bytes other = bytesOf(testenv::readFile(dir / "other.der"));
            // Ignores what the verifier asked and answers the prepared request instead. The reply
            // is correctly signed, but it is about rca-responder.
            routes().set("/ocsp", [with, other](const auto&) {
                return testenv::LoopbackHttpServer::response(200, textOf(with.respond(other)));
            });
            break;
        }
        case Shape::TryLater:
            // Sent with HTTP status 200, so the transport succeeds and the body decides. The
            // verdict is False and not Throws, unlike the body in the Base64 capital case.
            routes().serve("/ocsp", Bytes{0x30, 0x03, 0x0a, 0x01, 0x03});
            break;
        case Shape::Replay: {
            // The first reply, kept and sent again to the next request.
            auto first = std::make_shared<std::optional<std::string>>();
            // Both pointers are shared among the copies Routes makes of the handler, so the reply
            // kept by the first request is found by the second. The lock covers testing, filling
            // and reading it.
            auto lock = std::make_shared<std::mutex>();
            routes().set("/ocsp", [with, first, lock](const testenv::HttpRequestSeen& request) {
                std::lock_guard guard(*lock);
                if (!*first) *first = textOf(with.respond(bytesOf(request.body)));
                return testenv::LoopbackHttpServer::response(200, **first);
            });
            // Uses up the first request and proves that the kept reply is good in itself. The
            // verification at the end sends a fresh nonce, so the same bytes must now be refused.
            ASSERT_TRUE(OCSPCertificateVerifier().verify(Chain{cert(c.certificate), cert("rca")}));
            break;
        }
        case Shape::Dated: {
            // `openssl ocsp` dates every reply now: these are made here,
            // signed by the CA, with the request's nonce.
            const auto set = *set_;
            // The case is captured by value. Passing the request on to datedReply gives the reply
            // the right nonce, so the dates are what decides the verdict.
            routes().set("/ocsp", [set, c](const testenv::HttpRequestSeen& request) {
                const Bytes body = bytesOf(request.body);
                return testenv::LoopbackHttpServer::response(
                    200, textOf(datedReply(set, c.certificate, c.thisUpdate, c.nextUpdate, &body)));
            });
            break;
        }
    }
    // The remaining shapes have set up /ocsp inside the switch, and calling this for them would
    // overwrite their route with the plain reply.
    if (c.shape == Shape::Plain || c.shape == Shape::Base64 || c.shape == Shape::Base64Capital) answerOcspWith(shape, with);
    std::optional<Setting> skew, maxAge;
    // Applied after the switch, so the first verification of the Replay case runs under the
    // default limits and cannot fail because of a case's settings.
    if (c.skew) skew.emplace(OCSPCertificateVerifier::MAX_SKEW_PROPERTY, *c.skew);
    if (c.maxAge) maxAge.emplace(OCSPCertificateVerifier::MAX_AGE_PROPERTY, *c.maxAge);
    const Chain chain{cert(c.certificate), cert("rca")};
    OCSPCertificateVerifier verifier;
    // The two kinds of failure are kept apart: False for a reply that was read and refused, Throws
    // for one that could not be read as a reply.
    if (c.outcome == Outcome::Throws) {
        EXPECT_THROW(verifier.verify(chain), CertificateException);
    } else {
        EXPECT_EQ(verifier.verify(chain), c.outcome == Outcome::True);
    }
}

// Each refusal has a row that passes next to it: a delegate with and without the OCSP signing
// usage, the same expired reply with and without skew, the age of 600 with the default and with a
// limit of 300. A change that merely refuses everything would therefore show up as well.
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
                               OcspCase::Shape::Dated, Outcome::True},
                      OcspCase{"out_of_date_without_skew", "rca-good", "rca", "rca", OcspCase::Shape::Dated,
                               Outcome::False, "0"},
                      OcspCase{"no_next_update_recent", "rca-good", "rca", "rca", OcspCase::Shape::Dated,
                               Outcome::True, std::nullopt, -600, std::nullopt},
                      OcspCase{"no_next_update_older_than_the_default_age", "rca-good", "rca", "rca",
                               OcspCase::Shape::Dated, Outcome::False, std::nullopt, -7200, std::nullopt},
                      OcspCase{"no_next_update_older_than_a_shorter_age", "rca-good", "rca", "rca",
                               OcspCase::Shape::Dated, Outcome::False, std::nullopt, -600, std::nullopt, "300"},
                      OcspCase{"issued_ahead_of_the_clock", "rca-good", "rca", "rca", OcspCase::Shape::Dated,
                               Outcome::False, std::nullopt, 3600, 7200},
                      OcspCase{"base64_encoding", "rca-good", "rca", "rca", OcspCase::Shape::Base64, Outcome::True},
                      OcspCase{"Base64_encoding_is_not_decoded", "rca-good", "rca", "rca",
                               OcspCase::Shape::Base64Capital, Outcome::Throws}),
    testenv::caseName);

TEST_F(Revocation, OcspRequestAndItsLines) {
    Bytes seen;
    std::map<std::string, std::string> headers;
    routes().set("/ocsp", [&](const testenv::HttpRequestSeen& request) {
        // Keeps the bytes of the latest request. The second verification below overwrites them, so
        // whatever is needed from the first has to be taken out before.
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
    EXPECT_EQ(headers["content-type"], "application/ocsp-request");
    EXPECT_EQ(headers["content-transfer-encoding"], "binary");
    testenv::TempDir dir;
    testenv::writeFile(dir / "request.der", textOf(seen));
    // Lets openssl read the request, an independent check of its encoding. SHA-1 and a nonce must
    // be present; the absence of a signature algorithm shows that the request is sent unsigned.
    const auto text = testenv::run("openssl ocsp -reqin '" + (dir / "request.der").string() + "' -req_text 2>&1");
    ASSERT_EQ(text.status, 0) << text.output;
    EXPECT_NE(text.output.find("Hash Algorithm: sha1"), std::string::npos) << text.output;
    EXPECT_NE(text.output.find("OCSP Nonce"), std::string::npos) << text.output;
    EXPECT_EQ(text.output.find("Signature Algorithm"), std::string::npos) << text.output;

    // Random octets, never two requests alike, however close together.
    const Bytes first = nonceOf(textOf(seen));
    // The same certificate once more. It also shows that OCSP answers are not kept: without a
    // second request `seen` would be unchanged and the two nonces equal.
    EXPECT_TRUE(verifier.verify(Chain{cert("rca-good"), cert("rca")}));
    const Bytes second = nonceOf(textOf(seen));
    EXPECT_EQ(first.size(), OCSPCertificateVerifier::NONCE_LENGTH);
    EXPECT_EQ(second.size(), OCSPCertificateVerifier::NONCE_LENGTH);
    EXPECT_NE(first, second);
}

TEST_F(Revocation, OcspAddressesAndShortChains) {
    const auto urls = OCSPCertificateVerifier::getOCSPUrl(*cert("rca-good"));
    ASSERT_EQ(urls.size(), 1u);
    EXPECT_EQ(urls[0].text(), routes().url("/ocsp"));
    Lines lines;
    EXPECT_FALSE(OCSPCertificateVerifier().verify(Chain{cert("rca-no-http"), cert("rca")}));
    // This certificate does have an OCSP address, so the short chain is the cause of the refusal:
    // the request id needs the issuer's name and key.
    EXPECT_FALSE(OCSPCertificateVerifier().verify(Chain{cert("rca-good")}));
    EXPECT_EQ(lines.seen, (std::vector<std::string>{
                              "No url found for validation",
                              "Certificate chain must be greater than 1(certificate and issuer certificate)"}));
    routes().serve("/ocsp", bytesOf("down"), 500);
    // A server error throws, as a failed CRL download does, and is not reported as a verdict of
    // false.
    EXPECT_THROW(OCSPCertificateVerifier().verify(Chain{cert("rca-good"), cert("rca")}), CertificateException);
}

// --- evidence past its time ---------------------------------------------

// A current CRL of rca without entries that does not speak for every
// certificate: a delta, a partition (its issuing distribution point), or one
// with a critical extension nobody reads.
enum class Scope { Delta, OnlyCaCertificates, SomeReasons, OtherPoint, OwnPoint, UnknownCritical };

Bytes scopedCrl(const fs::path& set, Scope scope, const std::string& ownPoint) {
    // Signed by the right key and current, a minute old and good for a day, so the scope extension
    // is the one thing that can speak against the list.
    return datedCrl(set, "rca", "rca", -60, 86400, [&](X509_CRL* list) {
        if (scope == Scope::Delta) {
            std::unique_ptr<ASN1_INTEGER, platform::CDeleter<ASN1_INTEGER_free>> base(ASN1_INTEGER_new());
            // The number of the complete list this one would build on. Its value is of no account
            // here; the presence of the critical extension is what marks the list as a delta.
            ASN1_INTEGER_set(base.get(), 5);
            X509_CRL_add1_ext_i2d(list, NID_delta_crl, base.get(), 1, 0);
            return;
        }
        if (scope == Scope::UnknownCritical) {
            std::unique_ptr<ASN1_OCTET_STRING, platform::CDeleter<ASN1_OCTET_STRING_free>> null(ASN1_OCTET_STRING_new());
            // The length is given explicitly because the value contains a zero byte, at which a
            // string function would stop.
            ASN1_OCTET_STRING_set(null.get(), reinterpret_cast<const unsigned char*>("\x05\x00"), 2);
            std::unique_ptr<ASN1_OBJECT, platform::CDeleter<ASN1_OBJECT_free>> type(OBJ_txt2obj("1.2.3.4.99", 1));
            // The 1 marks the extension as critical, which obliges a reader that does not know it
            // to refuse the list. Adding it makes a copy, so `extension` still frees its own
            // object.
            std::unique_ptr<X509_EXTENSION, platform::CDeleter<X509_EXTENSION_free>> extension(
                X509_EXTENSION_create_by_OBJ(nullptr, type.get(), 1, null.get()));
            X509_CRL_add_ext(list, extension.get(), -1);
            return;
        }
        std::unique_ptr<ISSUING_DIST_POINT, platform::CDeleter<ISSUING_DIST_POINT_free>> idp(ISSUING_DIST_POINT_new());
        // In an issuing distribution point a DER true is written as 0xFF, and a field left alone
        // is omitted as false.
        if (scope == Scope::OnlyCaCertificates) idp->onlyCA = 0xFF;
        if (scope == Scope::SomeReasons) {
            idp->onlysomereasons = ASN1_BIT_STRING_new();
            ASN1_BIT_STRING_set_bit(idp->onlysomereasons, 3, 1);  // affiliationChanged
        }
        if (scope == Scope::OtherPoint || scope == Scope::OwnPoint) {
            GENERAL_NAME* uri = GENERAL_NAME_new();
            ASN1_IA5STRING* text = ASN1_IA5STRING_new();
            const std::string where = scope == Scope::OwnPoint ? ownPoint : "http://127.0.0.1:1/outra.crl";
            ASN1_STRING_set(text, where.data(), static_cast<int>(where.size()));
            // Takes over `text`, and the push below takes over `uri`. From then on both belong to
            // `idp` and are freed with it, which is why neither has a smart pointer; adding one
            // would free them twice.
            GENERAL_NAME_set0_value(uri, GEN_URI, text);
            idp->distpoint = DIST_POINT_NAME_new();
            // Type 0 selects the full name of the point, so the `fullname` member of the union is
            // the one to fill in.
            idp->distpoint->type = 0;
            idp->distpoint->name.fullname = GENERAL_NAMES_new();
            sk_GENERAL_NAME_push(idp->distpoint->name.fullname, uri);
            // Also limits the list to end-entity certificates. For OwnPoint this must not get in
            // the way: rca-good is an end-entity certificate and the address is its own, so the
            // list covers it.
            idp->onlyuser = 0xFF;
        }
        X509_CRL_add1_ext_i2d(list, NID_issuing_distribution_point, idp.get(), 1, 0);
    });
}

// A pairing of one CRL with one OCSP reply for a certificate, and the verdict due from each. The
// two are judged separately, and the program must reject when either is false.
struct EvidenceCase {
    std::string name;
    std::string certificate;
    // Scoped: the CRL of `scope`.
    enum class Crl { Fresh, Stale, BeforeRevocation, Scoped } crl;
    enum class Ocsp { Fresh, Aged } ocsp;
    bool crlGood;
    bool ocspGood;
    Scope scope = Scope::Delta;
};

void PrintTo(const EvidenceCase& c, std::ostream* os) { *os << c.name; }

class Evidence : public Revocation, public ::testing::WithParamInterface<EvidenceCase> {};

// The verifiers, ValidateCertificate and openssl judge the same CRL and
// OCSP reply alike (`openssl verify` takes a delta CRL for a complete one
// unless -extended_crl is given).
TEST_P(Evidence, OnlyCurrentEvidenceAnswersGood) {
    // A copy, since the /ocsp handler captures it and runs later on behalf of the verifier and of
    // the separate program.
    const EvidenceCase c = GetParam();
    using Crl = EvidenceCase::Crl;
    // Stale was issued two days ago and ended a day ago, which is well outside the default skew.
    // Scoped lists name the certificate's own distribution point where the scope is OwnPoint, not
    // the address the verifier downloads from.
    const Bytes list = c.crl == Crl::Fresh              ? crl("rca")
                       : c.crl == Crl::Stale            ? testenv::icpRevocationCrlBetween(*set_, "rca", -2 * 86400, -86400)
                       : c.crl == Crl::BeforeRevocation ? file("rca-before-revocation.crl")
                                                        : scopedCrl(*set_, c.scope, routes().url("/crl/rca.crl"));
    // The program reads the distribution point; here the verifier reads an
    // address of the case's own, which no cached CRL answers for.
    routes().serve("/crl/rca.crl", list);
    const std::string own = "/crl/evidence-" + c.name + ".crl";
    routes().serve(own, list);
    struct Served {
        std::mutex lock;
        Bytes reply;
    };
    // Shared with the handler, which stays installed after this test body has ended. It keeps the
    // last reply, so that openssl can be given the very bytes the verifier judged.
    auto served = std::make_shared<Served>();
    const auto set = *set_;
    const auto fresh = responder();
    routes().set("/ocsp", [c, set, fresh, served](const testenv::HttpRequestSeen& request) {
        // Aged: a genuine "good" of thirty days ago, no next update, no nonce.
        Bytes reply = c.ocsp == EvidenceCase::Ocsp::Fresh ? fresh.respond(bytesOf(request.body))
                                                          : datedReply(set, c.certificate, -30 * 86400, std::nullopt);
        std::lock_guard guard(served->lock);
        served->reply = reply;
        return testenv::LoopbackHttpServer::response(200, textOf(reply));
    });

    const Chain chain{cert(c.certificate), cert("rca")};
    // The OCSP verification below must run before the reply is written to a file: it is what makes
    // the server fill `served`. The program started further down causes another reply, but by then
    // the file has been written.
    EXPECT_EQ(CRLCertificateVerifier(Url(routes().url(own))).verify(chain), c.crlGood);
    EXPECT_EQ(OCSPCertificateVerifier().verify(chain), c.ocspGood);

    const std::string pem = (*set_ / (c.certificate + ".pem")).string();
    const std::string ca = (*set_ / "rca.pem").string();
    testenv::TempDir dir;
    testenv::writeFile(dir / "list.crl", textOf(list));
    {
        std::lock_guard guard(served->lock);
        testenv::writeFile(dir / "reply.der", textOf(served->reply));
    }
    const auto crlCheck = testenv::run("openssl verify -crl_check -extended_crl -CAfile '" + ca + "' -CRLfile '" +
                                       (dir / "list.crl").string() + "' '" + pem + "' 2>&1");
    EXPECT_EQ(crlCheck.status == 0, c.crlGood) << crlCheck.output;
    // No nonce is asked for, because the saved reply answers the verifier's request and not one of
    // openssl's. The age limit is the verifier's own default, so both sides measure an aged reply
    // by the same rule.
    const auto ocspCheck = testenv::run("openssl ocsp -respin '" + (dir / "reply.der").string() + "' -issuer '" + ca +
                                        "' -cert '" + pem + "' -CAfile '" + ca + "' -no_nonce -status_age " +
                                        std::to_string(OCSPCertificateVerifier::DEFAULT_MAX_AGE_SECONDS) + " 2>&1");
    // Good needs all four together: a successful run, the status line of this certificate, a
    // verified signature, and no complaint about the times.
    const bool opensslGood = ocspCheck.status == 0 && ocspCheck.output.find(pem + ": good") != std::string::npos &&
                             ocspCheck.output.find("Response verify OK") != std::string::npos &&
                             ocspCheck.output.find("Status times invalid") == std::string::npos;
    EXPECT_EQ(opensslGood, c.ocspGood) << ocspCheck.output;

    // Runs the whole program on the certificate's key store with rca as the anchor. It is a
    // process of its own, so it shares neither cache nor settings with this one and reads the
    // addresses from the certificate.
    const auto program = testenv::run(std::string("TALVOR_KEYSTORE_PASSWORD=") + testenv::kIcpP12Password + " '" +
                                      (testenv::binaryDir() / "ValidateCertificate").string() + "' --keystore='" +
                                      (*set_ / (c.certificate + ".p12")).string() + "' --alias=" + c.certificate +
                                      " --anchors='" + ca + "' 2>&1");
    const bool good = c.crlGood && c.ocspGood;
    EXPECT_EQ(program.status, good ? 0 : 1) << program.output;
    const auto has = [&](const std::string& text) { return program.output.find(text) != std::string::npos; };
    EXPECT_TRUE(has(good ? "OK: true\n" : "OK: false\n")) << program.output;
    EXPECT_TRUE(has(std::string("Status of CRLCertificateVerifier ") + (c.crlGood ? "ok" : "fail"))) << program.output;
    EXPECT_TRUE(has(std::string("Status of OCSPCertificateVerifier ") + (c.ocspGood ? "ok" : "fail"))) << program.output;
    // Holds in every row, bad ones included: the chain itself is sound, so a rejection comes from
    // the revocation evidence.
    EXPECT_TRUE(has("Status of HierarchyCertificateVerifier ok")) << program.output;
}

// The rows with one good and one bad source show that neither makes up for the other: a stale CRL
// fails beside a fresh OCSP reply, and an aged reply beside a fresh CRL. The last row is the
// counterpart of the scoped refusals: a restricted list that does cover its certificate must still
// be accepted.
INSTANTIATE_TEST_SUITE_P(
    Rows, Evidence,
    ::testing::Values(
        EvidenceCase{"fresh", "rca-good", EvidenceCase::Crl::Fresh, EvidenceCase::Ocsp::Fresh, true, true},
        EvidenceCase{"fresh_for_a_revoked_certificate", "rca-revoked", EvidenceCase::Crl::Fresh,
                     EvidenceCase::Ocsp::Fresh, false, false},
        EvidenceCase{"stale_crl", "rca-good", EvidenceCase::Crl::Stale, EvidenceCase::Ocsp::Fresh, false, true},
        EvidenceCase{"crl_from_before_the_revocation", "rca-revoked", EvidenceCase::Crl::BeforeRevocation,
                     EvidenceCase::Ocsp::Fresh, false, false},
        EvidenceCase{"aged_ocsp_without_next_update", "rca-good", EvidenceCase::Crl::Fresh, EvidenceCase::Ocsp::Aged,
                     true, false},
        EvidenceCase{"stale_crl_and_aged_ocsp", "rca-good", EvidenceCase::Crl::Stale, EvidenceCase::Ocsp::Aged, false,
                     false},
        EvidenceCase{"revoked_behind_old_crl_and_aged_ocsp", "rca-revoked", EvidenceCase::Crl::BeforeRevocation,
                     EvidenceCase::Ocsp::Aged, false, false},
        // Genuine lists of rca that leave the revoked certificate out of their scope.
        EvidenceCase{"delta_crl", "rca-revoked", EvidenceCase::Crl::Scoped, EvidenceCase::Ocsp::Fresh, false, false,
                     Scope::Delta},
        EvidenceCase{"crl_of_ca_certificates_only", "rca-revoked", EvidenceCase::Crl::Scoped,
                     EvidenceCase::Ocsp::Fresh, false, false, Scope::OnlyCaCertificates},
        EvidenceCase{"crl_of_some_reasons_only", "rca-revoked", EvidenceCase::Crl::Scoped, EvidenceCase::Ocsp::Fresh,
                     false, false, Scope::SomeReasons},
        EvidenceCase{"crl_of_another_distribution_point", "rca-revoked", EvidenceCase::Crl::Scoped,
                     EvidenceCase::Ocsp::Fresh, false, false, Scope::OtherPoint},
        EvidenceCase{"crl_with_an_unknown_critical_extension", "rca-revoked", EvidenceCase::Crl::Scoped,
                     EvidenceCase::Ocsp::Fresh, false, false, Scope::UnknownCritical},
        EvidenceCase{"crl_of_the_certificates_own_point", "rca-good", EvidenceCase::Crl::Scoped,
                     EvidenceCase::Ocsp::Fresh, true, true, Scope::OwnPoint}),
    testenv::caseName);

// --- issuer download and validate ----------------------------------------

TEST_F(Revocation, TheIssuerComesFromTheCaIssuersAddress) {
    // Taken as a difference, since the counters run on from earlier tests of the same server.
    const int ocspCalls = routes().hits("/ocsp");
    const auto chain = CertificateUtil::getChain(cert("rca-good"));
    ASSERT_TRUE(chain);
    // The result holds the issuer alone; the certificate asked about is not part of it.
    ASSERT_EQ(chain->size(), 1u);
    EXPECT_EQ(*chain->at(0), *cert("rca"));
    EXPECT_EQ(routes().hits("/ocsp"), ocspCalls);
    // No chain is available either for a certificate without an http address or for the CA itself.
    // Both give an absent value, not an empty collection.
    EXPECT_FALSE(CertificateUtil::getChain(cert("rca-no-http")));
    EXPECT_FALSE(CertificateUtil::getChain(cert("rca")));
    // Text with no certificate block reads as an empty collection; a DER
    // element that is no certificate is a failure.
    routes().serve("/ca/rca.p7c", bytesOf("no certificates here"));
    // Compares with a present but empty vector, which an absent optional does not equal. The
    // failures below give the absent value; none of them throws.
    EXPECT_EQ(CertificateUtil::getChain(cert("rca-good")), std::vector<X509CertificatePtr>{});
    routes().serve("/ca/rca.p7c", Bytes{0x30, 0x03, 0x02, 0x01, 0x05});
    EXPECT_FALSE(CertificateUtil::getChain(cert("rca-good")));
    routes().serve("/ca/rca.p7c", bytesOf("gone"), 404);
    EXPECT_FALSE(CertificateUtil::getChain(cert("rca-good")));
}

TEST_F(Revocation, ValidateAGoodPersonCertificateUnderTheAnchors) {
    const platform::TrustAnchors anchors({cert("rca")});
    const int issuerFetches = routes().hits("/ca/rca.p7c");
    Lines lines;
    EXPECT_TRUE(CertificateUtil::validate(cert("rca-good"), anchors));
    // The full expected log, in order: each verifier announces itself, reports its own work in
    // between and then its status. Adding, dropping or reordering a verifier changes this list.
    const std::vector<std::string> expected = {
        "Verify using DateCertificateVerifier",      "Status of DateCertificateVerifier ok",
        "Verify using CRLCertificateVerifier",       "DOWNLOADING CRL FROM URL (" + routes().url("/crl/rca.crl") + ") WITH TIMEOUT : 10000ms",
        "Status of CRLCertificateVerifier ok",       "Verify using OCSPCertificateVerifier",
        "CALLING OCSP FOR URL (" + routes().url("/ocsp") + ") WITH TIMEOUT : 10000ms",
        "Status of OCSPCertificateVerifier ok",      "Verify using ICPBrasilCertificateVerifier",
        "Status of ICPBrasilCertificateVerifier ok"};
    EXPECT_EQ(lines.seen, expected);
    EXPECT_EQ(routes().hits("/ca/rca.p7c"), issuerFetches);  // the anchor issued it: nothing downloaded
    lines.seen.clear();
    // Both revocation checks report their failure, which shows that the OCSP check still runs
    // after the CRL check has already failed.
    EXPECT_FALSE(CertificateUtil::validate(cert("rca-revoked"), anchors));
    EXPECT_TRUE(lines.has("Status of CRLCertificateVerifier fail"));
    EXPECT_TRUE(lines.has("Status of OCSPCertificateVerifier fail"));
}

// What lines the verifiers print over a certificate that goes alone.
const std::vector<std::string> kAlone = {
    "Verify using DateCertificateVerifier",
    "Status of DateCertificateVerifier ok",
    "Verify using CRLCertificateVerifier",
    "No issuer certificate in the chain to check the CRL with",
    "Status of CRLCertificateVerifier fail",
    "Verify using OCSPCertificateVerifier",
    "Certificate chain must be greater than 1(certificate and issuer certificate)",
    "Status of OCSPCertificateVerifier fail",
    "Verify using ICPBrasilCertificateVerifier",
    "Status of ICPBrasilCertificateVerifier ok"};

TEST_F(Revocation, ACaOutsideTheAnchorsVouchesForNothing) {
    // Its issuer, CRL and OCSP all come from addresses inside the
    // certificate itself: downloaded, the issuer leads to no anchor.
    const int issuerFetches = routes().hits("/ca/rca.p7c");
    Lines lines;
    // Called without anchors, so the default ones apply, and rca is not among them.
    EXPECT_FALSE(CertificateUtil::validate(cert("rca-good")));
    EXPECT_EQ(lines.seen, kAlone);
    // The issuer was fetched once and then left out: the log equals that of a lone certificate, so
    // no CRL or OCSP address was contacted on its word.
    EXPECT_EQ(routes().hits("/ca/rca.p7c"), issuerFetches + 1);
    lines.seen.clear();
    // An anchor that did not issue the certificate changes nothing; the log is the same as with
    // the defaults.
    EXPECT_FALSE(CertificateUtil::validate(cert("rca-good"), platform::TrustAnchors({cert("oca")})));
    EXPECT_EQ(lines.seen, kAlone);
}

TEST_F(Revocation, ACertificateChangedAfterSigningGoesAlone) {
    // One CPF digit changed inside the person data: the ICP-Brasil reader
    // gives it back, the issuer's key does not vouch for it.
    Bytes der = file("rca-good.der");
    const std::string data = std::string("15031980") + testenv::kIcpPersonCpf;
    // Finds the person data by its known text, so the test does not depend on a fixed offset in
    // the certificate.
    const auto at = std::search(der.begin(), der.end(), data.begin(), data.end());
    ASSERT_NE(at, der.end());
    // One digit for another keeps the length, so the DER around it stays valid and the certificate
    // still parses. What no longer fits is the issuer's signature over it.
    at[static_cast<std::ptrdiff_t>(data.size()) - 1] = '8';
    const auto altered = platform::X509Certificate::fromDer(der);
    namespace icp = digitalsignatures::cert::ext::icpbrasil;
    const auto person = std::dynamic_pointer_cast<const icp::CertificadoPessoaFisicaICPBrasil>(
        icp::ICPBrasilHelper::getCertificadoICPBrasil(altered));
    // The cast gives null if the reader takes the certificate for another kind, so this stops the
    // test before the pointer is used.
    ASSERT_TRUE(person);
    EXPECT_EQ(person->getCpf(), "12345678908");
    Lines lines;
    // The real issuer is the anchor and its name still matches. Since the signature does not
    // verify under its key, it is not added to the chain, and the log is that of a certificate on
    // its own.
    EXPECT_FALSE(CertificateUtil::validate(altered, platform::TrustAnchors({cert("rca")})));
    EXPECT_EQ(lines.seen, kAlone);
}

TEST(Validate, TheIssuerIsFoundInTheTrustStoreFirst) {
    // The test hierarchy's CA is among these anchors; the certificate
    // names no CRL or OCSP address, so both checks say so (and the OCSP one
    // does not complain of a missing issuer).
    Lines lines;
    // The argument true adds the test hierarchy to the embedded anchors. Validation is still
    // false, since without an address neither revocation check can answer.
    EXPECT_FALSE(CertificateUtil::validate(platform::X509Certificate::fromDer(testenv::icpDer("qa-person")),
                                           platform::TrustAnchors::embedded(true)));
    EXPECT_EQ(lines.seen,
              (std::vector<std::string>{"Verify using DateCertificateVerifier", "Status of DateCertificateVerifier ok",
                                        "Verify using CRLCertificateVerifier", "No url found for validation",
                                        "Status of CRLCertificateVerifier fail", "Verify using OCSPCertificateVerifier",
                                        "No url found for validation", "Status of OCSPCertificateVerifier fail",
                                        "Verify using ICPBrasilCertificateVerifier",
                                        "Status of ICPBrasilCertificateVerifier ok"}));
    // By default only the ICP-Brasil CAs are anchors: the test hierarchy's
    // keys are no secret.
    lines.seen.clear();
    EXPECT_FALSE(CertificateUtil::validate(platform::X509Certificate::fromDer(testenv::icpDer("qa-person"))));
    // The contrast to the log above: with the default anchors no issuer is found, so the OCSP
    // check stops at the short chain before it looks for an address.
    EXPECT_TRUE(lines.has("Certificate chain must be greater than 1"));
}
