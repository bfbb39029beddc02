/*
 * File details are derived either from path text alone, without touching the disk, or from a real
 * filesystem path, which adds the size and a check that the path is not a directory. Equality,
 * hash and order then rest on the path only, and the hash and order reproduce Java's string
 * results so that values agree across both platforms.
 */
#include "digitalsignatures/io/FileInfo.hpp"

#include <gtest/gtest.h>

#include <set>
#include <unordered_set>

#include "digitalsignatures/util/AssertionFailedException.hpp"
#include "support/TestEnv.hpp"

using digitalsignatures::io::FileInfo;
using digitalsignatures::util::AssertionFailedException;
namespace fs = std::filesystem;

namespace {
// Runs the callable and returns the exception's message, or a fixed text when nothing is thrown,
// so one EXPECT_EQ checks both that it failed and why. Other exception types pass through and fail
// the test.
std::string failureOf(auto&& build) {
    try {
        build();
    } catch (const AssertionFailedException& e) {
        return e.what();
    }
    return "no failure";
}
}  // namespace

TEST(FileInfo, FromPathText) {
    FileInfo report("docs/Report.PDF");
    EXPECT_EQ(report.getName(), "Report.PDF");
    EXPECT_EQ(report.getPath(), "docs/Report.PDF");
    EXPECT_EQ(report.getParent(), "docs");
    EXPECT_EQ(report.getExtension(), "PDF");
    EXPECT_FALSE(report.getMimeType());  // the table lists lower-case extensions only
    // Path text never looks at the disk, so the size stays 0; a missing file given as a filesystem
    // path reports -1 instead.
    EXPECT_EQ(report.getSize(), 0);

    FileInfo notes("notes");
    EXPECT_FALSE(notes.getExtension());
    EXPECT_FALSE(notes.getMimeType());
    // Without a separator there is no parent, and the result is absent rather than an empty
    // string.
    EXPECT_FALSE(notes.getParent());

    EXPECT_EQ(FileInfo("a/b.pdf").getMimeType(), "application/pdf");
    EXPECT_EQ(failureOf([] { FileInfo("   "); }), "Objeto sem Conteudo");
    EXPECT_EQ(failureOf([] { FileInfo(std::nullopt); }), "Objeto sem Conteudo");
}

TEST(FileInfo, FromFile) {
    testenv::TempDir dir;
    testenv::writeFile(dir / "signed.p7s", "0123456789");
    testenv::writeFile(dir / "data.txt", "abc");
    FileInfo existing(dir / "data.txt");
    EXPECT_EQ(existing.getName(), "data.txt");
    EXPECT_EQ(existing.getPath(), (dir / "data.txt").string());
    EXPECT_EQ(existing.getParent(), dir.path().string());
    EXPECT_EQ(existing.getMimeType(), "text/plain");
    EXPECT_EQ(existing.getSize(), 3);
    EXPECT_EQ(FileInfo(dir / "signed.p7s").getSize(), 10);
    // The extension is present but has no MIME type here, so callers must handle an absent type
    // even for existing files.
    EXPECT_FALSE(FileInfo(dir / "signed.p7s").getMimeType());

    FileInfo missing(dir / "missing.pdf");  // a missing file passes the checks
    EXPECT_EQ(missing.getMimeType(), "application/pdf");
    EXPECT_EQ(missing.getSize(), -1);

    // The path is made absolute against the current directory, but the parent comes from the path
    // as given and is therefore absent.
    FileInfo bare(fs::path("bare.txt"));
    EXPECT_EQ(bare.getPath(), (fs::current_path() / "bare.txt").string());
    EXPECT_FALSE(bare.getParent());

    // An existing path that is a directory fails, unlike a missing one.
    EXPECT_EQ(failureOf([&] { FileInfo(dir.path()); }), "error.isFile");
}

TEST(FileInfo, IdentityIsThePath) {
    FileInfo a("x/a.txt");
    // Only the path agrees with a; the other values differ and must not influence equality or
    // hash.
    FileInfo same("a.txt", "x/a.txt", std::nullopt, "doc", "other/type", 99);
    EXPECT_EQ(a, same);
    EXPECT_EQ(a.hashCode(), same.hashCode());
    EXPECT_EQ(a.compareTo(a), 0);
    EXPECT_EQ(a.toString(), "x/a.txt");
    EXPECT_NE(FileInfo("x/a.txt"), FileInfo("x/A.txt"));

    // Java's String hash and compareTo over UTF-16 code units.
    EXPECT_EQ(FileInfo("abc").hashCode(), 96354);
    EXPECT_EQ(FileInfo("hello world, wrapping").hashCode(), -1168462860);  // wraps around 32 bits
    // This character is the surrogate pair D83D DE00 in UTF-16, so the hash is 31 times the first
    // unit plus the second, not a hash of its four UTF-8 bytes.
    EXPECT_EQ(FileInfo("\xF0\x9F\x98\x80").hashCode(), 31 * 0xD83D + 0xDE00);
    EXPECT_LT(FileInfo("A.txt").compareTo(FileInfo("a.txt")), 0);
    // The result is the difference of the first differing units, 65 - 97 = -32, not just a sign.
    EXPECT_EQ(FileInfo("A.txt").compareTo(FileInfo("a.txt")), 'A' - 'a');
    // When one path is a prefix of the other, the difference in length decides: 3 - 4 = -1.
    EXPECT_EQ(FileInfo("abc").compareTo(FileInfo("abcd")), -1);
    // U+FFFD sorts after a supplementary character's lead surrogate in UTF-16.
    EXPECT_GT(FileInfo("\xEF\xBF\xBD").compareTo(FileInfo("\xF0\x9F\x98\x80")), 0);

    FileInfo noPath(std::nullopt, std::nullopt, std::nullopt, std::nullopt, std::nullopt, 0);
    // An absent path sorts before any present one and hashes to 0.
    EXPECT_LT(noPath.compareTo(a), 0);
    EXPECT_EQ(noPath.hashCode(), 0);
    EXPECT_EQ(noPath.toString(), "null");

    std::set<FileInfo> ordered{FileInfo("b"), FileInfo("a"), FileInfo("B")};
    // Upper-case letters have lower code values, so "B" precedes "a" and "b".
    EXPECT_EQ(ordered.begin()->getPath(), "B");
    std::unordered_set<FileInfo> unique{FileInfo("a"), FileInfo("q/../a"), same, a};
    // same and a collapse into one entry, while "q/../a" stays apart from "a" because paths are
    // compared as written, without normalising.
    EXPECT_EQ(unique.size(), 3u);
}
