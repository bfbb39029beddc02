/*
 * Checks path splitting, size and type lookup, temporary paths, and property and environment
 * access against fixed answers. The path helpers take plain text, filesystem paths or URLs, and
 * separate tables show where the answers for text and for paths differ. Sizes and types are read
 * from real files in a temporary directory and from a loopback HTTP server, so no outside network
 * is needed. The temporary-path tests change a process-wide property: one puts the old value back,
 * the other changes it only inside the child process of an exit test.
 */
#include "digitalsignatures/util/FileUtils.hpp"

#include <gtest/gtest.h>

#include "platform/IoError.hpp"

#include <cstdlib>

#include "digitalsignatures/util/SystemUtils.hpp"
#include "platform/SystemProperties.hpp"
#include "support/LoopbackHttpServer.hpp"
#include "support/TestEnv.hpp"

using digitalsignatures::util::FileUtils;
using digitalsignatures::util::SystemUtils;
namespace fs = std::filesystem;

namespace {
using Opt = std::optional<std::string>;
// Stands for an expected result of no value, which the tables keep apart from an empty string:
// "name." has an empty extension, "file" has none.
constexpr std::nullopt_t absent = std::nullopt;
}  // namespace

// Text is split at the last '/' if it has one, and at the last backslash only otherwise. The
// extension is looked for in the name alone, so the dot in "dir.d/file" does not count. Blank text
// gives no value for all four calls, yet " a.txt " keeps its blanks, even in the extension "txt ".
TEST(FileUtils, PathTexts) {
    struct Case {
        std::optional<std::string_view> text;
        Opt name, parent, extension, path;
    } cases[] = {
        {"C:\\docs\\report.pdf", "report.pdf", "C:\\docs", "pdf", "C:\\docs\\report.pdf"},
        {"a\\b/c.txt", "c.txt", "a\\b", "txt", "a\\b/c.txt"},
        {"a/b\\c.txt", "b\\c.txt", "a", "txt", "a/b\\c.txt"},  // a '/' anywhere decides
        {"docs/", "", "docs", absent, "docs/"},
        {"   ", absent, absent, absent, absent},
        {" a.txt ", " a.txt ", absent, "txt ", " a.txt "},
        {"archive.tar.gz", "archive.tar.gz", absent, "gz", "archive.tar.gz"},
        {"dir.d/file", "file", "dir.d", absent, "dir.d/file"},
        {"name.", "name.", absent, "", "name."},
        {".profile", ".profile", absent, "profile", ".profile"},
        {"Report.PDF", "Report.PDF", absent, "PDF", "Report.PDF"},
        {"dir/sub/file.txt", "file.txt", "dir/sub", "txt", "dir/sub/file.txt"},
        {"/file.txt", "file.txt", "", "txt", "/file.txt"},
        {std::nullopt, absent, absent, absent, absent},
    };
    for (const auto& c : cases) {
        auto label = std::string(c.text.value_or("<null>"));
        EXPECT_EQ(FileUtils::getName(c.text), c.name) << label;
        EXPECT_EQ(FileUtils::getParentPath(c.text), c.parent) << label;
        EXPECT_EQ(FileUtils::getExtension(c.text), c.extension) << label;
        EXPECT_EQ(FileUtils::getPath(c.text), c.path) << label;
    }
}

// Paths follow other rules than text. The text "docs/" has an empty name and the parent "docs",
// while the path has the name "docs" and no parent. Doubled separators collapse, and the parent of
// "/file" is "/" rather than an empty string.
TEST(FileUtils, Files) {
    struct Case {
        const char* file;
        Opt name, parent, extension;
    } cases[] = {
        {"/tmp/x/report.txt", "report.txt", "/tmp/x", "txt"},
        {"docs/", "docs", absent, absent},  // a trailing separator does not count
        {"a//b.d/c", "c", "a/b.d", absent},
        {"/file", "file", "/", absent},
        {"/", "", absent, absent},
        {"notes", "notes", absent, absent},
        {"Report.PDF", "Report.PDF", absent, "PDF"},
    };
    for (const auto& c : cases) {
        fs::path file(c.file);
        EXPECT_EQ(FileUtils::getName(file), c.name) << c.file;
        EXPECT_EQ(FileUtils::getParentPath(file), c.parent) << c.file;
        EXPECT_EQ(FileUtils::getExtension(file), c.extension) << c.file;
    }
    EXPECT_EQ(FileUtils::getPath(fs::path("/a/b")), "/a/b");
    // A relative path is resolved against the working directory, so the expected value is built at
    // run time.
    EXPECT_EQ(FileUtils::getPath(fs::path("rel/x.txt")), fs::current_path().string() + "/rel/x.txt");
}

TEST(FileUtils, SizeAndTypeOfFiles) {
    testenv::TempDir dir;
    testenv::writeFile(dir / "doc.PDF", "12345");
    // The folder carries a known extension on purpose: a lookup by name alone would report a PDF,
    // but a directory must give no type and the size -1.
    fs::create_directory(dir / "folder.pdf");
    EXPECT_EQ(FileUtils::getSize(dir / "doc.PDF"), 5);
    EXPECT_EQ(FileUtils::getSize(dir / "missing.pdf"), -1);
    EXPECT_EQ(FileUtils::getSize(dir / "folder.pdf"), -1);
    EXPECT_EQ(FileUtils::getType(dir / "doc.PDF"), "application/pdf");
    EXPECT_EQ(FileUtils::getType(dir / "folder.pdf"), absent);
    EXPECT_EQ(FileUtils::getType(dir / "x.unknownext"), absent);

    platform::http::Url url("file://" + (dir / "doc.PDF").string());
    EXPECT_EQ(FileUtils::getSize(url), 5);
    EXPECT_EQ(FileUtils::getType(url), "application/pdf");
    EXPECT_EQ(FileUtils::getName(url), "doc.PDF");
}

TEST(FileUtils, SizeAndTypeOfHttpUrls) {
    // A proxy set in the environment could divert the loopback requests. The variables stay unset
    // for the rest of the process.
    for (const char* name : {"http_proxy", "all_proxy", "ALL_PROXY"}) unsetenv(name);
    // The body is empty while the header announces 5 * 1024^3 = 5368709120 bytes, so the size can
    // only come from Content-Length, and it would not fit in 32 bits.
    testenv::LoopbackHttpServer server([](const testenv::HttpRequestSeen& r) {
        if (r.target == "/missing") return testenv::LoopbackHttpServer::response(404, "");
        // 5 GiB: sizes are 64-bit.
        return testenv::LoopbackHttpServer::response(
            200, "", {{"Content-Length", "5368709120"}, {"Content-Type", "application/pkix-crl"}});
    });
    platform::http::Url crl(server.url("/ac/lcr.crl?x=1"));
    EXPECT_EQ(FileUtils::getSize(crl), 5368709120LL);
    EXPECT_EQ(FileUtils::getType(crl), "application/pkix-crl");
    EXPECT_EQ(FileUtils::getName(crl), "lcr.crl");
    // An HTTP error raises an exception, unlike a missing local file, which is reported as -1.
    EXPECT_THROW(FileUtils::getSize(platform::http::Url(server.url("/missing"))), platform::IoError);
    EXPECT_THROW(FileUtils::getType(platform::http::Url("ftp://127.0.0.1:1/x")), platform::IoError);
}

TEST(FileUtils, TempFilesFollowTheProperty) {
    testenv::TempDir dir;
    // The old value may be absent, and the end of the test has to tell that apart from an empty
    // one, hence the removal in the else branch.
    auto before = platform::SystemProperties::get(SystemUtils::JAVA_IO_TMPDIR_PROPERTY);
    SystemUtils::setProperty(SystemUtils::JAVA_IO_TMPDIR_PROPERTY, dir.path().string());
    EXPECT_EQ(FileUtils::createTempFile("a.txt"), dir / "a.txt");
    EXPECT_EQ(FileUtils::createTempFile("sub/b.txt"), dir / "sub/b.txt");
    // A leading '/' does not escape the temporary directory. Joining with the path operator alone
    // would let the absolute right side replace the left and give "/etc/c.txt".
    EXPECT_EQ(FileUtils::createTempFile("/etc/c.txt"), dir / "etc/c.txt");
    EXPECT_EQ(FileUtils::createTempFile("d.txt", true), dir / "d.txt");
    EXPECT_TRUE(fs::is_empty(dir.path()));  // nothing is created
    if (before) {
        platform::SystemProperties::set(SystemUtils::JAVA_IO_TMPDIR_PROPERTY, *before);
    } else {
        platform::SystemProperties::remove(SystemUtils::JAVA_IO_TMPDIR_PROPERTY);
    }
}

TEST(FileUtils, DeleteOnExitRemovesTheFileAtExit) {
    testenv::TempDir dir;
    auto file = dir / "bye.txt";
    // The block runs in a child process, so its property change does not reach the other tests. It
    // has to end through std::exit, which runs exit handlers but not the destructors of local
    // objects, so the child's copy of the temporary directory object does not clean up the file.
    EXPECT_EXIT(
        {
            SystemUtils::setProperty(SystemUtils::JAVA_IO_TMPDIR_PROPERTY, dir.path().string());
            testenv::writeFile(FileUtils::createTempFile("bye.txt", true), "x");
            std::exit(0);
        },
        ::testing::ExitedWithCode(0), "");
    EXPECT_FALSE(fs::exists(file));
}

// Setting a property returns the value it replaces, or none the first time. An empty key is
// refused, but a key of one blank is an ordinary key, which is removed at the end so it does not
// leak into other tests.
TEST(SystemUtils, PropertiesAndEnvironment) {
    EXPECT_THROW(SystemUtils::getProperty(""), std::invalid_argument);
    EXPECT_THROW(SystemUtils::setProperty("", "x"), std::invalid_argument);
    EXPECT_EQ(SystemUtils::getProperty("talvor.test.nobody.set.this"), absent);
    EXPECT_EQ(SystemUtils::setProperty(" ", "blank key"), absent);
    EXPECT_EQ(SystemUtils::setProperty(" ", "again"), "blank key");
    EXPECT_EQ(SystemUtils::getProperty(" "), "again");
    platform::SystemProperties::remove(" ");

    setenv("TALVOR_TEST_VAR", "v", 1);
    EXPECT_EQ(SystemUtils::getEnvironment("TALVOR_TEST_VAR"), "v");
    unsetenv("TALVOR_TEST_VAR");
    EXPECT_EQ(SystemUtils::getEnvironment("TALVOR_TEST_VAR"), absent);
}
