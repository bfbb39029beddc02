// The in-process issuer against TS_RESP_create_response on one prepared
// context, and a local client round trip (request, issue, read and check the
// reply) against the raw OpenSSL calls doing the same: a TS_REQ, the reply
// from the prepared context and TS_RESP_verify_response.
#include <benchmark/benchmark.h>

#include <openssl/pem.h>
#include <openssl/rand.h>
#include <openssl/ts.h>

#include <stdexcept>

#include "RatioReporter.hpp"
#include "digitalsignatures/timestamp/impl/BouncyCastleTimeStampServer.hpp"
#include "digitalsignatures/timestamp/impl/LocalTimeStampClient.hpp"
#include "platform/DigestAlgorithm.hpp"
#include "platform/keys/SoftwarePrivateKey.hpp"
#include "platform/tsp/TimeStampMessages.hpp"
#include "support/IcpPki.hpp"
#include "support/TestEnv.hpp"

namespace {

using namespace digitalsignatures::timestamp::impl;
using Bytes = std::vector<std::uint8_t>;

struct Fixture {
    platform::ossl::EvpPkeyPtr key;
    platform::X509CertificatePtr tsa, issuing, root;
    std::shared_ptr<BouncyCastleTimeStampServer> server;
    // One encoded request shared by BM_Issuer and BM_RawCreateResponse, so both parse the same
    // bytes. The round trips start from the data below and build their own.
    Bytes query;
    Bytes data = Bytes(1024, 0x5A);

    Fixture() {
        const auto pki = testenv::icpTsa("tsa");
        const std::string pem = testenv::readFile(pki / "tsa.key");
        // The BIO reads straight from pem without copying it, so pem has to outlive it.
        const platform::ossl::BioPtr bio(BIO_new_mem_buf(pem.data(), static_cast<int>(pem.size())));
        key.reset(PEM_read_bio_PrivateKey(bio.get(), nullptr, nullptr, nullptr));
        // Two owners will release this key: the member and the pointer given to SoftwarePrivateKey
        // on the next line. The extra reference pays for the second release; without it the key
        // would be freed twice.
        EVP_PKEY_up_ref(key.get());
        auto software = std::make_shared<platform::SoftwarePrivateKey>(platform::ossl::EvpPkeyPtr(key.get()));
        tsa = platform::X509Certificate::fromPem(testenv::readFile(pki / "tsa.pem"));
        issuing = platform::X509Certificate::fromPem(testenv::readFile(pki / "issuing.pem"));
        root = platform::X509Certificate::fromPem(testenv::readFile(pki / "root.pem"));
        // The signer's own certificate comes first, then its issuer; the root is not handed over.
        server = std::make_shared<BouncyCastleTimeStampServer>(software, std::vector{tsa, issuing});
        // The identifier is that of SHA-256 and has to agree with the digest computed beside it.
        // BM_RawRoundTrip uses the same 12345 as its nonce, so the requests stay alike.
        query = platform::tsp::TimeStampRequest::make(
                    {"2.16.840.1.101.3.4.2.1", platform::digest(platform::DigestAlgorithm::SHA256, data)},
                    std::nullopt, platform::BigInteger(12345), true)
                    .encoded();
    }
};

Fixture& fixture() {
    static Fixture f;
    return f;
}

using TsRespCtxPtr = std::unique_ptr<TS_RESP_CTX, platform::CDeleter<TS_RESP_CTX_free>>;
using TsRespPtr = std::unique_ptr<TS_RESP, platform::CDeleter<TS_RESP_free>>;
using TsReqPtr = std::unique_ptr<TS_REQ, platform::CDeleter<TS_REQ_free>>;
using TsVerifyCtxPtr = std::unique_ptr<TS_VERIFY_CTX, platform::CDeleter<TS_VERIFY_CTX_free>>;

// The floor's context: made once, as a server that keeps one would.
TsRespCtxPtr preparedContext() {
    auto& f = fixture();
    TsRespCtxPtr ctx(TS_RESP_CTX_new());
    // The context takes its own references to the certificate and the key, so the fixture keeps
    // and releases its own.
    TS_RESP_CTX_set_signer_cert(ctx.get(), f.tsa->native());
    TS_RESP_CTX_set_signer_key(ctx.get(), f.key.get());
    TS_RESP_CTX_set_signer_digest(ctx.get(), EVP_sha1());
    // The 1 makes OpenSSL accept the dotted form alone, not a name. The context duplicates the
    // policy, so this object may be freed on return.
    const platform::ossl::Asn1ObjectPtr policy(OBJ_txt2obj("1.3.6.1.4.1.14975.2.1.0", 1));
    TS_RESP_CTX_set_def_policy(ctx.get(), policy.get());
    // A request whose imprint uses a digest missing from this list is refused. SHA-256 must stay
    // in it for the requests made here.
    for (const EVP_MD* md : {EVP_sha1(), EVP_sha224(), EVP_sha256(), EVP_sha384(), EVP_sha512(), EVP_ripemd160()})
        TS_RESP_CTX_add_md(ctx.get(), md);
    return ctx;
}

TsRespPtr rawReply(TS_RESP_CTX* ctx, const Bytes& query) {
    // Reading uses up the BIO, so each reply gets a new one over the same bytes.
    const platform::ossl::BioPtr in(BIO_new_mem_buf(query.data(), static_cast<int>(query.size())));
    TsRespPtr response(TS_RESP_create_response(ctx, in.get()));
    // Null means that no response could be built at all. A refused request still gives a response,
    // one with a failure status, and passes this check.
    if (!response) throw std::runtime_error("TS_RESP_create_response failed");
    return response;
}

void BM_Issuer(benchmark::State& state) {
    auto& f = fixture();
    for (auto _ : state) benchmark::DoNotOptimize(f.server->getTimeStamp(f.query));
}
BENCHMARK(BM_Issuer)->Unit(benchmark::kMicrosecond)->UseRealTime();

void BM_RawCreateResponse(benchmark::State& state) {
    auto& f = fixture();
    const auto ctx = preparedContext();
    for (auto _ : state) {
        const auto response = rawReply(ctx.get(), f.query);
        // Encoding is inside the loop, so the floor pays for the whole way from request bytes to
        // reply bytes.
        benchmark::DoNotOptimize(platform::ossl::encode(response.get(), i2d_TS_RESP));
    }
}
BENCHMARK(BM_RawCreateResponse)->Unit(benchmark::kMicrosecond)->UseRealTime();

void BM_LocalClientRoundTrip(benchmark::State& state) {
    auto& f = fixture();
    // The client is built once; each pass then covers making the request, the issuer's work and
    // the check of the reply.
    LocalTimeStampClient client(f.server);
    for (auto _ : state) benchmark::DoNotOptimize(client.getTimeStamp(f.data));
}
BENCHMARK(BM_LocalClientRoundTrip)->Unit(benchmark::kMicrosecond)->UseRealTime();

// A request from the data, a reply from the prepared context, the reply
// checked against the request and its token's signature verified.
void BM_RawRoundTrip(benchmark::State& state) {
    auto& f = fixture();
    const auto ctx = preparedContext();
    for (auto _ : state) {
        // Hashed on each pass because the client it is compared with also starts from the raw
        // data.
        const Bytes hash = platform::digest(platform::DigestAlgorithm::SHA256, f.data);
        TsReqPtr req(TS_REQ_new());
        TS_REQ_set_version(req.get(), 1);
        // The setters below copy what they are given: the algorithm into the imprint, the imprint
        // into the request. That is why both are freed by hand right after, with the request still
        // complete.
        TS_MSG_IMPRINT* imprint = TS_MSG_IMPRINT_new();
        X509_ALGOR* algorithm = X509_ALGOR_new();
        X509_ALGOR_set0(algorithm, OBJ_nid2obj(NID_sha256), V_ASN1_NULL, nullptr);
        TS_MSG_IMPRINT_set_algo(imprint, algorithm);
        TS_MSG_IMPRINT_set_msg(imprint, const_cast<unsigned char*>(hash.data()), static_cast<int>(hash.size()));
        TS_REQ_set_msg_imprint(req.get(), imprint);
        TS_MSG_IMPRINT_free(imprint);
        X509_ALGOR_free(algorithm);
        const platform::ossl::Asn1IntegerPtr nonce(ASN1_INTEGER_new());
        ASN1_INTEGER_set(nonce.get(), 12345);
        TS_REQ_set_nonce(req.get(), nonce.get());
        TS_REQ_set_cert_req(req.get(), 1);
        const Bytes query = platform::ossl::encode(req.get(), i2d_TS_REQ);

        const auto response = rawReply(ctx.get(), query);
        const Bytes reply = platform::ossl::encode(response.get(), i2d_TS_RESP);
        // d2i_TS_RESP moves the pointer past what it parsed, so it gets a separate one. Parsing
        // the encoded reply again does the work of a client that receives bytes.
        const unsigned char* p = reply.data();
        const TsRespPtr back(d2i_TS_RESP(nullptr, &p, static_cast<long>(reply.size())));
        // Version, imprint and nonce; the signature below with the token's
        // certificate (our client checks no chain either).
        TsVerifyCtxPtr verify(TS_REQ_to_TS_VERIFY_CTX(req.get(), nullptr));
        if (TS_RESP_verify_response(verify.get(), back.get()) != 1) throw std::runtime_error("raw verify failed");
        // The token belongs to the response and is not freed here.
        PKCS7* token = TS_RESP_get_token(back.get());
        // The stack is new but its certificates are borrowed from the token, so the end of the
        // loop frees just the stack. The certificate is in the token because the request asked for
        // it.
        STACK_OF(X509)* certs = PKCS7_get0_signers(token, nullptr, 0);
        BIO* tst = PKCS7_dataInit(token, nullptr);
        char buffer[4096];
        // The empty body is intended: reading to the end pushes the content through the digest
        // filter in the chain, and PKCS7_signatureVerify takes the hash from there. Without the
        // loop the hash would cover nothing and the check would fail.
        while (BIO_read(tst, buffer, sizeof buffer) > 0) {
        }
        // A time-stamp token has one signer, so entry 0 here belongs to certificate 0 below.
        PKCS7_SIGNER_INFO* si = sk_PKCS7_SIGNER_INFO_value(PKCS7_get_signer_info(token), 0);
        if (PKCS7_signatureVerify(tst, token, si, sk_X509_value(certs, 0)) != 1)
            throw std::runtime_error("raw signature check failed");
        // Freed after the signature check, which still needs the digest held in this chain.
        BIO_free_all(tst);
        sk_X509_free(certs);
    }
}
BENCHMARK(BM_RawRoundTrip)->Unit(benchmark::kMicrosecond)->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    // Names carry the /real_time suffix because the benches use UseRealTime; a renamed bench has
    // to be renamed here too.
    reporter.printRatio("BM_Issuer/real_time", "BM_RawCreateResponse/real_time",
                        "issuer / TS_RESP_create_response on one prepared context");
    reporter.printRatio("BM_LocalClientRoundTrip/real_time", "BM_RawRoundTrip/real_time",
                        "local client round trip / raw OpenSSL request + reply + verify");
    benchmark::Shutdown();
    return 0;
}
