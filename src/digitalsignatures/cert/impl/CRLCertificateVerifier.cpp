/*
 * Decides from a CRL whether the first certificate of a chain is still good. The list's URL is the
 * fixed one, or else the first http or https distribution point of the certificate. The list comes
 * from the shared cache while it is current and is otherwise downloaded, parsed and cached. It
 * counts only when its names and signature tie it to the second certificate; after that the lookup
 * decides.
 */
#include "digitalsignatures/cert/impl/CRLCertificateVerifier.hpp"

#include <chrono>
#include <string>

#include <openssl/x509v3.h>

#include "digitalsignatures/cert/impl/detail/Revocation.hpp"
#include "digitalsignatures/util/CRLCacheUtil.hpp"
#include "platform/DateText.hpp"
#include "platform/Log.hpp"

namespace digitalsignatures::cert::impl {

namespace {

using namespace detail;
using DistPointsPtr = std::unique_ptr<CRL_DIST_POINTS, platform::CDeleter<CRL_DIST_POINTS_free>>;

}  // namespace

std::vector<platform::http::Url> CRLCertificateVerifier::getCrlDistributionPointsURL(
    const platform::X509Certificate& certificate) {
    return wrapped([&] {
        int found = 0;
        // A null result has two meanings that found tells apart: -1 is a certificate without the
        // extension, which gives an empty list, while other values mean the extension is repeated
        // or does not decode, which throws.
        DistPointsPtr points(static_cast<CRL_DIST_POINTS*>(
            X509_get_ext_d2i(certificate.native(), NID_crl_distribution_points, &found, nullptr)));
        if (!points) {
            if (found == -1) return std::vector<platform::http::Url>{};
            throw platform::CertificateParsingError("CRL distribution points do not decode");
        }
        std::vector<std::string> texts;
        for (int i = 0; i < sk_DIST_POINT_num(points.get()); ++i) {
            const DIST_POINT* point = sk_DIST_POINT_value(points.get(), i);
            // The name is optional in a distribution point, and type 0 is the full-name form. This
            // test must come before the union is read as fullname, since the other form stores a
            // relative name there.
            if (point->distpoint == nullptr || point->distpoint->type != 0) continue;
            appendUris(point->distpoint->name.fullname, texts);
        }
        return urlsOf(texts);
    });
}

platform::X509CrlPtr CRLCertificateVerifier::getCRLFromURL(const platform::http::Url& url) const {
    const std::string& key = url.text();
    const auto now = std::chrono::time_point_cast<std::chrono::milliseconds>(std::chrono::system_clock::now());
    // An entry serves only while its next update lies strictly ahead of now. One that is due, or
    // names no next update, falls through to the download and is put again under the same key.
    if (auto entry = util::CRLCacheUtil::getCrlFromURL(key)) {
        const auto next = entry->getCrlObject()->getNextUpdate();
        if (next && now < *next) {
            platform::log::line("USING CRL FROM CACHE FOR URL (" + key + ") WITH LAST UPDATE DATE : " +
                                javaDateText(entry->getLastUpdated()));
            return entry->getCrlObject();
        }
    }
    // A fixed URL has not passed through firstHttp, so its scheme is checked here before anything
    // is fetched.
    requireHttp(url);
    platform::log::line("DOWNLOADING CRL FROM URL (" + key + ") WITH TIMEOUT : " + std::to_string(timeout_) + "ms");
    // The size setting is read at each download and must be at least 1; unset, it allows 64 << 20
    // = 67108864 bytes.
    const auto response = clientFor(timeout_, integerSetting(MAX_CRL_BYTES_PROPERTY, DEFAULT_MAX_CRL_BYTES, 1)).get(key);
    requireSuccess(response, key);
    auto crl = platform::X509Crl::fromBytes(response.body);
    // Reached only after the status check and the parse, so an error page or a broken body does
    // not enter the cache.
    util::CRLCacheUtil::putCRLIntoCache(crl, key);
    return crl;
}

bool CRLCertificateVerifier::verify(CertificateChain chain) const {
    checkChain(chain);
    return wrapped([&] {
        std::optional<platform::http::Url> url = url_;
        if (!url) url = firstHttp(getCrlDistributionPointsURL(*chain[0]));
        if (!url) {
            platform::log::line("No url found for validation");
            return false;
        }
        if (chain.size() < 2) {
            platform::log::line("No issuer certificate in the chain to check the CRL with");
            return false;
        }
        const platform::X509CrlPtr crl = getCRLFromURL(*url);
        const platform::X509Certificate& certificate = *chain[0];
        const platform::X509Certificate& issuer = *chain[1];
        // A CRL speaks only for certificates of its own issuer, and only when
        // that issuer signed it.
        const X509_NAME* crlIssuer = X509_CRL_get_issuer(crl->native());
        if (X509_NAME_cmp(crlIssuer, X509_get_subject_name(issuer.native())) != 0 ||
            X509_NAME_cmp(crlIssuer, X509_get_issuer_name(certificate.native())) != 0)
            return false;
        // The signature is checked before the lookup, so a list the issuer's key did not sign
        // gives false whatever it contains.
        if (!crl->verifies(issuer.getPublicKey().get())) return false;
        return !crl->isRevoked(certificate);
    });
}

}  // namespace digitalsignatures::cert::impl
