#pragma once
#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

#include "digitalsignatures/cert/CertificateVerifier.hpp"
#include "platform/X509Crl.hpp"
#include "platform/http/Url.hpp"

namespace digitalsignatures::cert::impl {

// True when element 0 is not listed in the CRL of its distribution point (or
// of the fixed URL). The CRL must be issued and signed by element 1 and be
// current: this update not ahead of the clock, next update not behind it
// (each by more than OCSPCertificateVerifier::MAX_SKEW_PROPERTY), and
// without a next update no older than OCSPCertificateVerifier::
// MAX_AGE_PROPERTY; and complete: no delta CRL, no critical extension
// other than its issuing distribution point, whose scope must take in
// element 0 (its kind of certificate, every reason, and a distribution point
// of element 0 or the URL itself). A CRL that passes is kept in the
// process-wide cache (util::CRLCacheUtil) under its URL and element 1, and
// used again while it passes the same checks; then it is fetched again.
class CRLCertificateVerifier : public CertificateVerifier {
public:
    // The largest CRL body read, in bytes.
    static constexpr std::string_view MAX_CRL_BYTES_PROPERTY = "talvor-crl-max-bytes";
    static constexpr std::int64_t DEFAULT_MAX_CRL_BYTES = std::int64_t{64} << 20;

    CRLCertificateVerifier() = default;
    // Only this URL is used; the certificate's extensions are not read.
    explicit CRLCertificateVerifier(platform::http::Url url) : url_(std::move(url)) {}

    // Connect and read time-out of the download, in milliseconds; 0 sets no
    // limit, a negative one fails the download.
    std::int32_t getTimeout() const { return timeout_; }
    void setTimeout(std::int32_t timeout) { timeout_ = timeout; }

    bool verify(CertificateChain chain) const override;
    std::string_view getTypeName() const override { return "CRLCertificateVerifier"; }

    // The URIs of the full names of the CRL distribution points, in the
    // certificate's order, each once; relative names and other kinds of name
    // are passed over. Throws CertificateException for an extension that
    // does not decode or an http or https
    // URI that is no URL (other URIs that are no URL are passed over).
    static std::vector<platform::http::Url> getCrlDistributionPointsURL(const platform::X509Certificate& certificate);

private:
    // The cached CRL of that issuer at the URL when it is still good, else
    // the downloaded one, stored when it is good; empty when it is not.
    platform::X509CrlPtr getCRLFromURL(const platform::http::Url& url, const platform::X509Certificate& issuer) const;

    std::int32_t timeout_ = 10000;
    std::optional<platform::http::Url> url_;
};

}  // namespace digitalsignatures::cert::impl
