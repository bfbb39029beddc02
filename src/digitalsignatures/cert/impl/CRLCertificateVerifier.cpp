#include "digitalsignatures/cert/impl/CRLCertificateVerifier.hpp"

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

// Issued by this CA under a key it may sign CRLs with, signed by it, and
// still current (RFC 5280 6.3.3). The dates come first: they are cheap, and
// a cached CRL past its next update is then fetched again.
bool speaksFor(const platform::X509Crl& crl, const platform::X509Certificate& issuer) {
    if (!isCurrent(crl.getThisUpdate(), crl.getNextUpdate())) return false;
    if (X509_NAME_cmp(X509_CRL_get_issuer(crl.native()), X509_get_subject_name(issuer.native())) != 0) return false;
    // OpenSSL's cached extension flags: no decoding per check.
    if ((X509_get_extension_flags(issuer.native()) & EXFLAG_KUSAGE) != 0 &&
        (X509_get_key_usage(issuer.native()) & KU_CRL_SIGN) == 0)
        return false;
    return crl.verifies(issuer.getPublicKey().get());
}

}  // namespace

std::vector<platform::http::Url> CRLCertificateVerifier::getCrlDistributionPointsURL(
    const platform::X509Certificate& certificate) {
    return wrapped([&] {
        int found = 0;
        DistPointsPtr points(static_cast<CRL_DIST_POINTS*>(
            X509_get_ext_d2i(certificate.native(), NID_crl_distribution_points, &found, nullptr)));
        if (!points) {
            if (found == -1) return std::vector<platform::http::Url>{};
            throw platform::CertificateParsingError("CRL distribution points do not decode");
        }
        std::vector<std::string> texts;
        for (int i = 0; i < sk_DIST_POINT_num(points.get()); ++i) {
            const DIST_POINT* point = sk_DIST_POINT_value(points.get(), i);
            if (point->distpoint == nullptr || point->distpoint->type != 0) continue;
            appendUris(point->distpoint->name.fullname, texts);
        }
        return urlsOf(texts);
    });
}

platform::X509CrlPtr CRLCertificateVerifier::getCRLFromURL(const platform::http::Url& url,
                                                          const platform::X509Certificate& issuer) const {
    const std::string& key = url.text();
    if (auto entry = util::CRLCacheUtil::getCrlFromURL(key, issuer)) {
        if (speaksFor(*entry->getCrlObject(), issuer)) {
            platform::log::line("USING CRL FROM CACHE FOR URL (" + key + ") WITH LAST UPDATE DATE : " +
                                javaDateText(entry->getLastUpdated()));
            return entry->getCrlObject();
        }
    }
    requireHttp(url);
    platform::log::line("DOWNLOADING CRL FROM URL (" + key + ") WITH TIMEOUT : " + std::to_string(timeout_) + "ms");
    const auto response = clientFor(timeout_, integerSetting(MAX_CRL_BYTES_PROPERTY, DEFAULT_MAX_CRL_BYTES, 1)).get(key);
    requireSuccess(response, key);
    auto crl = platform::X509Crl::fromBytes(response.body);
    if (!speaksFor(*crl, issuer)) return nullptr;
    util::CRLCacheUtil::putCRLIntoCache(crl, key, issuer);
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
        const platform::X509Certificate& certificate = *chain[0];
        const platform::X509Certificate& issuer = *chain[1];
        const platform::X509CrlPtr crl = getCRLFromURL(*url, issuer);
        if (!crl) return false;
        // A CRL speaks only for certificates of its own issuer.
        if (X509_NAME_cmp(X509_CRL_get_issuer(crl->native()), X509_get_issuer_name(certificate.native())) != 0)
            return false;
        return !crl->isRevoked(certificate);
    });
}

}  // namespace digitalsignatures::cert::impl
