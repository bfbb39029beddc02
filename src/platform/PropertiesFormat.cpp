#include "platform/PropertiesFormat.hpp"

#include <unicode/ucnv.h>
#include <unicode/unistr.h>

#include <algorithm>
#include <charconv>
#include <cstdint>
#include <cstring>
#include <memory>
#include <pugixml.hpp>

#include "platform/FileWriter.hpp"
#include "platform/Intl.hpp"
#include "platform/IoError.hpp"
#include "platform/Narrow.hpp"
#include "platform/ParseError.hpp"
#include "platform/Utf8.hpp"
#include "platform/codec/Hex.hpp"

namespace platform::properties {

namespace {

// ---- reading the text format ----

bool isBlank(char16_t c) { return c == ' ' || c == '\t' || c == '\f'; }

// Splits the text into logical lines: comments and blank lines dropped,
// continuation lines joined (their last backslash, line end and the next
// line's leading white space removed).
class LineReader {
public:
    explicit LineReader(std::u16string_view text) : text_(text) {}

    // Consumes characters until one logical line is complete and returns false when the text holds
    // no more. Escapes stay in the line untouched, since the caller still has to tell an escaped
    // separator from a real one.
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
            // After a continuation ended by CR, the LF of a CR LF pair belongs to the same line
            // end. If it were not swallowed, it would count as a second line end and finish the
            // logical line before its continuation was read.
            if (skipLf) {
                skipLf = false;
                if (c == '\n') continue;
            }
            if (skipWhite) {
                if (isBlank(c)) continue;
                // Blank lines are skipped, except straight after a continuation: there the empty
                // line supplies the continuation's text and so ends the logical line.
                if (!appended && (c == '\r' || c == '\n')) continue;
                skipWhite = false;
                appended = false;
            }
            // A '#' or '!' that starts a continuation line is ordinary text, because `fresh` is
            // set again only when a comment or blank line has been dropped.
            if (fresh) {
                fresh = false;
                if (c == '#' || c == '!') {
                    comment = true;
                    continue;
                }
            }
            if (c != '\n' && c != '\r') {
                line += c;
                // Tracks whether the run of backslashes so far is odd. A line ending in one
                // backslash continues; one ending in two holds an escaped backslash and ends
                // there.
                backslash = c == '\\' ? !backslash : false;
                continue;
            }
            // Tested before the backslash, so a comment ending in a backslash does not continue
            // onto the next line.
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
        // The text may end without a line end. A final lone backslash has nothing to join and is
        // dropped, so a text of just one backslash still yields one empty line, and with it an
        // empty key and value.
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
                    int digit = i < in.size() ? hex::digitValue(in[i]) : -1;
                    if (digit < 0) {
                        throw ParseError("Malformed \\uxxxx encoding.", utf8::fromUtf16(in), i);
                    }
                    // Each digit shifts the earlier ones up by four bits: 0041 runs through 0, 0,
                    // 4 and 4 * 16 + 1 = 65, which is 'A'.
                    value = static_cast<char16_t>(value * 16 + digit);
                    ++i;
                }
                out += value;
                break;
            }
            default: out += c;
        }
    }
    return utf8::fromUtf16(out);
}


// ---- reading the XML format ----

[[noreturn]] void invalid(const std::string& why) { throw IoError("Invalid properties document: " + why); }

// The encoding named by the byte-order mark, the UTF-16 shape of "<?", or the
// declaration; UTF-8 when none says otherwise.
std::string detectEncoding(std::string_view bytes) {
    using namespace std::string_view_literals;
    // The order matters: the UTF-32LE mark starts with the two bytes of the UTF-16LE mark, so the
    // four-byte marks must be tried first. The sv suffix keeps the NUL bytes in the literals; as
    // plain C strings they would be cut at the first one.
    if (bytes.starts_with("\xEF\xBB\xBF"sv)) return "UTF-8";
    if (bytes.starts_with("\x00\x00\xFE\xFF"sv)) return "UTF-32BE";
    if (bytes.starts_with("\xFF\xFE\x00\x00"sv)) return "UTF-32LE";
    if (bytes.starts_with("\xFE\xFF"sv)) return "UTF-16BE";
    if (bytes.starts_with("\xFF\xFE"sv)) return "UTF-16LE";
    if (bytes.starts_with("\x00<\x00?"sv)) return "UTF-16BE";
    if (bytes.starts_with("<\x00?\x00"sv)) return "UTF-16LE";
    if (!bytes.starts_with("<?xml")) return "UTF-8";
    std::string_view decl = bytes.substr(0, bytes.find("?>"));
    std::size_t at = decl.find("encoding");
    if (at == std::string_view::npos) return "UTF-8";
    // The name may stand in either kind of quote, and the same kind must close it:
    // encoding='ISO-8859-1' gives ISO-8859-1.
    at = decl.find_first_of("\"'", at);
    if (at == std::string_view::npos) invalid("malformed declaration");
    std::size_t end = decl.find(decl[at], at + 1);
    if (end == std::string_view::npos) invalid("malformed declaration");
    return std::string(decl.substr(at + 1, end - at - 1));
}

std::string toUtf8(std::string_view bytes, const std::string& encoding) {
    UErrorCode status = U_ZERO_ERROR;
    std::unique_ptr<UConverter, decltype(&ucnv_close)> conv(ucnv_open(encoding.c_str(), &status),
                                                             &ucnv_close);
    if (U_FAILURE(status)) invalid("unsupported encoding " + encoding);
    // ICU's default is to replace undecodable bytes with a substitute character. Stopping turns
    // them into a failure status, so a damaged document is refused instead of being read with
    // altered values.
    ucnv_setToUCallBack(conv.get(), UCNV_TO_U_CALLBACK_STOP, nullptr, nullptr, nullptr, &status);
    icu::UnicodeString text(bytes.data(), platform::narrow<std::int32_t>(bytes.size(), "properties document"), conv.get(), status);
    if (U_FAILURE(status)) invalid("bytes not in " + encoding);
    // A byte-order mark survives conversion as U+FEFF and would otherwise stand as text in front
    // of the root element.
    if (text.length() > 0 && text.charAt(0) == 0xFEFF) text.remove(0, 1);
    std::string out;
    text.toUTF8String(out);
    return out;
}

// The name a document type declaration gives its root element.
std::string_view doctypeName(std::string_view value) {
    // Without any delimiter `end` is npos and the whole value is the name.
    std::size_t end = value.find_first_of(" \t\r\n[");
    return value.substr(0, end);
}


// Works byte by byte on UTF-8. Bytes from 0x80 up are parts of multi-byte characters and are
// accepted without looking at which character they form. Digits, '.' and '-' may not come first.
bool isNameCharacter(char c, bool first) {
    const auto u = static_cast<unsigned char>(c);
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_' || c == ':' || u >= 0x80 ||
           (!first && ((c >= '0' && c <= '9') || c == '.' || c == '-'));
}

// The code of a character reference's digits ("65", "x41"), or -1.
long characterCode(std::string_view reference) {
    const bool hexadecimal = reference.starts_with("x");
    const std::string_view digits = reference.substr(hexadecimal ? 1 : 0);
    std::uint32_t code = 0;
    auto [end, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), code, hexadecimal ? 16 : 10);
    // Comparing `end` refuses trailing characters, and the error code covers overflow. Since
    // `code` is unsigned, a sign is refused too. "x41" and "65" both give 65; "X41" gives -1, as
    // only a small x marks hexadecimal.
    if (digits.empty() || ec != std::errc{} || end != digits.data() + digits.size() || code > 0x10FFFF) return -1;
    return static_cast<long>(code);
}

// Character and entity references of text or of an attribute value, as the
// JDK's reader resolves them: every character reference, NUL included,
// stands for its character (two that name the halves of a surrogate pair,
// as Java's writer spells characters beyond U+FFFF, for the pair's
// character; a lone half is U+FFFD); a reference to an entity that no
// declaration defines is skipped in text and refused in an attribute.
std::string resolveReferences(std::string_view raw, bool attribute) {
    static constexpr std::pair<std::string_view, char> predefined[] = {
        {"lt", '<'}, {"gt", '>'}, {"amp", '&'}, {"apos", '\''}, {"quot", '"'}};
    std::string out;
    long pendingHigh = -1;  // a high surrogate waiting for its low half
    // Whatever follows a high half other than its low half leaves it alone, so each such path
    // calls this before writing its own output. That keeps U+FFFD at the place where the half
    // stood.
    auto flushHigh = [&] {
        if (pendingHigh >= 0) utf8::append(out, 0xFFFD);
        pendingHigh = -1;
    };
    for (std::size_t i = 0; i < raw.size(); ++i) {
        if (raw[i] != '&') {
            flushHigh();
            out += raw[i];
            continue;
        }
        const std::size_t semicolon = raw.find(';', i + 1);
        // A bare '&' is never taken as text: without a later ';' it ends here, and with one the
        // characters between must form a valid name.
        if (semicolon == std::string_view::npos) invalid("unterminated reference");
        const std::string_view name = raw.substr(i + 1, semicolon - i - 1);
        i = semicolon;
        if (name.starts_with("#")) {
            const long code = characterCode(name.substr(1));
            if (code < 0) invalid("malformed character reference &" + std::string(name) + ";");
            // Joins the halves. For &#xD83D;&#xDE00; the high half gives 0x3D << 10 = 0xF400, the
            // low half 0x200, and with 0x10000 the sum is 0x1F600.
            if (code >= 0xDC00 && code <= 0xDFFF && pendingHigh >= 0) {
                utf8::append(out, static_cast<char32_t>(0x10000 + ((pendingHigh - 0xD800) << 10) + (code - 0xDC00)));
                pendingHigh = -1;
                continue;
            }
            flushHigh();
            if (code >= 0xD800 && code <= 0xDBFF) {
                pendingHigh = code;
            } else {
                utf8::append(out, static_cast<char32_t>(code));  // a lone low half becomes U+FFFD
            }
            continue;
        }
        flushHigh();
        if (name.empty() || !isNameCharacter(name.front(), true) ||
            !std::all_of(name.begin() + 1, name.end(), [](char c) { return isNameCharacter(c, false); })) {
            invalid("malformed reference &" + std::string(name) + ";");
        }
        bool known = false;
        for (const auto& [entity, c] : predefined) {
            if (entity == name) {
                out += c;
                known = true;
            }
        }
        // In text an undeclared entity adds nothing to the result: "a&foo;b" becomes "ab".
        if (!known && attribute) invalid("entity " + std::string(name) + " is not declared");
    }
    flushHigh();
    return out;
}

bool isBlankText(std::string_view text) { return text.find_first_not_of(" \t\r\n") == std::string_view::npos; }

// ---- writing ----

[[noreturn]] void unwritable(std::string_view what, std::string_view why) {
    throw IoError("cannot write properties: " + std::string(what) + " " + std::string(why));
}

// Bytes that are no UTF-8 text have no character to be written as, in
// either format: refused before anything is written rather than changed.
void requireText(std::string_view text, std::string_view what) {
    if (!utf8::isValid(text)) unwritable(what, "is not UTF-8 text");
}

// U+FFFF is no XML character, and the JDK's reader refuses it raw and as a
// reference alike.
void requireXmlText(std::string_view text, std::string_view what) {
    requireText(text, what);
    if (text.find("\xEF\xBF\xBF") != std::string_view::npos) unwritable(what, "holds U+FFFF, which XML cannot carry");
}

std::string entryName(std::string_view key) { return "the value of " + std::string(key); }

std::u16string utf16Of(std::string_view utf8Text) {
    const icu::UnicodeString text = intl::fromUtf8(utf8Text);
    return std::u16string(text.getBuffer(), static_cast<std::size_t>(text.length()));
}

void appendUnicodeEscape(std::string& out, char16_t unit) {
    out += "\\u";
    hex::appendByte(out, static_cast<std::uint8_t>(unit >> 8), hex::kUpperDigits);
    hex::appendByte(out, static_cast<std::uint8_t>(unit & 0xFF), hex::kUpperDigits);
}

// Java's escaping of a key (spaces escaped) or a value (only a leading one).
std::string escapeText(std::string_view utf8Text, bool escapeSpace) {
    const std::u16string units = utf16Of(utf8Text);
    std::string out;
    out.reserve(units.size() * 2);
    for (std::size_t i = 0; i < units.size(); ++i) {
        const char16_t c = units[i];
        switch (c) {
            case ' ':
                if (i == 0 || escapeSpace) out += '\\';
                out += ' ';
                break;
            case '\t': out += "\\t"; break;
            case '\n': out += "\\n"; break;
            case '\r': out += "\\r"; break;
            case '\f': out += "\\f"; break;
            case '\\': out += "\\\\"; break;
            case '=': case ':': case '#': case '!':
                out += '\\';
                out += static_cast<char>(c);
                break;
            default:
                // Everything outside printable ASCII is escaped, which keeps the output
                // independent of the reader's character set. A character beyond U+FFFF arrives
                // here as two units and becomes two escapes, which unescape() joins again.
                if (c < 0x20 || c > 0x7E) {
                    appendUnicodeEscape(out, c);
                } else {
                    out += static_cast<char>(c);
                }
        }
    }
    return out;
}

// Comment lines: each line break starts a new "#" line unless the next line
// is a comment already; characters beyond ISO 8859-1 as \uXXXX.
std::string commentLines(std::string_view utf8Text) {
    const std::u16string units = utf16Of(utf8Text);
    std::string out = "#";
    for (std::size_t i = 0; i < units.size(); ++i) {
        const char16_t c = units[i];
        if (c > 0xFF) {
            appendUnicodeEscape(out, c);
        } else if (c == '\n' || c == '\r') {
            out += '\n';
            // CR LF counts as one break; stepping over the LF also makes the test below look at
            // the first character of the next line. A break at the very end still gets its '#'.
            if (c == '\r' && i + 1 < units.size() && units[i + 1] == '\n') ++i;
            if (i + 1 == units.size() || (units[i + 1] != '#' && units[i + 1] != '!')) out += '#';
        } else {
            out += static_cast<char>(c);  // ISO 8859-1 byte
        }
    }
    out += '\n';
    return out;
}

// XML text: what the markup or line-end normalisation would change is a
// reference, and so are the control characters (NUL included) that XML
// cannot hold raw, which both readers take as references; characters beyond
// U+FFFF are written as Java's own reader needs them, one reference per
// UTF-16 unit.
std::string xmlEscape(std::string_view utf8Text, bool attribute) {
    std::string out;
    out.reserve(utf8Text.size());
    for (std::size_t i = 0; i < utf8Text.size(); ++i) {
        const char c = utf8Text[i];
        switch (c) {
            case '&': out += "&amp;"; continue;
            case '<': out += "&lt;"; continue;
            case '>': out += "&gt;"; continue;
            case '\r': out += "&#13;"; continue;
            default: break;
        }
        if (attribute && (c == '"' || c == '\t' || c == '\n')) {
            out += c == '"' ? "&quot;" : c == '\t' ? "&#9;" : "&#10;";
            continue;
        }
        const auto lead = static_cast<unsigned char>(c);
        if (lead < 0x20 && c != '\t' && c != '\n') {
            out += "&#" + std::to_string(lead) + ";";
            continue;
        }
        if (lead >= 0xF0 && i + 3 < utf8Text.size()) {
            const std::u16string units = utf16Of(utf8Text.substr(i, 4));
            for (char16_t unit : units) {
                out += "&#x";
                out += hex::encode(std::vector<std::uint8_t>{static_cast<std::uint8_t>(unit >> 8),
                                                             static_cast<std::uint8_t>(unit & 0xFF)});
                out += ';';
            }
            i += 3;
            continue;
        }
        out += c;
    }
    return out;
}

}  // namespace

void readText(std::string_view latin1, const PairSink& sink) {
    std::u16string text;
    text.reserve(latin1.size());
    // In ISO 8859-1 the byte value is the character code. Going through unsigned char avoids sign
    // extension, which would turn 0xE9 into 0xFFE9 where char is signed.
    for (char c : latin1) text += static_cast<char16_t>(static_cast<unsigned char>(c));
    readText(std::u16string_view(text), sink);
}

void readText(std::u16string_view text, const PairSink& sink) {
    LineReader reader(text);
    std::u16string line;
    while (reader.next(line)) {
        std::size_t keyEnd = 0;
        std::size_t valueStart = line.size();
        bool separator = false;
        bool backslash = false;
        // Looks for the first unescaped separator or blank, which ends the key. If there is none,
        // the whole line is the key and `valueStart` stays at the line's end, giving an empty
        // value. A line starting with '=' has an empty key.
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
        // Skips blanks and at most one separator. In "key = a=b" the key ends at the blank, the
        // first '=' is skipped and the value is "a=b"; in "a==b" the separator is already used up,
        // so the value is "=b".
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
        std::string key = unescape(view.substr(0, keyEnd));
        sink(std::move(key), unescape(view.substr(valueStart)));
    }
}

// Any IoError raised here comes before the first call of the sink, so a refused document delivers
// no pairs at all.
void readXml(std::string_view document, const PairSink& sink) {
    std::string utf8 = toUtf8(document, detectEncoding(document));
    pugi::xml_document doc;
    // References are resolved here, not by pugixml, which keeps unknown
    // entities as text and cuts values at a NUL. As a fragment, text around
    // the root element stays in the tree to be refused.
    constexpr unsigned options = pugi::parse_cdata | pugi::parse_eol | pugi::parse_wconv_attribute |
                                 pugi::parse_ws_pcdata | pugi::parse_declaration | pugi::parse_doctype |
                                 pugi::parse_fragment;
    // The buffer is already UTF-8, so the encoding is given explicitly and the document's own
    // declaration, which may name the former encoding, has no effect. Error offsets therefore
    // count bytes of the converted text.
    pugi::xml_parse_result result =
        doc.load_buffer(utf8.data(), utf8.size(), options, pugi::encoding_utf8);
    if (!result) invalid(std::string(result.description()) + " at offset " + std::to_string(result.offset));

    pugi::xml_node root;
    for (pugi::xml_node node : doc.children()) {
        switch (node.type()) {
            case pugi::node_element:
                if (root) invalid("more than one root element");
                root = node;
                break;
            case pugi::node_doctype:
                // Declarations inside the document could define entities that
                // are never expanded here: refuse them rather than misread.
                if (std::strchr(node.value(), '[') != nullptr) invalid("internal DTD subset");
                // A document without a type declaration is accepted; one that has it must name the
                // same root as is required below.
                if (doctypeName(node.value()) != "properties") invalid("document type is not properties");
                break;
            case pugi::node_pcdata:
            case pugi::node_cdata:
                if (!isBlankText(node.value())) invalid("text outside the root element");
                break;
            default:
                break;  // declaration, comments, processing instructions
        }
    }
    if (!root || std::strcmp(root.name(), "properties") != 0) invalid("root element is not properties");

    std::vector<Entry> pairs;  // given only once the whole document is known good
    bool sawComment = false;
    for (pugi::xml_node node : root.children()) {
        if (node.type() == pugi::node_pcdata) {
            resolveReferences(node.value(), false);  // checked, then ignored as the JDK ignores text between entries
            continue;
        }
        // CDATA directly under the root is passed over, without the reference check that plain
        // text gets.
        if (node.type() != pugi::node_element) continue;
        std::string_view name = node.name();
        if (name == "comment") {
            if (sawComment) invalid("more than one comment element");
            sawComment = true;
            continue;
        }
        if (name != "entry") invalid("unexpected element " + std::string(name));
        pugi::xml_attribute key = node.attribute("key");
        if (!key) invalid("entry without key");
        std::string value;
        // An entry's value can come in several pieces, for instance text on both sides of a CDATA
        // section, and they are joined in order. An entry with no content has an empty value.
        for (pugi::xml_node part : node.children()) {
            if (part.type() == pugi::node_element) invalid("element inside an entry");
            if (part.type() == pugi::node_pcdata) value += resolveReferences(part.value(), false);
            // References have no meaning inside CDATA, so "&lt;" stays as those four characters.
            if (part.type() == pugi::node_cdata) value += part.value();
        }
        pairs.emplace_back(resolveReferences(key.value(), true), std::move(value));
    }
    for (auto& [k, v] : pairs) sink(std::move(k), std::move(v));
}


void writeText(std::ostream& out, std::optional<std::string_view> comments, const std::vector<Entry>& entries,
               DateValue now) {
    std::string text;
    if (comments) {
        requireText(*comments, "the comment");
        text += commentLines(*comments);
    }
    text += '#' + defaultDateText(now) + '\n';
    for (const auto& [key, value] : entries) {
        requireText(key, "a key");
        requireText(value, entryName(key));
        text += escapeText(key, true);
        text += '=';
        text += escapeText(value, false);
        text += '\n';
    }
    writeStream(out, text, "properties");
}

void writeXml(std::ostream& out, std::optional<std::string_view> comment, const std::vector<Entry>& entries) {
    std::string text =
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
        "<!DOCTYPE properties SYSTEM \"http://java.sun.com/dtd/properties.dtd\">\n"
        "<properties>\n";
    if (comment && !comment->empty()) {
        requireXmlText(*comment, "the comment");
        text += "<comment>" + xmlEscape(*comment, false) + "</comment>\n";
    }
    for (const auto& [key, value] : entries) {
        requireXmlText(key, "a key");
        requireXmlText(value, entryName(key));
        text += "<entry key=\"" + xmlEscape(key, true) + "\">" + xmlEscape(value, false) + "</entry>\n";
    }
    text += "</properties>\n";
    writeStream(out, text, "properties");
}

}  // namespace platform::properties
