/*
 * Directory listings are narrowed by filters that judge an entry by its kind, its MIME type, a
 * regular expression or its extension. Each test runs against the same freshly made directory and
 * compares either single accept calls or the names that listFiles lets through. Apart from the
 * type filter, the filters keep folders whatever they are called, which is why folder.txt turns up
 * in results for other extensions.
 */
#include <gtest/gtest.h>

#include "digitalsignatures/io/FileExtensionFilter.hpp"
#include "digitalsignatures/io/FileMimeTypeFilter.hpp"
#include "digitalsignatures/io/FileRegexFilter.hpp"
#include "digitalsignatures/io/FileTypeFilter.hpp"
#include "platform/Regex.hpp"
#include "support/TestEnv.hpp"

using namespace digitalsignatures::io;
namespace fs = std::filesystem;

namespace {

class FileFilters : public ::testing::Test {
protected:
    // Eight files and one folder, with names chosen as near misses: "pdf" without a dot,
    // "report.pdfx" with a longer extension, "report.pdf.p7s" with a second one, and a folder that
    // looks like a text file.
    void SetUp() override {
        for (const char* name : {"report.pdf", "REPORT.PDF", "report.pdf.p7s", "report.pdfx", "report.txt", "pdf",
                                 "my-pdf-notes.txt", "name."}) {
            testenv::writeFile(dir / name, "x");
        }
        fs::create_directory(dir / "folder.txt");
    }
    // Order counts in the comparisons: the expected lists are sorted by byte value, so
    // "REPORT.PDF" comes before "folder.txt".
    std::vector<std::string> kept(const FilenameFilter& filter) {
        std::vector<std::string> names;
        for (const auto& p : listFiles(dir.path(), filter)) names.push_back(p.filename().string());
        return names;
    }
    testenv::TempDir dir;
};

}  // namespace

TEST_F(FileFilters, TypeFilter) {
    FileTypeFilter files(FileTypeFilter::FileType::FILE);
    EXPECT_TRUE(files.accept(dir / "report.pdf"));
    EXPECT_FALSE(files.accept(dir / "folder.txt"));
    // A path that does not exist is no file, so it is refused without an error.
    EXPECT_FALSE(files.accept(dir / "missing"));
    files.setType(FileTypeFilter::FileType::DIRECTORY);
    EXPECT_FALSE(files.accept(dir / "report.pdf"));
    EXPECT_TRUE(files.accept(dir / "folder.txt"));
    EXPECT_EQ(listFiles(dir.path(), files), std::vector<fs::path>{dir / "folder.txt"});
    // With no type set, even the folder accepted a moment ago is refused.
    files.setType(std::nullopt);
    EXPECT_FALSE(files.accept(dir / "folder.txt"));
    EXPECT_EQ(platform::enums::valueOf<FileTypeFilter::FileType>("FILE"), FileTypeFilter::FileType::FILE);
    EXPECT_EQ(platform::enums::ordinal(FileTypeFilter::FileType::DIRECTORY), 0u);
}

TEST_F(FileFilters, MimeTypeFilter) {
    EXPECT_EQ(kept(FileMimeTypeFilter({})).size(), 9u);  // an empty list keeps every entry
    // The upper-case REPORT.PDF is matched too, while report.pdf.p7s is judged by its last
    // extension and dropped.
    EXPECT_EQ(kept(FileMimeTypeFilter({"application/pdf"})),
              (std::vector<std::string>{"REPORT.PDF", "folder.txt", "report.pdf"}));
    EXPECT_EQ(kept(FileMimeTypeFilter({"text/plain"})),
              (std::vector<std::string>{"folder.txt", "my-pdf-notes.txt", "report.txt"}));
}

TEST_F(FileFilters, RegexFilterSearchesTheName) {
    // The pattern may match anywhere in the name, so "pdf" is found in the middle of
    // "my-pdf-notes.txt".
    FileRegexFilter filter("pdf");
    EXPECT_TRUE(filter.accept(dir.path(), "my-pdf-notes.txt"));
    EXPECT_FALSE(filter.accept(dir.path(), "report.txt"));
    EXPECT_TRUE(filter.accept(dir.path(), "folder.txt"));  // folders are always kept
    EXPECT_EQ(filter.toString(), "pdf");
    // A blank pattern switches filtering off instead of searching for two spaces.
    filter.setFilter("  ");
    EXPECT_TRUE(filter.accept(dir.path(), "anything"));
    filter.setFilter("(");  // set unchecked, fails when used
    EXPECT_THROW(filter.accept(dir.path(), "report.txt"), platform::PatternSyntaxError);
}

TEST_F(FileFilters, ExtensionFilterMatchesWholeExtensionsAtTheEnd) {
    FileExtensionFilter pdf({"pdf"});
    // Each character becomes a class holding both of its cases, which gives case-insensitive
    // matching without a regex flag; a digit is simply doubled, as in [77] below.
    EXPECT_EQ(pdf.toString(), "\\.([pP][dD][fF])\\z");
    EXPECT_EQ(kept(pdf), (std::vector<std::string>{"REPORT.PDF", "folder.txt", "report.pdf"}));

    FileExtensionFilter both({"pdf", "p7s"});
    EXPECT_EQ(both.getFilter(), "\\.([pP][dD][fF]|[pP][77][sS])\\z");
    EXPECT_TRUE(both.accept(dir.path(), "report.pdf.p7s"));
    EXPECT_FALSE(both.accept(dir.path(), "report.p7sx"));
    // \z matches only at the very end; $ in many regex dialects would also match before a final
    // newline and let this name through.
    EXPECT_FALSE(both.accept(dir.path(), "report.pdf\n"));

    FileExtensionFilter none({});
    // The empty group matches nothing after the dot, so only names ending in a dot, such as
    // "name.", are kept.
    EXPECT_EQ(none.toString(), "\\.()\\z");
    EXPECT_TRUE(none.accept(dir.path(), "name."));
    EXPECT_FALSE(none.accept(dir.path(), "report.txt"));

    // Case mapping is Unicode's simple mapping, and class metacharacters stay literal.
    EXPECT_TRUE(FileExtensionFilter({"\xC3\xA7"}).accept(dir.path(), "a.\xC3\x87"));  // ç / Ç
    // Unescaped inside a class, ^ would negate it and ] would close it; "x.ab" shows that neither
    // happens.
    FileExtensionFilter odd({"^]"});
    EXPECT_TRUE(odd.accept(dir.path(), "x.^]"));
    EXPECT_FALSE(odd.accept(dir.path(), "x.ab"));
}
