// The CRL check served from the cache and the OCSP reply check, each against
// the raw OpenSSL calls doing the same work.
#include <benchmark/benchmark.h>

#include <openssl/err.h>
#include <openssl/ocsp.h>
#include <openssl/pem.h>

#include "RatioReporter.hpp"
#include "digitalsignatures/cert/impl/CRLCertificateVerifier.hpp"
#include "digitalsignatures/cert/impl/OCSPCertificateVerifier.hpp"
#include "platform/Log.hpp"
#include "support/IcpPki.hpp"
#include "support/LoopbackHttpServer.hpp"
#include "support/OpensslOcsp.hpp"
#include "support/TestEnv.hpp"

using namespace digitalsignatures::cert::impl;
using platform::X509CertificatePtr;
namespace ossl = platform::ossl;
namespace fs = std::filesystem;

namespace {

constexpr int kEntries = 10000;

// The revocation set's CA, a certificate it issued, a CRL of 10,000 other
// serials signed by the CA, and an OCSP reply (no nonce) for the certificate.
struct Setup {
    // Members are initialised in this order: set before the loads that read from it, and ca before
    // bigCrl, which takes its subject as the issuer. Moving a user above what it needs would read
    // a member not yet made.
    fs::path set = testenv::icpRevocationPki("http://127.0.0.1:1");
    X509CertificatePtr ca = load("rca");
    X509CertificatePtr leaf = load("rca-good");
    platform::X509CrlPtr crl = bigCrl();
    std::vector<std::uint8_t> reply = ocspReply();

    X509CertificatePtr load(const std::string& name) const {
        return platform::X509Certificate::fromPem(testenv::readFile(set / (name + ".pem")));
    }
    platform::X509CrlPtr bigCrl() const {
        const std::string keyPem = testenv::readFile(set / "rca.key");
        // The BIO reads keyPem in place, without a copy, so the string must stay alive until the
        // key is decoded.
        ossl::BioPtr bio(BIO_new_mem_buf(keyPem.data(), static_cast<int>(keyPem.size())));
        ossl::EvpPkeyPtr key(PEM_read_bio_PrivateKey(bio.get(), nullptr, nullptr, nullptr));
        ossl::X509CrlPtr list(X509_CRL_new());
        X509_CRL_set_version(list.get(), X509_CRL_VERSION_2);
        X509_CRL_set_issuer_name(list.get(), X509_get_subject_name(ca->native()));
        // With a null first argument X509_gmtime_adj allocates a new time, that many seconds from
        // now. The set1 calls copy it, and the list is valid for 86400 seconds, one day, from
        // here.
        std::unique_ptr<ASN1_TIME, platform::CDeleter<ASN1_TIME_free>> now(X509_gmtime_adj(nullptr, 0));
        std::unique_ptr<ASN1_TIME, platform::CDeleter<ASN1_TIME_free>> next(X509_gmtime_adj(nullptr, 86400));
        X509_CRL_set1_lastUpdate(list.get(), now.get());
        X509_CRL_set1_nextUpdate(list.get(), next.get());
        for (int i = 0; i < kEntries; ++i) {
            X509_REVOKED* entry = X509_REVOKED_new();
            ossl::Asn1IntegerPtr serial(ASN1_INTEGER_new());
            // Serials go up by 7 from 268435456 to 268505449 (i = 9999), so there are no
            // duplicates and the sum fits an int.
            ASN1_INTEGER_set_int64(serial.get(), 0x10000000 + i * 7);
            X509_REVOKED_set_serialNumber(entry, serial.get());
            X509_REVOKED_set_revocationDate(entry, now.get());
            // add0 hands the entry to the list, which then frees it. The serial was copied into
            // the entry, so its own pointer still frees the original.
            X509_CRL_add0_revoked(list.get(), entry);
        }
        // Sorting changes the encoding that the signature covers, so signing comes after it.
        X509_CRL_sort(list.get());
        X509_CRL_sign(list.get(), key.get(), EVP_sha256());
        // Read back, as a downloaded CRL is: its encoding is kept, not redone per check.
        return platform::X509Crl::fromBytes(
            ossl::encode(list.get(), [](const X509_CRL* c, unsigned char** p) { return i2d_X509_CRL(c, p); }));
    }
    // The request is made by the openssl command, which the shell must be able to find. With no
    // nonce the reply is not bound to one request, so the same bytes can serve repeated checks.
    std::vector<std::uint8_t> ocspReply() const {
        testenv::TempDir dir;
        testenv::run("openssl ocsp -no_nonce -issuer '" + (set / "rca.pem").string() + "' -cert '" +
                     (set / "rca-good.pem").string() + "' -reqout '" + (dir / "q.der").string() + "'");
        const std::string request = testenv::readFile(dir / "q.der");
        const testenv::OpensslOcspResponder responder{set / "rca.db" / "index.txt", set / "rca.pem",
                                                      set / "rca.pem", set / "rca.key", 10, ""};
        return responder.respond({request.begin(), request.end()});
    }
};

// Signing the large CRL and running openssl happen on the first call, ahead of the timed loop, and
// the benchmarks below share the result.
const Setup& setup() {
    static const Setup s;
    return s;
}

// Downloaded once from a loopback server, then checked from the cache (dates,
// issuer, signature, lookup: what a download gets).
void BM_CachedCrlCheck(benchmark::State& state) {
    const Setup& s = setup();
    const auto der = s.crl->der();
    const std::string body(der.begin(), der.end());
    // The handler holds body by reference; body is declared before the server and so outlives it.
    testenv::LoopbackHttpServer server([&body](const testenv::HttpRequestSeen&) {
        return testenv::LoopbackHttpServer::response(200, body);
    });
    // Log text is discarded while the check is timed. The sink is replaced again at the end so
    // that later benchmarks do not inherit this one.
    platform::log::setSink([](std::string_view) {});
    const CRLCertificateVerifier verifier{platform::http::Url(server.url("/bench.crl"))};
    const std::vector<X509CertificatePtr> chain{s.leaf, s.ca};
    // This untimed call makes the download, so the loop finds the list in the cache. If it fails,
    // SkipWithError keeps the loop from timing a failing check.
    if (!verifier.verify(chain)) state.SkipWithError("the CRL does not check");
    for (auto _ : state) benchmark::DoNotOptimize(verifier.verify(chain));
    platform::log::setSink({});
}
BENCHMARK(BM_CachedCrlCheck)->Unit(benchmark::kMicrosecond)->UseRealTime();

void BM_RawCrlVerifyAndLookup(benchmark::State& state) {
    const Setup& s = setup();
    ossl::EvpPkeyPtr key = s.ca->getPublicKey();
    for (auto _ : state) {
        X509_REVOKED* entry = nullptr;
        // A lookup result of 0 means the leaf's serial is not listed. The signature covers the
        // whole list, which is hashed again in every pass. entry, when set, points into the CRL
        // and must not be freed.
        const bool ok = X509_CRL_verify(s.crl->native(), key.get()) == 1 &&
                        X509_CRL_get0_by_cert(s.crl->native(), &entry, s.leaf->native()) == 0;
        benchmark::DoNotOptimize(ok);
    }
}
BENCHMARK(BM_RawCrlVerifyAndLookup)->Unit(benchmark::kMicrosecond)->UseRealTime();

// The verifier with the exchange replaced by the canned reply.
class CannedReply : public OCSPCertificateVerifier {
public:
    // Just a reference is kept, so the vector must outlive the verifier; the one used here belongs
    // to the static Setup.
    explicit CannedReply(const std::vector<std::uint8_t>& reply)
        : OCSPCertificateVerifier(platform::http::Url("http://127.0.0.1:1/ocsp")), reply_(reply) {}

protected:
    ossl::OcspResponsePtr sendRequest(const OCSP_REQUEST&, const platform::http::Url&) const override {
        // d2i_OCSP_RESPONSE advances p, so each call starts from a new pointer to the first byte.
        // The caller owns the decoded object, which is null if the bytes do not decode.
        const unsigned char* p = reply_.data();
        return ossl::OcspResponsePtr(d2i_OCSP_RESPONSE(nullptr, &p, static_cast<long>(reply_.size())));
    }

private:
    const std::vector<std::uint8_t>& reply_;
};

void BM_OcspReplyCheck(benchmark::State& state) {
    const Setup& s = setup();
    const CannedReply verifier(s.reply);
    const std::vector<X509CertificatePtr> chain{s.leaf, s.ca};
    if (!verifier.verify(chain)) state.SkipWithError("the canned reply does not check");
    for (auto _ : state) benchmark::DoNotOptimize(verifier.verify(chain));
}
BENCHMARK(BM_OcspReplyCheck)->Unit(benchmark::kMicrosecond)->UseRealTime();

void BM_RawOcspBasicVerifyAndStatus(benchmark::State& state) {
    const Setup& s = setup();
    ossl::X509StorePtr store(X509_STORE_new());
    X509_STORE_add_cert(store.get(), s.ca->native());
    ossl::X509StackPtr certs(sk_X509_new_null());
    // sk_X509_push adds no reference of its own, so one is released into the stack;
    // X509_STORE_add_cert above takes its own.
    sk_X509_push(certs.get(), s.ca->share().release());
    for (auto _ : state) {
        const unsigned char* p = s.reply.data();
        ossl::OcspResponsePtr response(d2i_OCSP_RESPONSE(nullptr, &p, static_cast<long>(s.reply.size())));
        ossl::OcspBasicResponsePtr basic(OCSP_response_get1_basic(response.get()));
        // The lookup compares the hash algorithm as well as the hashes and serial, so this must be
        // SHA-1, the default of the openssl command that made the request.
        std::unique_ptr<OCSP_CERTID, platform::CDeleter<OCSP_CERTID_free>> id(OCSP_cert_to_id(EVP_sha1(), s.leaf->native(), s.ca->native()));
        int status = -1, reason = 0;
        ASN1_GENERALIZEDTIME *revoked = nullptr, *thisUpdate = nullptr, *nextUpdate = nullptr;
        // The order matters: the times are set only once the status is found. 300 is the clock
        // difference allowed in seconds, so a thisUpdate 200 seconds ahead passes and one 400
        // ahead does not; -1 sets no age limit. OCSP_PARTIAL_CHAIN lets the CA end the chain even
        // if it is not self-signed.
        const bool ok = OCSP_basic_verify(basic.get(), certs.get(), store.get(), OCSP_PARTIAL_CHAIN) == 1 &&
                        OCSP_resp_find_status(basic.get(), id.get(), &status, &reason, &revoked, &thisUpdate,
                                              &nextUpdate) == 1 &&
                        OCSP_check_validity(thisUpdate, nextUpdate, 300, -1) == 1 && status == V_OCSP_CERTSTATUS_GOOD;
        benchmark::DoNotOptimize(ok);
    }
}
BENCHMARK(BM_RawOcspBasicVerifyAndStatus)->Unit(benchmark::kMicrosecond)->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    // The 10,000 in the label is plain text and does not follow kEntries.
    reporter.printRatio("BM_CachedCrlCheck/real_time", "BM_RawCrlVerifyAndLookup/real_time",
                        "CRL check from the cache (10,000 entries) / X509_CRL_verify + lookup");
    reporter.printRatio("BM_OcspReplyCheck/real_time", "BM_RawOcspBasicVerifyAndStatus/real_time",
                        "OCSP request and reply check / OCSP_basic_verify + status lookup");
    benchmark::Shutdown();
    return 0;
}
