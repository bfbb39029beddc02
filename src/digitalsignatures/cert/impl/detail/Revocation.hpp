#pragma once
// What the revocation verifiers and the issuer download share: reading URIs
// out of certificate extensions, picking the address to use, one HTTP
// client per exchange, and the settings they read.
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include <openssl/x509v3.h>

#include "platform/DateText.hpp"
#include "platform/X509Certificate.hpp"
#include "platform/http/HttpClient.hpp"
#include "platform/http/Url.hpp"

namespace digitalsignatures::cert::impl::detail {

// The URI names among the general names, in order (bytes taken as Latin-1).
void appendUris(const GENERAL_NAMES* names, std::vector<std::string>& out);
// The URI locations of the authority-information-access entries with that
// access method (NID_ad_OCSP, NID_ad_ca_issuers), in the certificate's
// order; empty without the extension. Throws
// platform::CertificateParsingError for an extension that does not decode.
std::vector<std::string> accessLocations(const platform::X509Certificate& certificate, int method);
// The texts as URLs, each once, in order; a text of another scheme than
// http or https that is no URL is passed over. Throws
// platform::UriSyntaxError for an http or https text that is no URL.
std::vector<platform::http::Url> urlsOf(const std::vector<std::string>& texts);
// The first http or https URL; other schemes are passed over.
std::optional<platform::http::Url> firstHttp(const std::vector<platform::http::Url>& urls);

// Refuses, before anything is opened, a URL that is not http or https.
void requireHttp(const platform::http::Url& url);
// A client whose connect and read time-outs are timeoutMs (0: none; a
// negative one is refused) with a body cap.
platform::http::HttpClient clientFor(std::int32_t timeoutMs, std::int64_t maxBodyBytes);
// Throws platform::http::HttpError for a status outside 2xx.
void requireSuccess(const platform::http::Response& response, std::string_view url);

// A setting that must be an integer of at least min; the fallback when it
// is unset. Throws platform::Exception naming the setting for any other text.
std::int64_t integerSetting(std::string_view name, std::int64_t fallback, std::int64_t min);

// Whether revocation evidence issued at thisUpdate speaks for now: not from
// the future and not past its nextUpdate (each by more than the clock skew
// of OCSPCertificateVerifier::MAX_SKEW_PROPERTY), and without a nextUpdate
// not older than OCSPCertificateVerifier::MAX_AGE_PROPERTY. Throws
// platform::Exception for a setting that is no number.
bool isCurrent(platform::DateValue thisUpdate, std::optional<platform::DateValue> nextUpdate);

}  // namespace digitalsignatures::cert::impl::detail
