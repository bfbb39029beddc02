/*
 * Checks that writeFile replaces a file as a whole or leaves it as it was, and that writeStream
 * reports a stream that fails. Results are judged from outside: by the content read back, the
 * permission bits, and a full listing of the folder, where a leftover temporary file would show.
 * Failures are provoked with missing folders, a small full disk, and a device that refuses every
 * byte. Links, devices and concurrent writers are the special targets.
 */
#include "platform/FileWriter.hpp"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <sstream>
#include <thread>
#include <vector>

#include "platform/IoError.hpp"
#include "support/FailingSink.hpp"
#include "support/SmallTmpfs.hpp"
#include "support/TestEnv.hpp"

namespace {

namespace fs = std::filesystem;
using platform::FileAccess;
using platform::writeFile;

std::vector<std::uint8_t> bytesOf(const std::string& text) { return {text.begin(), text.end()}; }

// Keeps only the nine permission bits, dropping the file type. If stat fails, the test is marked
// failed and the zeroed struct gives 0.
unsigned modeOf(const fs::path& path) {
    struct stat st {};
    EXPECT_EQ(::stat(path.c_str(), &st), 0) << path;
    return st.st_mode & 0777;
}

// Sorted because directory iteration has no specified order, and the callers compare whole lists.
std::vector<std::string> namesIn(const fs::path& folder) {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder)) names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

// The process umask for one test.
struct Umask {
    // umask() can only be read by setting it, so the old value is taken here and put back by the
    // destructor. It applies to the whole process, including its other threads.
    explicit Umask(mode_t mask) : old(::umask(mask)) {}
    ~Umask() { ::umask(old); }
    mode_t old;
};

TEST(FileWriter, NewAndReplacedFilesKeepTheirPermissionsAndKeyFilesAreOwnerOnly) {
    // Fixes the expected mode whatever the user's own umask is: 0666 without 022 gives 0644.
    const Umask mask(022);
    testenv::TempDir dir;
    const auto out = dir / "out.p7s";
    writeFile(out, bytesOf("first"));
    EXPECT_EQ(testenv::readFile(out), "first");
    EXPECT_EQ(modeOf(out), 0644u);

    fs::permissions(out, fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
    writeFile(out, bytesOf("second"));
    EXPECT_EQ(testenv::readFile(out), "second");
    EXPECT_EQ(modeOf(out), 0640u);  // as the user left it

    const auto store = dir / "ca.p12";
    testenv::writeFile(store, "old store");
    ::chmod(store.c_str(), 0644);
    // Private access overrides the 0644 the old store had, whereas the default access above kept
    // the existing 0640.
    writeFile(store, bytesOf("key"), FileAccess::Private);
    EXPECT_EQ(modeOf(store), 0600u);
    writeFile(dir / "new.p12", bytesOf("key"), FileAccess::Private);
    EXPECT_EQ(modeOf(dir / "new.p12"), 0600u);
    EXPECT_EQ(namesIn(dir.path()), (std::vector<std::string>{"ca.p12", "new.p12", "out.p7s"}));
}

TEST(FileWriter, AFailedWriteLeavesTheEarlierFileWholeAndNothingBeside) {
    testenv::TempDir dir;
    EXPECT_THROW(writeFile(dir.path(), bytesOf("x")), platform::IoError);
    EXPECT_THROW(writeFile(dir / "missing" / "out", bytesOf("x")), platform::IoError);

    const auto disk = testenv::SmallTmpfs::mount(64 * 1024);
    // Mounting needs privileges that not every run has; the two checks above have run by then.
    if (!disk) GTEST_SKIP() << "this process may not mount a tmpfs";
    const auto out = *disk / "out.p12";
    writeFile(out, bytesOf("earlier"), FileAccess::Private);
    disk->fill(1024);
    try {
        // The 8 KiB must not fit in what fill() left free, so the write fails after the earlier
        // file already exists.
        writeFile(out, std::vector<std::uint8_t>(8 * 1024, 0x5A), FileAccess::Private);
        FAIL() << "a full disk took the file";
    } catch (const platform::IoError& e) {
        EXPECT_NE(std::string(e.what()).find("cannot write " + out.string() + ": No space left"), std::string::npos)
            << e.what();
    }
    EXPECT_EQ(testenv::readFile(out), "earlier");
    EXPECT_EQ(namesIn(disk->path()), (std::vector<std::string>{"filler", "out.p12"}));
}

TEST(FileWriter, NothingIsWrittenThroughALink) {
    testenv::TempDir dir;
    testenv::writeFile(dir / "victim", "untouched");
    // Where the writer once put its partial file, a planted link.
    fs::create_symlink(dir / "victim", dir / "out.p7s.partial");
    // A writer that opened the planted name would follow the link and overwrite the victim.
    writeFile(dir / "out.p7s", bytesOf("signature"));
    EXPECT_EQ(testenv::readFile(dir / "out.p7s"), "signature");
    EXPECT_EQ(testenv::readFile(dir / "victim"), "untouched");

    // A link the user made to a file: that file is replaced, the link stays.
    fs::create_symlink(dir / "real", dir / "link");
    EXPECT_THROW(writeFile(dir / "link", bytesOf("x")), platform::IoError);  // a link to nothing creates nothing
    EXPECT_FALSE(fs::exists(dir / "real"));
    testenv::writeFile(dir / "real", "before");
    // The link is resolved first and its target replaced; replacing the path as given would have
    // turned the link into a regular file.
    writeFile(dir / "link", bytesOf("after"));
    EXPECT_TRUE(fs::is_symlink(dir / "link"));
    EXPECT_EQ(testenv::readFile(dir / "real"), "after");
}

TEST(FileWriter, DevicesAreWrittenAsTheyStand) {
    writeFile("/dev/null", bytesOf("gone"));
    try {
        // Linux's /dev/full answers each write with "no space left", which makes the error text
        // predictable.
        writeFile("/dev/full", bytesOf("lost"));
        FAIL() << "/dev/full took the bytes";
    } catch (const platform::IoError& e) {
        EXPECT_STREQ(e.what(), "cannot write /dev/full: No space left on device");
    }
    // A writer that renamed a finished file over the path would have left a regular file in the
    // device's place.
    EXPECT_TRUE(fs::is_character_file("/dev/full"));
}

TEST(FileWriter, ConcurrentWritersOfOneFileEachComplete) {
    testenv::TempDir dir;
    const auto out = dir / "out";
    constexpr int kWriters = 8;
    std::vector<std::string> contents;
    // Each writer has 256 KiB of a single letter, 'a' to 'h', so a file mixed from two writers
    // would equal none of them.
    for (int i = 0; i < kWriters; ++i) contents.push_back(std::string(256 * 1024, static_cast<char>('a' + i)));
    // Threads write separate int elements without a race; a vector<bool> packs its flags into
    // shared bytes and would not allow that.
    std::vector<int> failures(kWriters, 0);
    {
        // The enclosing block ends the jthreads' lifetime and so joins them before the results are
        // read.
        std::vector<std::jthread> writers;
        for (int i = 0; i < kWriters; ++i) {
            // The index is captured by value because the loop goes on changing it; the vectors are
            // captured by reference and outlive the threads.
            writers.emplace_back([&, i] {
                try {
                    writeFile(out, bytesOf(contents[static_cast<std::size_t>(i)]));
                } catch (const platform::IoError&) {
                    failures[static_cast<std::size_t>(i)] = 1;
                }
            });
        }
    }
    EXPECT_EQ(failures, std::vector<int>(kWriters, 0));
    // Which writer comes last is open, so any one complete content is accepted.
    EXPECT_NE(std::find(contents.begin(), contents.end(), testenv::readFile(out)), contents.end());
    EXPECT_EQ(namesIn(dir.path()), std::vector<std::string>{"out"});
}

TEST(FileWriter, StreamsThatFailAreReported) {
    for (const auto failure : testenv::kSinkFailures) {
        // Made anew for each kind of failure, since a stream that has failed stays failed.
        testenv::FailingSink sink(failure);
        EXPECT_THROW(platform::writeStream(sink.out, std::string_view("twenty-odd bytes of text"), "the thing"),
                     platform::IoError)
            << testenv::nameOf(failure);
    }
    std::ostringstream good;
    platform::writeStream(good, std::string_view("all of it"), "the thing");
    EXPECT_EQ(good.str(), "all of it");
}

}  // namespace
