/*
 * Checks text as a URI reference once, in parse, and keeps it as written together with the length
 * of its scheme; each accessor cuts its part out of that text again. Only parse calls the private
 * constructor, and fromFile goes through it too, so later code decodes percent-escapes without
 * checking them again. afterScheme and rawPath return views into the object's own text and must
 * not outlive it, while path and toFilePath return decoded copies.
 */
#include "platform/Uri.hpp"

#include <cctype>

#include "platform/codec/Hex.hpp"

namespace platform {

namespace {

bool isUnreserved(unsigned char c) { return std::isalnum(c) || c == '-' || c == '.' || c == '_' || c == '~'; }
bool isSubDelim(unsigned char c) {
    return c == '!' || c == '$' || c == '&' || c == '\'' || c == '(' || c == ')' || c == '*' || c == '+' ||
           c == ',' || c == ';' || c == '=';
}
bool isPathChar(unsigned char c) { return isUnreserved(c) || isSubDelim(c) || c == ':' || c == '@' || c == '/'; }

std::string percentDecode(std::string_view raw) {
    std::string out;
    out.reserve(raw.size());
    for (std::size_t i = 0; i < raw.size(); ++i) {
        if (raw[i] == '%') {  // well-formed: checked by parse
            // parse has proven that two hex digits follow, so neither index runs past the end:
            // "%41" gives 4 * 16 + 1 = 65, the letter A.
            out += static_cast<char>(hex::digitValue(raw[i + 1]) * 16 + hex::digitValue(raw[i + 2]));
            i += 2;
        } else {
            out += raw[i];
        }
    }
    return out;
}

}  // namespace

Uri Uri::parse(std::string_view text) {
    std::size_t schemeLength = 0;
    std::size_t colon = text.find(':');
    // A colon ends a scheme only ahead of the first '/', '?' or '#': "a:b" has the scheme "a",
    // while "a/b:c" is a relative reference and keeps schemeLength 0.
    if (colon != std::string_view::npos && colon < text.find_first_of("/?#")) {
        if (colon == 0 || !std::isalpha(static_cast<unsigned char>(text[0]))) {
            throw UriSyntaxError(text, "Expected scheme name");
        }
        for (std::size_t i = 1; i < colon; ++i) {
            unsigned char c = static_cast<unsigned char>(text[i]);
            if (!std::isalnum(c) && c != '+' && c != '-' && c != '.') {
                throw UriSyntaxError(text, "Illegal character in scheme name");
            }
        }
        schemeLength = colon;
        if (colon + 1 == text.size()) throw UriSyntaxError(text, "Expected scheme-specific part");
    }
    bool fragment = false;
    for (std::size_t i = schemeLength; i < text.size(); ++i) {
        unsigned char c = static_cast<unsigned char>(text[i]);
        if (c == '%') {
            if (i + 2 >= text.size() || hex::digitValue(text[i + 1]) < 0 || hex::digitValue(text[i + 2]) < 0) {
                throw UriSyntaxError(text, "Malformed escape pair");
            }
            i += 2;
        } else if (c == '#') {
            if (fragment) throw UriSyntaxError(text, "Illegal character in fragment");
            fragment = true;
        } else if (c < 0x80 && !isPathChar(c) && c != '?' && c != '[' && c != ']') {
            throw UriSyntaxError(text, "Illegal character");  // non-ASCII bytes may stand as they are
        }
    }
    return Uri(std::string(text), schemeLength);
}

std::string Uri::encodePath(std::string_view raw) {
    std::string out;
    out.reserve(raw.size());
    for (unsigned char c : raw) {
        // '%' is not a path character, so text that is encoded already gets encoded again: "a
        // b%20" becomes "a%20b%2520", and one decoding gives back the input.
        if (isPathChar(c)) {
            out += static_cast<char>(c);
        } else {
            out += '%';
            hex::appendByte(out, c, hex::kUpperDigits);
        }
    }
    return out;
}

Uri Uri::fromFile(const std::filesystem::path& absolute) {
    return parse("file:" + encodePath(absolute.lexically_normal().generic_string()));
}

std::string_view Uri::afterScheme() const noexcept {
    std::string_view rest(text_);
    if (schemeLength_ > 0) rest.remove_prefix(schemeLength_ + 1);
    return rest;
}

bool Uri::opaque() const noexcept { return schemeLength_ > 0 && !afterScheme().starts_with('/'); }

std::string_view Uri::rawPath() const noexcept {
    std::string_view rest = afterScheme();
    rest = rest.substr(0, rest.find_first_of("?#"));
    if (opaque()) return {};
    // Skips the authority: "//host/a" has its next slash at index 6, which leaves "/a", and
    // "//host" leaves an empty path. The query is cut off before this, so a slash inside it can't
    // be taken for the start of the path.
    if (rest.starts_with("//")) {
        std::size_t slash = rest.find('/', 2);
        rest = slash == std::string_view::npos ? std::string_view() : rest.substr(slash);
    }
    return rest;
}

std::string Uri::path() const { return percentDecode(rawPath()); }

std::filesystem::path Uri::toFilePath() const {
    if (scheme() != "file") throw std::invalid_argument("URI scheme is not \"file\": " + text_);
    std::string_view rest = afterScheme();
    if (!rest.starts_with('/')) throw std::invalid_argument("URI is not hierarchical: " + text_);
    if (rest.starts_with("//") && !rest.starts_with("///")) {
        throw std::invalid_argument("URI has an authority component: " + text_);
    }
    if (rest.find_first_of("?#") != std::string_view::npos) {
        throw std::invalid_argument("URI has a query or fragment component: " + text_);
    }
    std::string decoded = path();
    // parse accepts "%00" as a well-formed escape, so a NUL can show up only after decoding.
    if (decoded.find('\0') != std::string::npos) throw std::invalid_argument("URI path holds NUL: " + text_);
    return std::filesystem::path(decoded);
}

}  // namespace platform
