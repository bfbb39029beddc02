#include "digitalsignatures/cert/impl/CRLCertificateVerifier.hpp"

#include <algorithm>
#include <initializer_list>
#include <string>
#include <string_view>

#include <openssl/x509v3.h>

#include "digitalsignatures/cert/impl/detail/Revocation.hpp"
#include "digitalsignatures/util/CRLCacheUtil.hpp"
#include "platform/DateText.hpp"
#include "platform/Log.hpp"

namespace digitalsignatures::cert::impl {

namespace {

using namespace detail;
using DistPointsPtr = std::unique_ptr<CRL_DIST_POINTS, platform::CDeleter<CRL_DIST_POINTS_free>>;

// A complete CRL whose every critical extension is read here (RFC 5280
// 5.2, 5.3): a delta CRL lists only what changed since its base, and an
// extension not understood may change what the list means.
bool complete(const platform::X509Crl& crl) {
    const auto understood = [](const STACK_OF(X509_EXTENSION) * extensions, std::initializer_list<int> read) {
        for (int i = 0; i < sk_X509_EXTENSION_num(extensions); ++i) {
            X509_EXTENSION* extension = sk_X509_EXTENSION_value(extensions, i);
            const int nid = OBJ_obj2nid(X509_EXTENSION_get_object(extension));
            if (nid == NID_delta_crl) return false;
            if (X509_EXTENSION_get_critical(extension) != 0 && std::ranges::find(read, nid) == read.end()) return false;
        }
        return true;
    };
    if (!understood(X509_CRL_get0_extensions(crl.native()),
                    {NID_issuing_distribution_point, NID_authority_key_identifier}))
        return false;
    STACK_OF(X509_REVOKED)* entries = X509_CRL_get_REVOKED(crl.native());
    for (int i = 0; i < sk_X509_REVOKED_num(entries); ++i)
        if (!understood(X509_REVOKED_get0_extensions(sk_X509_REVOKED_value(entries, i)), {NID_certificate_issuer}))
            return false;
    return true;
}

bool sameName(const GENERAL_NAMES* a, const GENERAL_NAMES* b) {
    for (int i = 0; i < sk_GENERAL_NAME_num(a); ++i)
        for (int j = 0; j < sk_GENERAL_NAME_num(b); ++j)
            if (GENERAL_NAME_cmp(sk_GENERAL_NAME_value(a, i), sk_GENERAL_NAME_value(b, j)) == 0) return true;
    return false;
}

// Whether the CRL's scope, its issuing distribution point, takes in the
// certificate (RFC 5280 6.3.3 b): a partition for other certificates, for
// some reasons only or for a distribution point that is neither one of the
// certificate's nor the address it came from says nothing of it.
bool covers(const platform::X509Crl& crl, const platform::X509Certificate& certificate, const platform::http::Url& url) {
    int found = 0;
    std::unique_ptr<ISSUING_DIST_POINT, platform::CDeleter<ISSUING_DIST_POINT_free>> scope(
        static_cast<ISSUING_DIST_POINT*>(X509_CRL_get_ext_d2i(crl.native(), NID_issuing_distribution_point, &found, nullptr)));
    if (!scope) return found == -1;
    const bool ca = (X509_get_extension_flags(certificate.native()) & EXFLAG_CA) != 0;
    if (scope->onlysomereasons != nullptr || scope->onlyattr != 0 || (scope->onlyuser != 0 && ca) ||
        (scope->onlyCA != 0 && !ca))
        return false;
    if (scope->distpoint == nullptr) return true;
    if (scope->distpoint->type != 0) return false;  // a name relative to the issuer: not one we match
    const GENERAL_NAMES* names = scope->distpoint->name.fullname;
    for (int i = 0; i < sk_GENERAL_NAME_num(names); ++i) {
        const GENERAL_NAME* name = sk_GENERAL_NAME_value(names, i);
        const ASN1_IA5STRING* uri = name->d.uniformResourceIdentifier;
        if (name->type == GEN_URI &&
            std::string_view(reinterpret_cast<const char*>(ASN1_STRING_get0_data(uri)),
                             static_cast<std::size_t>(ASN1_STRING_length(uri))) == url.text())
            return true;
    }
    DistPointsPtr points(static_cast<CRL_DIST_POINTS*>(
        X509_get_ext_d2i(certificate.native(), NID_crl_distribution_points, nullptr, nullptr)));
    for (int i = 0; points && i < sk_DIST_POINT_num(points.get()); ++i) {
        const DIST_POINT* point = sk_DIST_POINT_value(points.get(), i);
        if (point->distpoint != nullptr && point->distpoint->type == 0 &&
            sameName(point->distpoint->name.fullname, names))
            return true;
    }
    return false;
}

// Issued by this CA under a key it may sign CRLs with, signed by it, still
// current (RFC 5280 6.3.3) and complete. The dates come first: they are
// cheap, and a cached CRL past its next update is then fetched again.
bool speaksFor(const platform::X509Crl& crl, const platform::X509Certificate& issuer) {
    if (!isCurrent(crl.getThisUpdate(), crl.getNextUpdate())) return false;
    if (!complete(crl)) return false;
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

platform::X509CrlPtr CRLCertificateVerifier::getCRLFromURL(const platform::http::Url& url,
                                                          const platform::X509Certificate& issuer) const {
    const std::string& key = url.text();
    if (auto entry = util::CRLCacheUtil::getCrlFromURL(key, issuer)) {
        if (speaksFor(*entry->getCrlObject(), issuer)) {
            platform::log::line("USING CRL FROM CACHE FOR URL (" + key + ") WITH LAST UPDATE DATE : " +
                                platform::defaultDateText(entry->getLastUpdated()));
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
        if (!covers(*crl, certificate, *url)) return false;
        return !crl->isRevoked(certificate);
    });
}

}  // namespace digitalsignatures::cert::impl
