#pragma once
#include <filesystem>
#include <stdexcept>
#include <string>
#include <string_view>

#include "platform/Exception.hpp"

namespace platform {

// Text that is no URI reference by RFC 3986.
class UriSyntaxError : public Exception {
public:
    UriSyntaxError(std::string_view input, std::string_view reason)
        : Exception(std::string(reason) + ": " + std::string(input)), input_(input) {}
    const std::string& input() const noexcept { return input_; }

private:
    std::string input_;
};

// A URI reference, checked by RFC 3986 when made and kept as written.
class Uri {
public:
    // Raises UriSyntaxError for text that is no URI reference.
    static Uri parse(std::string_view text);
    // "file:" and the percent-encoded form of an absolute path.
    static Uri fromFile(const std::filesystem::path& absolute);
    // Percent-encodes what may not stand in a URI path as it is.
    static std::string encodePath(std::string_view raw);

    const std::string& text() const noexcept { return text_; }
    std::string_view scheme() const noexcept { return std::string_view(text_).substr(0, schemeLength_); }
    bool opaque() const noexcept;
    // The path with its percent-escapes decoded (UTF-8 bytes).
    std::string path() const;
    // The local file of a "file:" URI: hierarchical, no host, absolute path.
    // Raises std::invalid_argument for any other URI.
    std::filesystem::path toFilePath() const;

    friend bool operator==(const Uri& a, const Uri& b) { return a.text_ == b.text_; }

private:
    explicit Uri(std::string text, std::size_t schemeLength) : text_(std::move(text)), schemeLength_(schemeLength) {}
    std::string_view afterScheme() const noexcept;
    std::string_view rawPath() const noexcept;

    std::string text_;
    std::size_t schemeLength_;  // 0 for a relative reference
};

}  // namespace platform
