#include "digitalsignatures/util/XMLPropertiesReader.hpp"

#include <unicode/ucnv.h>
#include <unicode/unistr.h>

#include <cstring>
#include <exception>
#include <memory>
#include <pugixml.hpp>
#include <string>

#include "digitalsignatures/ExecutionException.hpp"
#include "digitalsignatures/util/detail/ReadAll.hpp"
#include "platform/Narrow.hpp"

namespace digitalsignatures::util {

namespace {

[[noreturn]] void invalid(const std::string& why) {
    throw ExecutionException(
        std::make_exception_ptr(platform::Exception("Invalid properties document: " + why)));
}

// The encoding named by the byte-order mark, the UTF-16 shape of "<?", or the
// declaration; UTF-8 when none says otherwise.
std::string detectEncoding(std::string_view bytes) {
    using namespace std::string_view_literals;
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
    ucnv_setToUCallBack(conv.get(), UCNV_TO_U_CALLBACK_STOP, nullptr, nullptr, nullptr, &status);
    icu::UnicodeString text(bytes.data(), platform::narrow<std::int32_t>(bytes.size(), "properties document"), conv.get(), status);
    if (U_FAILURE(status)) invalid("bytes not in " + encoding);
    if (text.length() > 0 && text.charAt(0) == 0xFEFF) text.remove(0, 1);
    std::string out;
    text.toUTF8String(out);
    return out;
}

// The name a document type declaration gives its root element.
std::string_view doctypeName(std::string_view value) {
    std::size_t end = value.find_first_of(" \t\r\n[");
    return value.substr(0, end);
}

}  // namespace

Properties XMLPropertiesReader::parse(std::string_view document) {
    std::string utf8 = toUtf8(document, detectEncoding(document));
    pugi::xml_document doc;
    constexpr unsigned options = pugi::parse_cdata | pugi::parse_escapes | pugi::parse_eol |
                                 pugi::parse_wconv_attribute | pugi::parse_ws_pcdata |
                                 pugi::parse_declaration | pugi::parse_doctype;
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
                if (doctypeName(node.value()) != "properties") invalid("document type is not properties");
                break;
            default:
                break;  // declaration, white space around the root
        }
    }
    if (!root || std::strcmp(root.name(), "properties") != 0) invalid("root element is not properties");

    Properties table;
    bool sawEntry = false;
    bool sawComment = false;
    for (pugi::xml_node node : root.children()) {
        if (node.type() == pugi::node_pcdata || node.type() == pugi::node_cdata) {
            if (std::string_view(node.value()).find_first_not_of(" \t\r\n") != std::string_view::npos) {
                invalid("text outside an entry");
            }
            continue;
        }
        if (node.type() != pugi::node_element) continue;
        std::string_view name = node.name();
        if (name == "comment" && !sawEntry && !sawComment) {
            sawComment = true;
            continue;
        }
        if (name != "entry") invalid("unexpected element " + std::string(name));
        sawEntry = true;
        pugi::xml_attribute key = node.attribute("key");
        if (!key) invalid("entry without key");
        std::string value;
        for (pugi::xml_node part : node.children()) {
            if (part.type() == pugi::node_element) invalid("element inside an entry");
            if (part.type() == pugi::node_pcdata || part.type() == pugi::node_cdata) value += part.value();
        }
        table.insert_or_assign(key.value(), std::move(value));
    }
    return table;
}

Properties XMLPropertiesReader::getProperties(std::istream& in) const {
    return parse(detail::readAll(in));
}

}  // namespace digitalsignatures::util
