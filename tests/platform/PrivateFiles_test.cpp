/*
 * Checks on a real file system that folders and files are created for their owner alone, and that
 * links and folders open to others are refused. Each test works in its own temporary folder and
 * reads the result back with stat or the library's own check.
 */
#include "platform/PrivateFiles.hpp"

#include <cstdlib>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/Exception.hpp"
#include "support/TestEnv.hpp"

namespace fs = std::filesystem;

TEST(PrivateFiles, CreatesPrivateFolderAndFiles) {
    testenv::TempDir tmp;
    fs::path dir = tmp / "run";
    platform::ensurePrivateDir(dir);
    struct stat st{};
    ASSERT_EQ(::stat(dir.c_str(), &st), 0);
    // The mask drops the file type bits that st_mode also holds.
    EXPECT_EQ(st.st_mode & 0777, 0700u);

    auto fd = platform::openPrivate(dir / "f", O_CREAT | O_WRONLY | O_EXCL);
    ASSERT_TRUE(fd);
    ASSERT_EQ(::stat((dir / "f").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    EXPECT_TRUE(platform::isOwnRegularFile(dir / "f"));
}

TEST(PrivateFiles, RefusesLinksAndOpenFolders) {
    testenv::TempDir tmp;
    fs::create_directory(tmp / "real");
    // The folder behind the link is itself private, so the link is the only ground for refusal.
    // Permissions are set explicitly because those from create_directory depend on the umask.
    fs::permissions(tmp / "real", fs::perms::owner_all);
    fs::create_directory_symlink(tmp / "real", tmp / "link");
    EXPECT_THROW(platform::ensurePrivateDir(tmp / "link"), platform::Exception);

    fs::create_directory(tmp / "open");
    fs::permissions(tmp / "open", fs::perms::all);
    EXPECT_THROW(platform::ensurePrivateDir(tmp / "open"), platform::Exception);

    testenv::writeFile(tmp / "target", "x");
    fs::create_symlink(tmp / "target", tmp / "flink");
    EXPECT_THROW(platform::openPrivate(tmp / "flink", O_RDONLY), platform::Exception);
    EXPECT_FALSE(platform::isOwnRegularFile(tmp / "flink"));
}

TEST(PrivateFiles, TempDirFollowsXdgRuntimeDir) {
    testenv::TempDir tmp;
    fs::path run = tmp / "xdg";
    fs::create_directory(run);
    fs::permissions(run, fs::perms::owner_all);
    ::setenv("XDG_RUNTIME_DIR", run.c_str(), 1);
    EXPECT_EQ(platform::privateTempDir(), run);
    ::unsetenv("XDG_RUNTIME_DIR");
    // Without the variable, the folder name carries the effective user id, which keeps users
    // apart.
    fs::path fallback = platform::privateTempDir();
    EXPECT_EQ(fallback.filename(), "talvor-" + std::to_string(::geteuid()));
}
