#include "digitalsignatures/util/PlainPropertiesReader.hpp"

#include <string>

#include "digitalsignatures/util/detail/PropertiesText.hpp"
#include "digitalsignatures/util/detail/ReadAll.hpp"
#include "digitalsignatures/util/detail/Utf16.hpp"
#include "platform/ParseError.hpp"
#include "platform/codec/Hex.hpp"

namespace digitalsignatures::util {

namespace {

bool isBlank(char16_t c) { return c == ' ' || c == '\t' || c == '\f'; }

// Splits the text into logical lines: comments and blank lines dropped,
// continuation lines joined (their last backslash, line end and the next
// line's leading white space removed).
class LineReader {
public:
    explicit LineReader(std::u16string_view text) : text_(text) {}

    bool next(std::u16string& line) {
        line.clear();
        bool skipWhite = true;
        bool comment = false;
        bool appended = false;
        bool backslash = false;
        bool skipLf = false;
        bool fresh = true;  // no continuation joined yet: '#' or '!' may open a comment
        while (pos_ < text_.size()) {
            char16_t c = text_[pos_++];
            if (skipLf) {
                skipLf = false;
                if (c == '\n') continue;
            }
            if (skipWhite) {
                if (isBlank(c)) continue;
                if (!appended && (c == '\r' || c == '\n')) continue;
                skipWhite = false;
                appended = false;
            }
            if (fresh) {
                fresh = false;
                if (c == '#' || c == '!') {
                    comment = true;
                    continue;
                }
            }
            if (c != '\n' && c != '\r') {
                line += c;
                backslash = c == '\\' ? !backslash : false;
                continue;
            }
            if (comment || line.empty()) {
                comment = false;
                line.clear();
                skipWhite = true;
                backslash = false;
                fresh = true;
                continue;
            }
            if (backslash) {
                line.pop_back();
                backslash = false;
                skipWhite = true;
                appended = true;
                if (c == '\r') skipLf = true;
                continue;
            }
            return true;  // a LF after this CR reads as a blank line next time
        }
        if (comment || line.empty()) return false;
        if (backslash) line.pop_back();
        return true;
    }

private:
    std::u16string_view text_;
    std::size_t pos_ = 0;
};

std::string unescape(std::u16string_view in) {
    std::u16string out;
    out.reserve(in.size());
    for (std::size_t i = 0; i < in.size();) {
        char16_t c = in[i++];
        if (c != '\\' || i == in.size()) {
            out += c;
            continue;
        }
        c = in[i++];
        switch (c) {
            case 't': out += u'\t'; break;
            case 'n': out += u'\n'; break;
            case 'r': out += u'\r'; break;
            case 'f': out += u'\f'; break;
            case 'u': {
                char16_t value = 0;
                for (int k = 0; k < 4; ++k) {
                    int digit = i < in.size() ? platform::hex::digitValue(in[i]) : -1;
                    if (digit < 0) {
                        throw platform::ParseError("Malformed \\uxxxx encoding.", detail::utf16ToUtf8(in), i);
                    }
                    value = static_cast<char16_t>(value * 16 + digit);
                    ++i;
                }
                out += value;
                break;
            }
            default: out += c;
        }
    }
    return detail::utf16ToUtf8(out);
}

}  // namespace

Properties PlainPropertiesReader::parse(std::string_view latin1) {
    std::u16string text;
    text.reserve(latin1.size());
    for (char c : latin1) text += static_cast<char16_t>(static_cast<unsigned char>(c));
    return detail::parsePropertiesText(text);
}

Properties detail::parsePropertiesText(std::u16string_view text) {
    Properties table;
    LineReader reader(text);
    std::u16string line;
    while (reader.next(line)) {
        std::size_t keyEnd = 0;
        std::size_t valueStart = line.size();
        bool separator = false;
        bool backslash = false;
        for (; keyEnd < line.size(); ++keyEnd) {
            char16_t c = line[keyEnd];
            if (!backslash && (c == '=' || c == ':')) {
                valueStart = keyEnd + 1;
                separator = true;
                break;
            }
            if (!backslash && isBlank(c)) {
                valueStart = keyEnd + 1;
                break;
            }
            backslash = c == '\\' ? !backslash : false;
        }
        for (; valueStart < line.size(); ++valueStart) {
            char16_t c = line[valueStart];
            if (isBlank(c)) continue;
            if (!separator && (c == '=' || c == ':')) {
                separator = true;
                continue;
            }
            break;
        }
        std::u16string_view view(line);
        table.insert_or_assign(unescape(view.substr(0, keyEnd)), unescape(view.substr(valueStart)));
    }
    return table;
}

Properties PlainPropertiesReader::getProperties(std::istream& in) const {
    return parse(detail::readAll(in));
}

}  // namespace digitalsignatures::util
