/*
 * These tests check ZipWriter and ZipReader against independent zip tools. Archives from the
 * writer are listed and verified with Python's zipfile and with unzip, and archives for the reader
 * are generated by a Python script, so an error shared by both classes cannot hide. The rest
 * covers damaged input, extraction that must stay inside its target folder, and a limit on
 * inflated size. Python 3 and unzip must be available on the machine.
 */
#include <gtest/gtest.h>

#include "platform/IoError.hpp"

#include <fstream>
#include <sstream>

#include "digitalsignatures/util/ZipReader.hpp"
#include "digitalsignatures/util/ZipWriter.hpp"
#include "support/TestEnv.hpp"

using digitalsignatures::util::ZipReader;
using digitalsignatures::util::ZipWriter;
namespace fs = std::filesystem;

namespace {

std::string text(const std::vector<std::uint8_t>& b) { return {b.begin(), b.end()}; }

using Entries = std::vector<std::pair<std::string, std::string>>;

// Turns bytes into two lowercase hex digits each, so 'z' (0x7A) becomes "7a". The loop variable is
// unsigned because bytes above 0x7F could otherwise be negative and index outside the digit table.
std::string hex(std::string_view bytes) {
    static const char* digits = "0123456789abcdef";
    std::string out;
    for (unsigned char c : bytes) {
        out += digits[c >> 4];
        out += digits[c & 15];
    }
    return out;
}

// Builds archives with python's zipfile, all in one run; a name ending in
// '/' makes a folder entry.
void makeZips(const std::vector<std::pair<fs::path, Entries>>& archives) {
    // Names and contents travel as hex, so quotes, backslashes, line breaks and non-ASCII bytes
    // need no escaping in the script.
    std::string script = "import zipfile\nh = bytes.fromhex\n";
    for (const auto& [target, entries] : archives) {
        script += "z = zipfile.ZipFile(h('" + hex(target.string()) + "').decode(), 'w', zipfile.ZIP_DEFLATED)\n";
        for (const auto& [name, content] : entries) {
            script += "z.writestr(h('" + hex(name) + "').decode(), h('" + hex(content) + "'))\n";
        }
        script += "z.close()\n";
    }
    testenv::TempDir scratch;
    testenv::writeFile(scratch / "make.py", script);
    auto r = testenv::run("python3 '" + (scratch / "make.py").string() + "'");
    // A fatal assertion returns from the enclosing function, which therefore has to return void.
    ASSERT_EQ(r.status, 0) << r.output;
}

void makeZip(const fs::path& target, const Entries& entries) { makeZips({{target, entries}}); }

std::vector<std::string> pythonList(const fs::path& archive) {
    // testzip() reads each entry and returns None when all checksums match, so a damaged archive
    // ends the script with a non-zero status.
    auto r = testenv::run("python3 -c \"import sys, zipfile; z = zipfile.ZipFile(sys.argv[1]); "
                          "assert z.testzip() is None; print('\\n'.join(z.namelist()))\" '" +
                          archive.string() + "'");
    EXPECT_EQ(r.status, 0) << r.output;
    std::vector<std::string> names;
    std::istringstream lines(r.output);
    for (std::string line; std::getline(lines, line);) {
        // For an empty archive Python still prints one blank line; skipping it yields an empty
        // list.
        if (!line.empty()) names.push_back(line);
    }
    return names;
}

}  // namespace

TEST(ZipWriter, ArchivesAreReadByRealTools) {
    testenv::TempDir dir;
    fs::create_directories(dir / "D/S");
    // This folder holds no files and leaves no trace in the archive, because the writer stores no
    // folder entries.
    fs::create_directories(dir / "D/T/empty");
    testenv::writeFile(dir / "D/a.txt", "alpha");
    testenv::writeFile(dir / "D/S/b.txt", "beta");
    testenv::writeFile(dir / "D/T/c.txt", "gamma");
    testenv::writeFile(dir / "report.txt", std::string(20000, 'r'));
    fs::create_directory_symlink(dir / "D", dir / "D/S/loop");  // not followed

    ZipWriter writer;
    // A missing path is accepted here and reported only by save(). Adding report.txt a second time
    // has no effect, so getFiles() lists three paths in the order of their first addition.
    writer.add({dir / "report.txt", dir / "D", dir / "gone.txt"});
    writer.add({dir / "report.txt"});
    EXPECT_EQ(writer.getFiles(), (std::vector<fs::path>{dir / "report.txt", dir / "D", dir / "gone.txt"}));
    auto skipped = writer.save(dir / "out.zip");
    EXPECT_EQ(skipped, std::vector<fs::path>{dir / "gone.txt"});

    // Added paths keep their order, and files within a folder are sorted by name. Uppercase sorts
    // before lowercase, so D/S and D/T precede D/a.txt. The folder's own name stays as the prefix.
    std::vector<std::string> expected{"report.txt", "D/S/b.txt", "D/T/c.txt", "D/a.txt"};
    EXPECT_EQ(pythonList(dir / "out.zip"), expected);
    auto listed = testenv::run("unzip -l '" + (dir / "out.zip").string() + "'");
    EXPECT_EQ(listed.status, 0) << listed.output;
    EXPECT_NE(listed.output.find("D/S/b.txt"), std::string::npos);
    auto tested = testenv::run("unzip -tq '" + (dir / "out.zip").string() + "'");
    EXPECT_EQ(tested.status, 0) << tested.output;

    ZipReader reader(dir / "out.zip");
    EXPECT_EQ(reader.getFiles(), expected);
    EXPECT_EQ(text(*reader.getFile("D/S/b.txt")), "beta");
    EXPECT_EQ(reader.getFile("report.txt")->size(), 20000u);
}

TEST(ZipWriter, EmptyAndFailedSaves) {
    testenv::TempDir dir;
    ZipWriter nothing;
    nothing.add({dir / "missing"});
    // Having nothing to store is no error: the result is a valid archive without entries, and the
    // missing path is returned.
    EXPECT_EQ(nothing.save(dir / "empty.zip").size(), 1u);
    EXPECT_TRUE(pythonList(dir / "empty.zip").empty());

    // Two files with one name collide; the old target stays as it was.
    fs::create_directories(dir / "x");
    fs::create_directories(dir / "y");
    testenv::writeFile(dir / "x/a.txt", "1");
    testenv::writeFile(dir / "y/a.txt", "2");
    testenv::writeFile(dir / "old.zip", "previous");
    ZipWriter clash;
    // Single files are stored under their last path component, so both would become a.txt.
    clash.add({dir / "x/a.txt", dir / "y/a.txt"});
    EXPECT_THROW((void)clash.save(dir / "old.zip"), platform::IoError);
    EXPECT_EQ(testenv::readFile(dir / "old.zip"), "previous");
    EXPECT_THROW((void)clash.save(dir / "no/such/folder/out.zip"), platform::IoError);
}

TEST(ZipReader, ListsAndReadsEntries) {
    testenv::TempDir dir;
    makeZip(dir / "in.zip", {{"docs/", ""}, {"docs/a.txt", "aaa"}, {"b.bin", "bbbb"}, {"Jo\xC3\xA3o.txt", "j"}});
    std::ifstream stream(dir / "in.zip", std::ios::binary);
    // The same archive is opened from a stream and from a path, and the loop holds both readers to
    // the same results.
    ZipReader fromStream(stream);
    ZipReader fromText((dir / "in.zip").string());
    for (const ZipReader* reader : {&fromStream, &fromText}) {
        EXPECT_EQ(reader->getFiles(), (std::vector<std::string>{"docs/", "docs/a.txt", "b.bin", "Jo\xC3\xA3o.txt"}));
        EXPECT_EQ(text(*reader->getFile("docs/a.txt")), "aaa");
        EXPECT_EQ(text(*reader->getFile("Jo\xC3\xA3o.txt")), "j");
        // A folder entry is listed but has no content to return, just like an unknown name. Names
        // are also matched with regard to case.
        EXPECT_FALSE(reader->getFile("docs/"));
        EXPECT_FALSE(reader->getFile("DOCS/A.TXT"));
        EXPECT_FALSE(reader->getFile("missing"));
    }
    auto list = fromText.getFiles();
    list.clear();
    EXPECT_EQ(fromText.getFiles().size(), 4u);
}

TEST(ZipReader, DamagedArchivesFail) {
    testenv::TempDir dir;
    makeZip(dir / "in.zip", {{"a.txt", std::string(5000, 'a')}});
    // Python writes both entries despite the repeated name and only warns about it.
    makeZip(dir / "twice.zip", {{"a.txt", "one"}, {"a.txt", "two"}});
    EXPECT_THROW(ZipReader{dir / "twice.zip"}, platform::IoError);  // which a.txt would be meant?
    std::string archive = testenv::readFile(dir / "in.zip");
    std::istringstream notZip("not a zip archive at all");
    EXPECT_THROW(ZipReader{notZip}, platform::IoError);
    // A zip file keeps its directory at the end, so the first half alone has no index to read.
    std::istringstream cut(archive.substr(0, archive.size() / 2));
    EXPECT_THROW(ZipReader{cut}, platform::IoError);
    EXPECT_THROW(ZipReader{dir / "missing.zip"}, platform::IoError);

    // Flip a byte of the compressed data: the entry fails its check when read.
    std::string corrupt = archive;
    // The local header takes 30 bytes and the name a.txt another 5, so the data starts at offset
    // 35 and offset 40 lies inside it. The directory at the end is untouched.
    corrupt[40] = static_cast<char>(corrupt[40] ^ 0x55);
    std::istringstream in(corrupt);
    EXPECT_THROW(
        {
            ZipReader reader(in);
            (void)reader.getFile("a.txt");
        },
        platform::IoError);
}

TEST(ZipReader, UnzipCreatesFoldersAndOverwrites) {
    testenv::TempDir dir;
    // No entry exists for a/ or a/b/, so unzip() has to create the parent folders itself; e/ shows
    // that a folder entry alone also produces a folder.
    makeZip(dir / "in.zip", {{"a/b/c.txt", "ccc"}, {"top.txt", "tt"}, {"e/", ""}});
    ZipReader reader(dir / "in.zip");
    reader.unzip(dir / "out");
    EXPECT_EQ(testenv::readFile(dir / "out/a/b/c.txt"), "ccc");
    EXPECT_EQ(testenv::readFile(dir / "out/top.txt"), "tt");
    EXPECT_TRUE(fs::is_directory(dir / "out/e"));
    // The replacement is longer than the entry, so the second extraction must truncate the file;
    // otherwise the tail of the old text would remain.
    testenv::writeFile(dir / "out/a/b/c.txt", "changed and longer");
    reader.unzip(dir / "out");
    EXPECT_EQ(testenv::readFile(dir / "out/a/b/c.txt"), "ccc");
}

TEST(ZipReader, UnzipRefusesEntriesThatLeaveTheTarget) {
    // These names climb out with "..", resolve to the target folder itself, are absolute, contain
    // backslashes or drive prefixes, or pass through links that already exist in the target. The
    // name a\b.txt is refused although it holds no "..".
    const std::vector<std::string> names{"../x.txt",      "a/../../x.txt", "a/..",        "/tmp/x.txt",
                                         "..\\x.txt",     "a\\b.txt",      "C:/x.txt",    "c:x.txt",
                                         "link/x.txt",    "linkfile",      "sub/link/y"};
    testenv::TempDir root;
    std::vector<std::pair<fs::path, Entries>> archives;
    for (std::size_t i = 0; i < names.size(); ++i) {
        // The bad entry sits between two harmless ones, which shows both that earlier entries are
        // written and that nothing after it is.
        archives.push_back({root / ("in" + std::to_string(i) + ".zip"), {{"first.txt", "1"}, {names[i], "evil"}, {"last.txt", "2"}}});
    }
    makeZips(archives);
    for (std::size_t i = 0; i < names.size(); ++i) {
        const auto& bad = names[i];
        testenv::TempDir dir;
        fs::create_directories(dir / "outside");
        fs::create_directories(dir / "out/sub");
        testenv::writeFile(dir / "outside/secret", "keep");
        // Links planted beforehand lead out of the target: one at the top, one nested in sub, and
        // one to a file that would be overwritten through the link.
        fs::create_directory_symlink(dir / "outside", dir / "out/link");
        fs::create_directory_symlink(dir / "outside", dir / "out/sub/link");
        fs::create_symlink(dir / "outside/secret", dir / "out/linkfile");
        ZipReader reader(archives[i].first);
        EXPECT_THROW(reader.unzip(dir / "out"), platform::IoError) << bad;
        EXPECT_EQ(testenv::readFile(dir / "out/first.txt"), "1") << bad;  // entries before stay written
        EXPECT_FALSE(fs::exists(dir / "out/last.txt")) << bad;           // extraction stopped
        EXPECT_EQ(testenv::readFile(dir / "outside/secret"), "keep") << bad;
        // Only the file secret may be in the outside folder; a second entry would mean something
        // was written through a link.
        EXPECT_EQ(std::distance(fs::directory_iterator(dir / "outside"), fs::directory_iterator()), 1) << bad;
        EXPECT_FALSE(fs::exists(dir / "x.txt")) << bad;
    }
}

TEST(ZipReader, UnzipCapBoundsInflatedSize) {
    testenv::TempDir dir;
    makeZip(dir / "bomb.zip", {{"small.txt", "12345"}, {"big.txt", std::string(1 << 20, 'z')}});
    ZipReader reader(dir / "bomb.zip");
    // The limit of 65536 bytes lets the 5-byte file through but not the 1048576-byte one. A run of
    // one letter compresses to very little, so the archive's own size gives no hint of this.
    EXPECT_THROW(reader.unzip(dir / "out", 64 * 1024), platform::IoError);
    EXPECT_EQ(testenv::readFile(dir / "out/small.txt"), "12345");
    EXPECT_FALSE(fs::exists(dir / "out/big.txt"));  // the half-written file is removed
    // This limit is exactly the sum of both sizes, 1048576 + 5, so reaching the limit is allowed
    // and only exceeding it fails.
    reader.unzip(dir / "all", (1 << 20) + 5);
    EXPECT_EQ(fs::file_size(dir / "all/big.txt"), 1u << 20);
}
