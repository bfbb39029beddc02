/*
 * Checks that a FileWatch wakes its waiter for files renamed into a folder, for a writer closing a
 * watched file, and for an interrupt from another thread. Paths are registered first, arm() starts
 * the watching, and wait() then returns true for a wake-up or false once its time runs out. Waits
 * expected to succeed have long limits and return early; those expected to stay silent are short.
 */
#include "platform/FileWatch.hpp"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <thread>

#include "support/TestEnv.hpp"

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using platform::FileWatch;

namespace {

// Written beside the folder, then renamed into it, as files are published.
void publish(const fs::path& folder, const std::string& name) {
    // The temporary file lies outside the watched folder, so writing it raises no event there; the
    // rename is the one arrival.
    const fs::path tmp = folder.parent_path() / (name + ".tmp");
    testenv::writeFile(tmp, name);
    fs::rename(tmp, folder / name);
}

class FileWatchTest : public ::testing::Test {
protected:
    void SetUp() override { fs::create_directory(folder); }
    testenv::TempDir dir;
    // Initialised from dir, so it must stay declared after it.
    fs::path folder = dir / "watched";
    FileWatch watch;
};

}  // namespace

TEST_F(FileWatchTest, WakesForArrivalsOnlyWhileArmed) {
    watch.watchFolder(folder);
    watch.arm();
    testenv::writeFile(folder / "written-in-place", "x");  // not published: no wake-up
    EXPECT_FALSE(watch.wait(0ms));
    publish(folder, "a");
    EXPECT_TRUE(watch.wait(5s));
    EXPECT_FALSE(watch.wait(0ms));  // every pending event was taken

    watch.disarm();
    publish(folder, "b");
    EXPECT_FALSE(watch.wait(20ms));
    watch.arm();  // what came before arming is for the caller's own look
    EXPECT_FALSE(watch.wait(0ms));
    publish(folder, "c");
    EXPECT_TRUE(watch.wait(5s));
}

TEST_F(FileWatchTest, AFolderMadeAnewIsWatchedAgainOnArming) {
    watch.watchFolder(folder);
    watch.arm();
    fs::remove_all(folder);
    fs::create_directory(folder);
    // The first arming belonged to the folder now removed; arming again has to attach to the new
    // one at the same path.
    watch.arm();
    publish(folder, "a");
    EXPECT_TRUE(watch.wait(5s));
}

TEST_F(FileWatchTest, WakesWhenAWriterLetsGoOfAFile) {
    const fs::path lock = dir / "lock";
    // Both descriptors are opened before arming, so only their closing can wake the watch. The
    // reader's does not count; the writer's does.
    const int reader = ::open(lock.c_str(), O_RDONLY | O_CREAT | O_CLOEXEC, 0600);
    const int writer = ::open(lock.c_str(), O_RDWR | O_CLOEXEC);
    ASSERT_GE(reader, 0);
    ASSERT_GE(writer, 0);
    watch.watchFile(lock);
    watch.arm();
    ::close(reader);
    EXPECT_FALSE(watch.wait(0ms));
    ::close(writer);
    EXPECT_TRUE(watch.wait(5s));

    watch.unwatchAll();
    watch.arm();
    ::close(::open(lock.c_str(), O_RDWR | O_CLOEXEC));
    EXPECT_FALSE(watch.wait(20ms));
}

TEST_F(FileWatchTest, AnInterruptEndsTheWaitFromAnotherThread) {
    watch.watchFolder(folder);
    watch.arm();
    std::thread other([this] {
        std::this_thread::sleep_for(20ms);
        watch.interrupt();
    });
    // Nothing is published, so true can only come from the interrupt, long before the limit.
    EXPECT_TRUE(watch.wait(30s));
    other.join();
    watch.interrupt();  // before the wait: that wait ends at once
    EXPECT_TRUE(watch.wait(30s));
}
