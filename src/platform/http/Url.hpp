#pragma once
#include <optional>
#include <string>
#include <string_view>

namespace platform::http {

// An absolute URL, parsed once (RFC 3986 as libcurl reads it). Parts are kept
// as written: nothing is percent-decoded.
class Url {
public:
    // Throws UriSyntaxError for text that is no absolute URL.
    explicit Url(std::string_view text);

    const std::string& text() const noexcept { return text_; }
    const std::string& scheme() const noexcept { return scheme_; }  // lower case
    const std::optional<std::string>& host() const noexcept { return host_; }
    const std::optional<std::string>& path() const noexcept { return path_; }
    const std::optional<std::string>& query() const noexcept { return query_; }

    // The local path of a file: URL (percent-decoded); absent for other schemes
    // and for file: URLs that name another host.
    std::optional<std::string> localPath() const;

    friend bool operator==(const Url& a, const Url& b) { return a.text_ == b.text_; }

private:
    std::string text_;
    std::string scheme_;
    std::optional<std::string> host_;
    std::optional<std::string> path_;
    std::optional<std::string> query_;
};

}  // namespace platform::http
