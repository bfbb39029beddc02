/*
 * Asks an OCSP responder about element 0 and turns the reply into a yes or no. The request is
 * built with a fresh nonce, posted and the reply parsed; then the response status, signature,
 * nonce, certificate status and dates are checked in that order, and the first that fails gives
 * false. The request is kept until the end, since its nonce and certificate ID are compared with
 * those in the reply.
 */
#include "digitalsignatures/cert/impl/OCSPCertificateVerifier.hpp"

#include <string>

#include <openssl/err.h>
#include <openssl/ocsp.h>

#include "digitalsignatures/cert/impl/detail/Revocation.hpp"
#include "digitalsignatures/util/Base64Utils.hpp"
#include "platform/Log.hpp"
#include "platform/Narrow.hpp"
#include "platform/Random.hpp"

namespace digitalsignatures::cert::impl {

namespace {

using namespace detail;
namespace ossl = platform::ossl;

// Signed by the issuer, or by a responder the issuer certified with the
// OCSP-signing usage (the library's RFC 6960 checks); the issuer is the only
// trust anchor.
bool signedForIssuer(OCSP_BASICRESP* basic, const platform::X509Certificate& issuer) {
    ossl::X509StorePtr store(ossl::check(X509_STORE_new(), "X509_STORE_new"));
    ossl::check(X509_STORE_add_cert(store.get(), issuer.native()), "X509_STORE_add_cert");
    // The issuer is also offered as a possible signer, because a reply it signed itself need not
    // carry its certificate.
    ossl::X509StackPtr certs(ossl::check(sk_X509_new_null(), "sk_X509_new_null"));
    // sk_X509_push adds no reference of its own, so the one made by share() is released into the
    // stack.
    ossl::check(sk_X509_push(certs.get(), issuer.share().release()), "sk_X509_push");
    ERR_clear_error();
    // The partial-chain flag lets the path end at the issuer even when that is an intermediate.
    // Without it the library would look for a self-signed root, which this store may not hold.
    const int verified = OCSP_basic_verify(basic, certs.get(), store.get(), OCSP_PARTIAL_CHAIN);
    ERR_clear_error();
    // The library can also return a negative value on error, which would count as true if
    // converted to bool.
    return verified == 1;
}

}  // namespace

std::vector<platform::http::Url> OCSPCertificateVerifier::getOCSPUrl(const platform::X509Certificate& certificate) {
    return wrapped([&] { return urlsOf(accessLocations(certificate, NID_ad_OCSP)); });
}

ossl::OcspRequestPtr OCSPCertificateVerifier::buildRequest(const platform::X509Certificate& certificate,
                                                           const platform::X509Certificate& issuer) const {
    ossl::OcspRequestPtr request(ossl::check(OCSP_REQUEST_new(), "OCSP_REQUEST_new"));
    // The ID is made of hashes of the issuer's name and key plus the certificate's serial number,
    // so the order of the two certificates matters.
    OCSP_CERTID* id = ossl::check(OCSP_cert_to_id(EVP_sha1(), certificate.native(), issuer.native()), "OCSP_cert_to_id");
    // The request takes ownership of the ID only on success; on failure it must be freed here.
    if (OCSP_request_add0_id(request.get(), id) == nullptr) {
        OCSP_CERTID_free(id);
        throw ossl::OpenSslError("OCSP_request_add0_id");
    }
    // Unpredictable and never shared by two requests, so no reply can be
    // fetched ahead of time and replayed.
    const auto nonce = platform::random::bytes(NONCE_LENGTH);
    ossl::Asn1OctetStringPtr value(ossl::check(ASN1_OCTET_STRING_new(), "ASN1_OCTET_STRING_new"));
    ossl::check(ASN1_OCTET_STRING_set(value.get(), nonce.data(), platform::narrow<int>(nonce.size(), "nonce")),
                "ASN1_OCTET_STRING_set");
    // The 0 marks the extension as not critical, so a responder that does not know nonces may
    // still answer.
    ossl::X509ExtensionPtr extension(ossl::check(
        X509_EXTENSION_create_by_NID(nullptr, NID_id_pkix_OCSP_Nonce, 0, value.get()), "X509_EXTENSION_create_by_NID"));
    // The library adds a copy, so the local extension is still freed by its own pointer; -1
    // appends it at the end.
    ossl::check(OCSP_REQUEST_add_ext(request.get(), extension.get(), -1), "OCSP_REQUEST_add_ext");
    return request;
}

void OCSPCertificateVerifier::setConnectionProperties(platform::http::Request& request) const {
    request.headers.emplace_back(CONTENT_TYPE_PROPERTY, CONTENT_TYPE_VALUE);
    request.headers.emplace_back(CONTENT_TRANSFER_ENCODING_PROPERTY, CONTENT_TRANSFER_ENCODING_BINARY);
}

void OCSPCertificateVerifier::writeBytes(platform::http::Request& request, std::vector<std::uint8_t> bytes) const {
    request.method = "POST";
    request.body = std::move(bytes);
}

std::vector<std::uint8_t> OCSPCertificateVerifier::readBytes(const platform::http::Response& response) const {
    if (response.contentEncoding() == "base64") return util::Base64Utils::fromBase64(response.body);
    return response.body;
}

ossl::OcspResponsePtr OCSPCertificateVerifier::sendRequest(const OCSP_REQUEST& request,
                                                           const platform::http::Url& url) const {
    requireHttp(url);
    platform::log::line("CALLING OCSP FOR URL (" + url.text() + ") WITH TIMEOUT : " + std::to_string(timeout_) + "ms");
    platform::http::Request exchange;
    exchange.url = url.text();
    setConnectionProperties(exchange);
    writeBytes(exchange, ossl::encode(&request, [](const OCSP_REQUEST* r, unsigned char** p) {
                   return i2d_OCSP_REQUEST(r, p);
               }));
    // The reply is capped at 1 << 20, or 1048576, bytes; unlike the CRL limit, this is not read
    // from a setting.
    const auto response = clientFor(timeout_, std::int64_t{1} << 20).send(exchange);
    requireSuccess(response, url.text());
    const auto body = readBytes(response);
    // d2i_OCSP_RESPONSE advances the pointer it is given, so it gets a separate variable, and body
    // must outlive the parsing.
    const unsigned char* p = body.data();
    ERR_clear_error();
    // An empty body skips the decoder and ends in the same exception as a malformed one.
    ossl::OcspResponsePtr parsed(
        body.empty() ? nullptr : d2i_OCSP_RESPONSE(nullptr, &p, platform::narrow<long>(body.size(), "OCSP response")));
    ERR_clear_error();
    if (!parsed) throw platform::CertificateParsingError("the reply of " + url.text() + " is no OCSP response");
    return parsed;
}

bool OCSPCertificateVerifier::verify(CertificateChain chain) const {
    checkChain(chain);
    // Element 1 is needed twice: for the certificate ID and for checking the reply's signature.
    if (chain.size() < 2) {
        platform::log::line("Certificate chain must be greater than 1(certificate and issuer certificate)");
        return false;
    }
    return wrapped([&] {
        std::optional<platform::http::Url> url = url_;
        if (!url) url = firstHttp(getOCSPUrl(*chain[0]));
        if (!url) {
            platform::log::line("No url found for validation");
            return false;
        }
        const auto request = buildRequest(*chain[0], *chain[1]);
        const auto response = sendRequest(*request, *url);
        // Error replies such as "try later" carry no signed content, so there is nothing further
        // to check.
        if (OCSP_response_status(response.get()) != OCSP_RESPONSE_STATUS_SUCCESSFUL) return false;
        ossl::OcspBasicResponsePtr basic(OCSP_response_get1_basic(response.get()));
        ERR_clear_error();
        if (!basic || !signedForIssuer(basic.get(), *chain[1])) return false;
        // A reply that carries a nonce must carry ours: another is a replay.
        const int nonce = OCSP_check_nonce(request.get(), basic.get());
        // 1 means the nonces are equal, -1 that only the request has one; in the latter case
        // freshness rests on the dates alone. 0, a mismatch, is refused, and so are the results
        // for a request without a nonce, so an overriding buildRequest must add one.
        if (nonce != 1 && nonce != -1) return false;
        // The ID is borrowed from the request's only entry, so a status given for another
        // certificate does not count.
        const OCSP_CERTID* id = OCSP_onereq_get0_id(OCSP_request_onereq_get0(request.get(), 0));
        int status = 0;
        int reason = 0;
        ASN1_GENERALIZEDTIME* revoked = nullptr;
        ASN1_GENERALIZEDTIME* thisUpdate = nullptr;
        ASN1_GENERALIZEDTIME* nextUpdate = nullptr;
        // The three times point into basic and must not be freed or used after it is gone. A
        // result other than 1 means the reply has no entry for this ID.
        if (OCSP_resp_find_status(basic.get(), const_cast<OCSP_CERTID*>(id), &status, &reason, &revoked, &thisUpdate,
                                  &nextUpdate) != 1)
            return false;
        // "Unknown" is refused just like "revoked".
        if (status != V_OCSP_CERTSTATUS_GOOD) return false;
        return isCurrent(platform::timeOf(thisUpdate),
                         nextUpdate ? std::optional(platform::timeOf(nextUpdate)) : std::nullopt);
    });
}

}  // namespace digitalsignatures::cert::impl
