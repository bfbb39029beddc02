/*
 * Checks the table of MIME types and the lookups over it in both directions. The first test pins
 * the shape of the table, so adding or removing a row means updating its counts; the others pin
 * which entry wins when several could answer.
 */
#include "digitalsignatures/util/MimeUtils.hpp"

#include <gtest/gtest.h>

#include <map>
#include <set>

using digitalsignatures::util::MimeUtils;

TEST(MimeUtils, TableHasTheListedShape) {
    auto table = MimeUtils::entries();
    EXPECT_EQ(table.size(), 503u);
    std::map<int, int> rowsByCount;
    std::size_t extensions = 0;
    std::set<std::string_view> distinct;
    std::set<std::string> lowerTypes;
    for (const auto& entry : table) {
        ++rowsByCount[entry.count];
        // The totals must agree with the row counts: 110*1 + 19*2 + 9*3 + 2*4 = 183 extensions, of
        // which 182 are distinct because one is listed twice.
        for (auto ext : entry.list()) {
            ++extensions;
            distinct.insert(ext);
            for (char c : ext) EXPECT_TRUE((c >= 'a' && c <= 'z') || (c >= '0' && c <= '9')) << ext;
        }
        std::string lower(entry.type);
        // The cast is needed because tolower is undefined for negative char values. Types must
        // differ by more than case, since lookup by type ignores case and would otherwise be
        // ambiguous.
        for (auto& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        EXPECT_TRUE(lowerTypes.insert(lower).second) << entry.type;
    }
    EXPECT_EQ(rowsByCount, (std::map<int, int>{{0, 363}, {1, 110}, {2, 19}, {3, 9}, {4, 2}}));
    EXPECT_EQ(extensions, 183u);
    EXPECT_EQ(distinct.size(), 182u);
    // Ordinal order: upper-case letters sort before lower-case ones.
    EXPECT_EQ(table.front().type, "application/EDI-Consent");
}

// The extension must match exactly: case is not folded, and neither a dot nor blanks are stripped,
// so callers have to pass it in clean lower-case form.
TEST(MimeUtils, TypeOfExtension) {
    struct Case {
        std::optional<std::string_view> extension;
        std::optional<std::string> type;
    } cases[] = {
        {"rtf", "application/rtf"},  // listed twice: the type that sorts first
        {"pdf", "application/pdf"},
        {"PDF", std::nullopt},
        {".pdf", std::nullopt},
        {" pdf", std::nullopt},
        {"p7s", std::nullopt},
        {"tgz", "application/x-gzip"},
        {"", std::nullopt},
        {std::nullopt, std::nullopt},
    };
    for (const auto& c : cases) EXPECT_EQ(MimeUtils::getMimeType(c.extension), c.type) << c.extension.value_or("<null>");
}

// Lookup by type ignores case. The answer need not be the commonest extension: "text/plain" gives
// "asc".
TEST(MimeUtils, ExtensionOfType) {
    struct Case {
        std::optional<std::string_view> type;
        std::optional<std::string> extension;
    } cases[] = {
        {"IMAGE/JPEG", "jpg"},
        {"text/plain", "asc"},
        {"text/xml", "xsl"},
        {"application/octet-stream", "lha"},
        {"application/x-koan", "skm"},
        {"video/quicktime", "qt"},
        {"application/pdf", "pdf"},
        {"application/pkcs7-signature", std::nullopt},
        {"application/x-unknown", std::nullopt},
        {std::nullopt, std::nullopt},
    };
    for (const auto& c : cases) EXPECT_EQ(MimeUtils::getExtension(c.type), c.extension) << c.type.value_or("<null>");
}
