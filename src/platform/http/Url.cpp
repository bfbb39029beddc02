/*
 * Parses an absolute URL through libcurl and keeps copies of its parts. The constructor does all
 * the parsing and throws on failure; localPath later works from the stored parts alone and is
 * where percent escapes are decoded.
 */
#include "platform/http/Url.hpp"

#include <curl/curl.h>

#include <memory>
#include <stdexcept>

#include "platform/Uri.hpp"
#include "platform/codec/Hex.hpp"

namespace platform::http {

namespace {

struct UrlDeleter {
    void operator()(CURLU* u) const noexcept { curl_url_cleanup(u); }
};
// Owns a string allocated by curl, so it is freed even if copying it throws. curl_free accepts
// null.
struct CurlText {
    char* text = nullptr;
    ~CurlText() { curl_free(text); }
};

// A part the URL lacks and a failed read both give nullopt.
std::optional<std::string> part(CURLU* handle, CURLUPart which, unsigned flags = 0) {
    CurlText value;
    if (curl_url_get(handle, which, &value.text, flags) != CURLUE_OK || !value.text) return std::nullopt;
    return std::string(value.text);
}

}  // namespace

Url::Url(std::string_view text) : text_(text) {
    std::unique_ptr<CURLU, UrlDeleter> handle(curl_url());
    if (!handle) throw std::bad_alloc();
    // Keep unknown schemes readable (jar:, vfs...), and spaces as written.
    const unsigned flags = CURLU_NON_SUPPORT_SCHEME | CURLU_ALLOW_SPACE;
    // c_str would end at an embedded NUL and only the text before it would be parsed.
    if (text_.find('\0') != std::string::npos ||
        curl_url_set(handle.get(), CURLUPART_URL, text_.c_str(), flags) != CURLUE_OK) {
        throw UriSyntaxError(text_, "no absolute URL");
    }
    scheme_ = part(handle.get(), CURLUPART_SCHEME).value_or("");
    host_ = part(handle.get(), CURLUPART_HOST);
    path_ = part(handle.get(), CURLUPART_PATH);
    query_ = part(handle.get(), CURLUPART_QUERY);
}

std::optional<std::string> Url::localPath() const {
    if (scheme_ != "file" || !path_) return std::nullopt;
    if (host_ && !host_->empty() && *host_ != "localhost") return std::nullopt;
    const std::string& p = *path_;
    std::string out;
    for (std::size_t i = 0; i < p.size(); ++i) {
        // Decodes only a percent sign followed by two hex digits: "/a%20b" becomes "/a b", while
        // "/a%2" and "/a%zz" stay as written. Decoded text is not read again, so "%2541" gives
        // "%41".
        if (p[i] == '%' && i + 2 < p.size() && hex::digitValue(p[i + 1]) >= 0 && hex::digitValue(p[i + 2]) >= 0) {
            char decoded = static_cast<char>(hex::digitValue(p[i + 1]) * 16 + hex::digitValue(p[i + 2]));
            if (decoded == '\0') return std::nullopt;  // no NUL inside a file name
            out.push_back(decoded);
            i += 2;
        } else {
            out.push_back(p[i]);
        }
    }
    return out;
}

}  // namespace platform::http
