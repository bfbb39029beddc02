#include "digitalsignatures/io/FileExtensionFilter.hpp"

#include <unicode/uchar.h>

#include "platform/Utf8.hpp"
#include "platform/Narrow.hpp"

namespace digitalsignatures::io {

namespace {

// One character of an extension as a class of its lower and upper case
// (simple mappings, the same in every locale).
void appendClass(std::string& out, UChar32 c) {
    out.push_back('[');
    for (UChar32 form : {u_tolower(c), u_toupper(c)}) {
        if (form < 0x80 && !u_isalnum(form)) out.push_back('\\');  // ']', '^', '-', '\' stay literal
        platform::utf8::append(out, static_cast<char32_t>(form));
    }
    out.push_back(']');
}

}  // namespace

FileExtensionFilter::FileExtensionFilter(const std::vector<std::string>& extensions) {
    std::string expression = "\\.(";
    bool first = true;
    for (const auto& extension : extensions) {
        if (!first) expression.push_back('|');
        first = false;
        const auto* s = reinterpret_cast<const std::uint8_t*>(extension.data());
        const auto length = platform::narrow<std::int32_t>(extension.size(), "file extension");
        for (std::int32_t i = 0; i < length;) {
            UChar32 c;
            U8_NEXT_OR_FFFD(s, i, length, c);
            appendClass(expression, c);
        }
    }
    // Anchored at the end: "report.pdf.p7s" is no pdf.
    expression += ")\\z";
    setFilter(std::move(expression));
}

}  // namespace digitalsignatures::io
