/*
 * Issues time-stamp tokens in process with OpenSSL's TS_RESP_CTX. Both constructors end in init,
 * which sets key_ and certificate_ only after its checks, and getTimeStamp relies on that. Each
 * request gets its own context, which calls back to nextSerial for the serial number. A granted
 * token is signed again when the request has extensions, then wrapped in a status built here,
 * while a refusal is encoded as OpenSSL made it. Either reply is read back and checked against the
 * request before it is returned.
 */
#include "digitalsignatures/timestamp/impl/BouncyCastleTimeStampServer.hpp"

#include <chrono>

#include <openssl/err.h>
#include <openssl/ts.h>

#include "digitalsignatures/store/StoreEntry.hpp"
#include "digitalsignatures/timestamp/TimeStampException.hpp"
#include "digitalsignatures/util/Assert.hpp"
#include "platform/CDeleter.hpp"
#include "platform/DerWriter.hpp"
#include "platform/cms/SignedData.hpp"
#include "platform/keys/SoftwarePrivateKey.hpp"
#include "platform/tsp/TimeStampMessages.hpp"

namespace digitalsignatures::timestamp::impl {

namespace {

using Bytes = std::vector<std::uint8_t>;
using TsRespCtxPtr = std::unique_ptr<TS_RESP_CTX, platform::CDeleter<TS_RESP_CTX_free>>;
using TsRespPtr = std::unique_ptr<TS_RESP, platform::CDeleter<TS_RESP_free>>;
namespace ossl = platform::ossl;

// Status text of a granted reply, whose status getTimeStamp builds itself.
constexpr std::string_view kGrantedText = "Operation Okay";

// OpenSSL calls this from C code, so no exception may leave it. data is the server that
// getTimeStamp registered with the callback, and the returned integer passes to OpenSSL, which
// frees it.
ASN1_INTEGER* nextSerial(TS_RESP_CTX* ctx, void* data) {
    try {
        const auto serial = static_cast<const BouncyCastleTimeStampServer*>(data)->getSerialNumber();
        if (ASN1_INTEGER* out = BN_to_ASN1_INTEGER(serial.native(), nullptr)) return out;
    } catch (...) {
        // answered below as OpenSSL answers a failed serial
    }
    // The status is set before null is returned, so the reply is a rejection that tells the
    // reason.
    TS_RESP_CTX_set_status_info(ctx, TS_STATUS_REJECTION, "Error during serial number generation.");
    TS_RESP_CTX_add_failure_info(ctx, TS_INFO_ADD_INFO_NOT_AVAILABLE);
    return nullptr;
}

// Every extension is accepted; they are copied into the token afterwards.
int acceptExtension(TS_RESP_CTX*, X509_EXTENSION*, void*) { return 1; }

// The flag 1 makes OBJ_txt2obj accept only the dotted numeric form and no object names.
ossl::Asn1ObjectPtr objectOf(std::string_view oid) {
    return ossl::Asn1ObjectPtr(ossl::check(OBJ_txt2obj(std::string(oid).c_str(), 1), "OBJ_txt2obj"));
}

// The token again, its TSTInfo carrying the request's extensions (OpenSSL
// never copies them), signed the way OpenSSL signed the first one.
Bytes withRequestExtensions(TS_RESP* response, const TS_REQ* request, std::span<const std::uint8_t> token,
                            const platform::X509CertificatePtr& certificate, const platform::PrivateKey& key,
                            bool includeCertificate) {
    // TS_RESP_get_tst_info returns a pointer that the response still owns, so the extensions go
    // into a duplicate and the response stays as it was.
    const std::unique_ptr<TS_TST_INFO, platform::CDeleter<TS_TST_INFO_free>> tst(
        ossl::check(TS_TST_INFO_dup(TS_RESP_get_tst_info(response)), "TS_TST_INFO_dup"));
    const STACK_OF(X509_EXTENSION)* extensions = TS_REQ_get_exts(const_cast<TS_REQ*>(request));
    // Position -1 appends, which keeps the order of the request, and the call adds a copy of the
    // extension. A null stack counts as -1 elements, so the loop is then skipped.
    for (int i = 0; i < sk_X509_EXTENSION_num(extensions); ++i)
        ossl::check(TS_TST_INFO_add_ext(tst.get(), sk_X509_EXTENSION_value(extensions, i), -1), "TS_TST_INFO_add_ext");
    const Bytes tstInfo = ossl::encode(tst.get(), i2d_TS_TST_INFO, "i2d_TS_TST_INFO");

    const auto first = platform::cms::SignedDataView::read(token);
    const auto signer = first.signerInfo(0);
    // This attribute identifies the signer's certificate, not the TSTInfo, so it can be carried
    // over unchanged into the new signature.
    const auto signingCertificate =
        platform::cms::findAttributeValue(*signer.signedAttributes(), platform::cms::oid::SigningCertificate);
    if (!signingCertificate) throw TimeStampException("the token has no signing-certificate attribute");

    // The signed attributes include a digest of the content. With extensions added that digest
    // changes and the first signature no longer fits, hence a complete new SignedData.
    platform::cms::SignedDataBuilder builder{std::string(platform::cms::oid::TstInfo)};
    builder.setContent(tstInfo);
    platform::cms::SignerSetup setup;
    setup.certificate = certificate;
    // Must stay the same as the signer digest that getTimeStamp sets on the context, or tokens
    // with and without extensions would be signed differently.
    setup.digest = platform::DigestAlgorithm::SHA1;
    setup.signingTime = std::chrono::floor<std::chrono::milliseconds>(std::chrono::system_clock::now());
    const auto raw = signingCertificate->raw();
    setup.signedAttributes.push_back(
        {std::string(platform::cms::oid::SigningCertificate), {Bytes(raw.begin(), raw.end())}});
    builder.addSigner(setup, key);
    // The setup needs the certificate in any case; it travels in the token only if the request
    // asked for it.
    if (includeCertificate) builder.addCertificate(*certificate);
    return builder.encode();
}

}  // namespace

BouncyCastleTimeStampServer::BouncyCastleTimeStampServer(const std::shared_ptr<store::Store>& store,
                                                         const store::AliasPtr& alias) {
    util::Assert::notNull(store, "store");
    util::Assert::notNull(alias, "alias");
    // The cast gives null both for a missing entry and for one of another class.
    const auto entry = std::dynamic_pointer_cast<const store::PrivateKeyEntry>(
        store->get(alias, store::StoreEntryType::PRIVATE_KEY));
    if (!entry) throw TimeStampException("Private key not found for " + alias->toString());
    // An absent chain becomes an empty one, so init reports both in the same way.
    init(entry->getValue(), entry->getChain().value_or(store::CertificateChain{}));
}

BouncyCastleTimeStampServer::BouncyCastleTimeStampServer(const std::shared_ptr<const platform::PrivateKey>& privateKey,
                                                         const std::vector<platform::X509CertificatePtr>& chain) {
    util::Assert::notNull(privateKey, "privateKey");
    util::Assert::notEmpty(chain, "chain");
    init(privateKey, chain);
}

void BouncyCastleTimeStampServer::init(const std::shared_ptr<const platform::PrivateKey>& privateKey,
                                       const std::vector<platform::X509CertificatePtr>& chain) {
    try {
        // The store constructor has not tested the chain, and notEmpty in the other one does not
        // look for a null first element. Only this first certificate is kept; the rest of the
        // chain is not used.
        if (chain.empty() || !chain.front()) throw TimeStampException("no time-stamping certificate");
        const auto software = std::dynamic_pointer_cast<const platform::SoftwarePrivateKey>(privateKey);
        // TS_RESP_CTX signs with an EVP_PKEY: keys kept in a store or on a token cannot serve.
        if (!software) throw TimeStampException("the time-stamping key must be a software key");
        if (software->algorithm() != "RSA") throw TimeStampException("SHA1withRSA needs an RSA key");
        platform::tsp::requireTimeStampingCertificate(*chain.front());
        // Compares the public key in the certificate with the one in the private key; 1 means that
        // they match.
        if (X509_check_private_key(chain.front()->native(), software->native()) != 1) {
            // The failed comparison may leave entries in OpenSSL's per-thread error queue, where a
            // later call could mistake them for its own.
            ERR_clear_error();
            throw TimeStampException("the time-stamping key does not belong to its certificate");
        }
        // Only a SoftwarePrivateKey is ever stored here, and the static_cast in getTimeStamp
        // depends on it.
        key_ = software;
        certificate_ = chain.front();
    } catch (const TimeStampException&) {
        // Passed on as it is, so the messages above reach the caller directly; only other failures
        // are wrapped.
        throw;
    } catch (...) {
        throw TimeStampException(std::current_exception());
    }
}

// The clock and the random part are joined as text, not added: 1700000000000 and "0427" give
// 17000000000000427. The random part must therefore consist of decimal digits.
platform::BigInteger BouncyCastleTimeStampServer::getSerialNumber() const {
    const auto millis = std::chrono::duration_cast<std::chrono::milliseconds>(
                            std::chrono::system_clock::now().time_since_epoch())
                            .count();
    return platform::BigInteger::fromDecimal(std::to_string(millis) + randomGenerator_.generate());
}

std::vector<std::uint8_t> BouncyCastleTimeStampServer::getTimeStamp(const std::vector<std::uint8_t>& bytes) {
    try {
        const auto request = platform::tsp::TimeStampRequest::read(bytes);
        const auto& key = static_cast<const platform::SoftwarePrivateKey&>(*key_);

        const TsRespCtxPtr ctx(ossl::check(TS_RESP_CTX_new(), "TS_RESP_CTX_new"));
        ossl::check(TS_RESP_CTX_set_signer_cert(ctx.get(), certificate_->native()), "TS_RESP_CTX_set_signer_cert");
        ossl::check(TS_RESP_CTX_set_signer_key(ctx.get(), key.native()), "TS_RESP_CTX_set_signer_key");
        ossl::check(TS_RESP_CTX_set_signer_digest(ctx.get(), EVP_sha1()), "TS_RESP_CTX_set_signer_digest");
        // Used when the request names no policy. The context duplicates the object, so the
        // temporary may end with this statement.
        ossl::check(TS_RESP_CTX_set_def_policy(ctx.get(), objectOf(TSA_POLICY_ID).get()), "TS_RESP_CTX_set_def_policy");
        // MD5 imprints are refused (badAlg): a collision would stamp two documents at once.
        for (const EVP_MD* md : {EVP_sha1(), EVP_sha224(), EVP_sha256(), EVP_sha384(), EVP_sha512(), EVP_ripemd160()})
            ossl::check(TS_RESP_CTX_add_md(ctx.get(), md), "TS_RESP_CTX_add_md");
        // Any requested policy is served: it joins the accepted ones first.
        if (request.policy())
            ossl::check(TS_RESP_CTX_add_policy(ctx.get(), objectOf(*request.policy()).get()), "TS_RESP_CTX_add_policy");
        // The context keeps a bare pointer to this server, which holds because the context ends
        // with this call.
        TS_RESP_CTX_set_serial_cb(ctx.get(), nextSerial, this);
        // Without this callback OpenSSL's default would reject a request that has extensions.
        TS_RESP_CTX_set_extension_cb(ctx.get(), acceptExtension, nullptr);

        // The BIO reads straight from bytes without copying, so bytes must outlive it.
        const ossl::BioPtr in(ossl::check(BIO_new_mem_buf(bytes.data(), static_cast<int>(bytes.size())), "BIO_new_mem_buf"));
        // A refused request also yields a response object, so success here does not mean that a
        // token was granted.
        const TsRespPtr response(ossl::check(TS_RESP_create_response(ctx.get(), in.get()), "TS_RESP_create_response"));

        Bytes reply;
        const long status = ASN1_INTEGER_get(TS_STATUS_INFO_get0_status(TS_RESP_get_status_info(response.get())));
        if (status == TS_STATUS_GRANTED) {
            Bytes token = ossl::encode(TS_RESP_get_token(response.get()), i2d_PKCS7, "i2d_PKCS7");
            // Only requests with extensions need the second signature; otherwise OpenSSL's token
            // goes out unchanged.
            if (request.hasExtensions())
                token = withRequestExtensions(response.get(), request.native(), token, certificate_, *key_,
                                              request.certReq());
            namespace der = platform::der;
            // PKIStatus 0 is "granted"; the inner sequence is the list of status texts, here with
            // one element.
            const Bytes statusInfo = der::sequence({der::integer(0), der::sequence({der::utf8String(kGrantedText)})});
            // The reply is assembled from its DER parts because a token that was signed again
            // exists only as bytes, not in the OpenSSL response.
            reply = der::sequence({statusInfo, token});
        } else {
            reply = ossl::encode(response.get(), i2d_TS_RESP, "i2d_TS_RESP");
        }
        // Refusals go through this check as well. The signature itself is not verified here; init
        // has already matched the key to the certificate.
        platform::tsp::checkResponse(request, platform::tsp::TimeStampResponse::read(reply),
                                     platform::tsp::SignatureCheck::Skip);
        return reply;
    } catch (...) {
        throw TimeStampException(std::current_exception());
    }
}

}  // namespace digitalsignatures::timestamp::impl
