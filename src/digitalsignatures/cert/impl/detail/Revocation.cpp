/*
 * Addresses leave a certificate through appendUris or accessLocations as UTF-8 strings, urlsOf
 * turns them into distinct URLs, and firstHttp picks one of those to fetch. requireHttp, clientFor
 * and requireSuccess then cover the exchange itself: the scheme before it, the limits during it,
 * the status after it. No state is kept here, but isCurrent reads its limits from the system
 * properties on every call, so a changed property takes effect at the next check.
 */
#include "digitalsignatures/cert/impl/detail/Revocation.hpp"

#include <algorithm>
#include <charconv>
#include <chrono>
#include <memory>

#include "digitalsignatures/cert/impl/OCSPCertificateVerifier.hpp"
#include "platform/Ascii.hpp"
#include "platform/CDeleter.hpp"
#include "platform/Exception.hpp"
#include "platform/SystemProperties.hpp"
#include "platform/Uri.hpp"

namespace digitalsignatures::cert::impl::detail {

namespace {

using AccessPtr = std::unique_ptr<AUTHORITY_INFO_ACCESS, platform::CDeleter<AUTHORITY_INFO_ACCESS_free>>;

// Code points from U+0080 to U+00FF need two bytes in UTF-8: 0xE9 gives 0xC0 | 3 = 0xC3, then 0x80
// | 0x29 = 0xA9. The loop goes by the ASN.1 length, so a zero byte does not end the text.
std::string latin1(const ASN1_STRING* s) {
    std::string out;
    const unsigned char* p = ASN1_STRING_get0_data(s);
    for (int i = 0; i < ASN1_STRING_length(s); ++i) {
        const unsigned char c = p[i];
        if (c < 0x80) {
            out += static_cast<char>(c);
        } else {
            out += static_cast<char>(0xc0 | (c >> 6));
            out += static_cast<char>(0x80 | (c & 0x3f));
        }
    }
    return out;
}

}  // namespace

void appendUris(const GENERAL_NAMES* names, std::vector<std::string>& out) {
    for (int i = 0; i < sk_GENERAL_NAME_num(names); ++i) {
        // The type must be tested before the union is read. A null list has the size -1 in
        // OpenSSL, so it adds nothing; what out already holds is kept.
        const GENERAL_NAME* name = sk_GENERAL_NAME_value(names, i);
        if (name->type == GEN_URI) out.push_back(latin1(name->d.uniformResourceIdentifier));
    }
}

std::vector<std::string> accessLocations(const platform::X509Certificate& certificate, int method) {
    int found = 0;
    // The decoded extension is a separate object that AccessPtr frees. On a null result, found
    // tells the reasons apart: -1 means the extension is absent, -2 that it occurs more than once,
    // and a value from 0 up that it is there but does not decode. Only the first counts as "no
    // locations".
    AccessPtr access(static_cast<AUTHORITY_INFO_ACCESS*>(
        X509_get_ext_d2i(certificate.native(), NID_info_access, &found, nullptr)));
    if (!access) {
        if (found == -1) return {};
        throw platform::CertificateParsingError("authority information access does not decode");
    }
    std::vector<std::string> out;
    for (int i = 0; i < sk_ACCESS_DESCRIPTION_num(access.get()); ++i) {
        const ACCESS_DESCRIPTION* entry = sk_ACCESS_DESCRIPTION_value(access.get(), i);
        if (OBJ_obj2nid(entry->method) != method || entry->location->type != GEN_URI) continue;
        out.push_back(latin1(entry->location->d.uniformResourceIdentifier));
    }
    return out;
}

std::vector<platform::http::Url> urlsOf(const std::vector<std::string>& texts) {
    std::vector<platform::http::Url> out;
    for (const auto& text : texts) {
        try {
            platform::http::Url url(text);
            // The linear search keeps the certificate's order, which firstHttp depends on for its
            // choice.
            if (std::ranges::find(out, url) == out.end()) out.push_back(std::move(url));
        } catch (const platform::UriSyntaxError&) {
            // Only what would be fetched must be well formed ("ldap:///cn=..." is common).
            const std::string lower = platform::ascii::toLower(std::string_view(text).substr(0, 6));
            if (lower.starts_with("http:") || lower.starts_with("https:")) throw;
        }
    }
    return out;
}

std::optional<platform::http::Url> firstHttp(const std::vector<platform::http::Url>& urls) {
    for (const auto& url : urls)
        if (url.scheme() == "http" || url.scheme() == "https") return url;
    return std::nullopt;
}

void requireHttp(const platform::http::Url& url) {
    if (url.scheme() != "http" && url.scheme() != "https")
        throw platform::http::HttpError("only http and https URLs are fetched, not " + url.text());
}

// The one time-out is set for connecting and for reading separately, so the two together can take
// longer than timeoutMs. maxBodyBytes has to be zero or more, since the cast to unsigned would
// make a negative number a huge cap.
platform::http::HttpClient clientFor(std::int32_t timeoutMs, std::int64_t maxBodyBytes) {
    if (timeoutMs < 0) throw platform::http::HttpError("negative time-out: " + std::to_string(timeoutMs) + "ms");
    platform::http::Options options;
    options.connectTimeout = std::chrono::milliseconds(timeoutMs);
    options.readTimeout = std::chrono::milliseconds(timeoutMs);
    options.maxBodyBytes = static_cast<std::uint64_t>(maxBodyBytes);
    return platform::http::HttpClient(options);
}

// A 3xx status that reaches this point is a failure as well. The reason is added only when there
// is one, as in "HTTP 404 Not Found for ..." against "HTTP 404 for ...".
void requireSuccess(const platform::http::Response& response, std::string_view url) {
    if (response.status < 200 || response.status > 299) {
        throw platform::http::HttpError("HTTP " + std::to_string(response.status) +
                                        (response.reason.empty() ? "" : " " + response.reason) + " for " +
                                        std::string(url));
    }
}

std::int64_t integerSetting(std::string_view name, std::int64_t fallback, std::int64_t min) {
    const auto text = platform::SystemProperties::get(name);
    if (!text) return fallback;
    std::int64_t value = 0;
    const auto [end, ec] = std::from_chars(text->data(), text->data() + text->size(), value);
    // The number must fill the whole text: "60s" stops at the "s" and is refused, as are an empty
    // text, a leading blank and a value beyond 64 bits. A property set to nothing is therefore an
    // error and does not get the fallback.
    if (ec != std::errc() || end != text->data() + text->size() || value < min)
        throw platform::Exception("invalid value of " + std::string(name) + ": " + *text);
    return value;
}

bool isCurrent(platform::DateValue thisUpdate, std::optional<platform::DateValue> nextUpdate) {
    using std::chrono::seconds;
    const seconds skew(integerSetting(OCSPCertificateVerifier::MAX_SKEW_PROPERTY,
                                      OCSPCertificateVerifier::DEFAULT_MAX_SKEW_SECONDS, 0));
    const auto now = std::chrono::time_point_cast<std::chrono::milliseconds>(std::chrono::system_clock::now());
    // With a skew of 60 s and a clock at 12:00:00, a thisUpdate of 12:01:00 still passes and
    // 12:01:01 does not.
    if (thisUpdate > now + skew) return false;
    // A nextUpdate before thisUpdate is refused whatever the clock says. The maximum age plays no
    // part on this branch, and its setting is not even read.
    if (nextUpdate) return *nextUpdate >= thisUpdate && now <= *nextUpdate + skew;
    // Evidence that names no next update promises nothing about tomorrow.
    const seconds maxAge(integerSetting(OCSPCertificateVerifier::MAX_AGE_PROPERTY,
                                        OCSPCertificateVerifier::DEFAULT_MAX_AGE_SECONDS, 0));
    // The skew is not added to the age. Evidence exactly maxAge old still passes, and so does a
    // thisUpdate slightly ahead of the clock, whose age is negative.
    return now - thisUpdate <= maxAge;
}

}  // namespace digitalsignatures::cert::impl::detail
