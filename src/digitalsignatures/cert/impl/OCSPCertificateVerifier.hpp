#pragma once
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

#include "digitalsignatures/cert/CertificateVerifier.hpp"
#include "platform/OpenSsl.hpp"
#include "platform/http/HttpClient.hpp"
#include "platform/http/Url.hpp"

namespace digitalsignatures::cert::impl {

// True when the OCSP responder of element 0 (or the fixed URL) answers
// "good" for it in a current reply signed by its issuer (element 1) or by a
// responder the issuer certified for OCSP signing, echoing our nonce when it
// echoes one. Current: this update not ahead of the clock and next update
// not behind it (each by more than the allowed skew); a reply without next
// update no older than the maximum age. One exchange per call.
class OCSPCertificateVerifier : public CertificateVerifier {
public:
    static constexpr std::string_view CONTENT_TYPE_PROPERTY = "Content-Type";
    static constexpr std::string_view CONTENT_TYPE_VALUE = "application/ocsp-request";
    static constexpr std::string_view CONTENT_TRANSFER_ENCODING_PROPERTY = "Content-Transfer-Encoding";
    static constexpr std::string_view CONTENT_TRANSFER_ENCODING_BINARY = "binary";
    // The clock difference allowed to the this-update and next-update times
    // of a reply (and of a CRL), in seconds (0 and up).
    static constexpr std::string_view MAX_SKEW_PROPERTY = "talvor-ocsp-max-skew-seconds";
    static constexpr std::int64_t DEFAULT_MAX_SKEW_SECONDS = 300;
    // The oldest this-update accepted from a reply (or a CRL) that names no
    // next update, in seconds (0 and up).
    static constexpr std::string_view MAX_AGE_PROPERTY = "talvor-ocsp-max-age-seconds";
    static constexpr std::int64_t DEFAULT_MAX_AGE_SECONDS = 3600;
    // The length of the request's nonce (RFC 8954's largest).
    static constexpr std::size_t NONCE_LENGTH = 32;

    OCSPCertificateVerifier() = default;
    // Only this responder is asked; the certificate's extensions are not read.
    explicit OCSPCertificateVerifier(platform::http::Url url) : url_(std::move(url)) {}

    // Connect and read time-out of the exchange, in milliseconds; 0 sets no
    // limit, a negative one fails the exchange.
    std::int32_t getTimeout() const { return timeout_; }
    void setTimeout(std::int32_t timeout) { timeout_ = timeout; }

    bool verify(CertificateChain chain) const override;
    std::string_view getTypeName() const override { return "OCSPCertificateVerifier"; }

    // The URIs of the OCSP entries of the authority-information-access
    // extension, in the certificate's order, each once. Throws
    // CertificateException for an extension that does not decode or an http
    // or https URI that is no URL (other URIs that are no URL are passed over).
    static std::vector<platform::http::Url> getOCSPUrl(const platform::X509Certificate& certificate);

protected:
    // One request for the certificate (SHA-1 certificate ID) with a nonce of
    // NONCE_LENGTH random octets (the extension's value), unsigned.
    virtual platform::ossl::OcspRequestPtr buildRequest(const platform::X509Certificate& certificate,
                                                        const platform::X509Certificate& issuer) const;
    // POSTs the request and parses the reply. Throws on a transport failure,
    // an HTTP error status or a body that is no OCSP response.
    virtual platform::ossl::OcspResponsePtr sendRequest(const OCSP_REQUEST& request,
                                                        const platform::http::Url& url) const;
    virtual void setConnectionProperties(platform::http::Request& request) const;
    virtual void writeBytes(platform::http::Request& request, std::vector<std::uint8_t> bytes) const;
    // The body, Base64-decoded when the content encoding is exactly "base64".
    virtual std::vector<std::uint8_t> readBytes(const platform::http::Response& response) const;

private:
    std::optional<platform::http::Url> url_;
    std::int32_t timeout_ = 10000;
};

}  // namespace digitalsignatures::cert::impl
