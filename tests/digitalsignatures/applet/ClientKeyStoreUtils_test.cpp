/*
 * Runs the profile lookup against list files and folders built in temporary directories, and
 * checks which folder it picks and how it fails. A table of cases covers parsing and the order of
 * preference: a profile in use comes before the default one, and without either the first is
 * taken. Two separate tests imitate a running browser, with a dangling link and with a record lock
 * held by a child process. The last ones check the exceptions and the fields that the parser
 * returns.
 */
#include "digitalsignatures/applet/ClientKeyStoreUtils.hpp"

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <stdexcept>

#include <gtest/gtest.h>

#include "platform/IoError.hpp"
#include "support/ParamNames.hpp"
#include "support/TestEnv.hpp"

namespace fs = std::filesystem;
using digitalsignatures::applet::ClientKeyStoreUtils::getFireFoxUserProfileDirectory;
using digitalsignatures::applet::ClientKeyStoreUtils::readProfiles;

namespace {

struct IniCase {
    std::string name;
    std::string ini;
    std::vector<std::string> folders;  // made inside the list file's folder
    std::vector<std::string> files;    // likewise, empty files
    std::optional<std::string> expected;  // relative to that folder, or "/..." as is
};
void PrintTo(const IniCase& c, std::ostream* os) { *os << c.name; }

class ProfileChoice : public ::testing::TestWithParam<IniCase> {};

TEST_P(ProfileChoice, PicksTheFolder) {
    const IniCase& c = GetParam();
    testenv::TempDir dir;
    // Folders come before files because a row's lock file lies inside one of them.
    for (const auto& f : c.folders) fs::create_directories(dir.path() / f);
    for (const auto& f : c.files) testenv::writeFile(dir.path() / f, "");
    testenv::writeFile(dir / "profiles.ini", c.ini);
    std::optional<std::string> want;
    // A relative expectation such as "b.second" becomes the temporary folder plus "/b.second",
    // while "/opt/ff/p" is compared as it stands.
    if (c.expected) want = c.expected->starts_with("/") ? *c.expected : (dir.path() / *c.expected).string();
    EXPECT_EQ(getFireFoxUserProfileDirectory(dir / "profiles.ini"), want);
}

// The default mark sits on the second profile and the tests put their locks in the first, so the
// two rules give different answers and a wrong order of preference shows.
const std::string kTwo =
    "[General]\nStartWithLastProfile=1\n\n"
    "[Profile0]\nName=first\nIsRelative=1\nPath=a.first\n\n"
    "[Profile1]\nName=second\nIsRelative=1\nPath=b.second\nDefault=1\n";

// Rows without folders expect a path all the same, so the lookup must not demand that the chosen
// folder exists. The mixed-case row also has spaces around its lines and CRLF endings, which must
// not end up in the path.
INSTANTIATE_TEST_SUITE_P(
    Ini, ProfileChoice,
    ::testing::Values(
        IniCase{"default_wins_without_locks", kTwo, {"a.first", "b.second"}, {}, "b.second"},
        IniCase{"parent_lock_wins_over_default", kTwo, {"a.first", "b.second"}, {"a.first/parent.lock"}, "a.first"},
        IniCase{"lock_file_wins", kTwo, {"a.first", "b.second"}, {"a.first/lock"}, "a.first"},
        IniCase{"stale_parentlock_is_no_lock", kTwo, {"a.first", "b.second"}, {"a.first/.parentlock"}, "b.second"},
        IniCase{"first_without_default", "[Profile0]\nName=x\nPath=one\n\n[Profile1]\nName=y\nPath=two\n", {}, {},
                "one"},
        IniCase{"absolute_path_as_written", "[Profile0]\nName=x\nIsRelative=0\nPath=/opt/ff/p\n", {}, {},
                "/opt/ff/p"},
        IniCase{"keys_in_any_case", "  [PROFILE0]  \r\n NAME=x \r\nISRELATIVE=1\r\nPATH=mixed\r\nDEFAULT=1\r\n", {}, {},
                "mixed"},
        IniCase{"no_profile_section", "[General]\nStartWithLastProfile=1\n", {}, {}, std::nullopt},
        // A header straight after a section opens the next one.
        IniCase{"header_without_blank_line", "[Profile0]\nName=x\nPath=one\n[Profile1]\nName=y\nPath=two\nDefault=1\n",
                {}, {}, "two"},
        // A profile that names no folder is passed over.
        IniCase{"name_without_path_skipped", "[Profile0]\nName=x\nDefault=1\n\n[Profile1]\nName=y\nPath=two\n", {},
                {}, "two"},
        // Install sections of newer versions are not profiles.
        IniCase{"install_section_ignored", "[Install4F96D1932A9F858E]\nDefault=p.other\nLocked=1\n\n" + kTwo,
                {"a.first", "b.second"}, {}, "b.second"}),
    testenv::caseName);

TEST(ClientKeyStoreUtils, DanglingLockLinkMeansRunning) {
    // While Firefox runs, "lock" is a link to "IP:+PID", which names no file.
    testenv::TempDir dir;
    testenv::writeFile(dir / "profiles.ini", kTwo);
    fs::create_directories(dir / "a.first");
    // A check that follows links would report this one as absent, so the lookup has to examine the
    // link itself.
    fs::create_symlink("127.0.1.1:+4242", dir.path() / "a.first" / "lock");
    EXPECT_EQ(getFireFoxUserProfileDirectory(dir / "profiles.ini"), (dir.path() / "a.first").string());
}

// A second process is needed because POSIX record locks belong to a process: a lock taken by the
// test itself would not conflict with its own query.
TEST(ClientKeyStoreUtils, HeldParentlockMeansRunning) {
    testenv::TempDir dir;
    testenv::writeFile(dir / "profiles.ini", kTwo);
    fs::create_directories(dir / "a.first");
    const fs::path lockFile = dir.path() / "a.first" / ".parentlock";
    testenv::writeFile(lockFile, "");
    // The first pipe brings back whether the lock was taken; the second keeps the child waiting,
    // and so holding the lock, until the parent closes its end.
    int ready[2], done[2];
    ASSERT_EQ(::pipe(ready), 0);
    ASSERT_EQ(::pipe(done), 0);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // Holds the lock as a running Firefox does, until the parent is done.
        ::close(done[1]);
        int fd = ::open(lockFile.c_str(), O_RDWR);
        // The zeroed start and length make the lock cover the whole file.
        struct flock lk {};
        lk.l_type = F_WRLCK;
        lk.l_whence = SEEK_SET;
        const char ok = (fd >= 0 && ::fcntl(fd, F_SETLK, &lk) == 0) ? 'y' : 'n';
        (void)!::write(ready[1], &ok, 1);
        // Nothing is ever sent here: the read returns at end of file once the parent closes its
        // write end. The child had to close its own copy first, or it would wait forever.
        char c;
        (void)!::read(done[0], &c, 1);
        ::_exit(0);
    }
    ::close(ready[1]);
    ::close(done[0]);
    char ok = 0;
    // Blocks until the child has tried the lock, so the lookup cannot run too early. As the
    // parent's copy of the write end is closed, a child that died would give 0 instead of a hang.
    ASSERT_EQ(::read(ready[0], &ok, 1), 1);
    const auto chosen = getFireFoxUserProfileDirectory(dir / "profiles.ini");
    ::close(done[1]);  // lets the child end
    ::close(ready[0]);
    ::waitpid(child, nullptr, 0);
    // Checked after the child has been reaped, because a failing ASSERT leaves the test at once.
    ASSERT_EQ(ok, 'y');
    EXPECT_EQ(chosen, (dir.path() / "a.first").string());
}

TEST(ClientKeyStoreUtils, FailuresSayWhat) {
    try {
        getFireFoxUserProfileDirectory({});
        FAIL() << "no exception";
    } catch (const std::invalid_argument& e) {
        EXPECT_STREQ(e.what(), "El fichero INI es nulo y no se podra determinar el directorio del usuario de firefox");
    }
    testenv::TempDir dir;
    try {
        getFireFoxUserProfileDirectory(dir / "absent.ini");
        FAIL() << "no exception";
    } catch (const platform::IoError& e) {
        EXPECT_STREQ(e.what(), "No se ha encontrado el fichero con los perfiles de firefox");
    }
    EXPECT_THROW(getFireFoxUserProfileDirectory(dir.path()), platform::IoError);  // a folder is no list file
    try {
        // The same absent file gives a different message here: the reader puts its own prefix
        // before the cause, and the cause's wording is left open.
        readProfiles(dir / "absent.ini");
        FAIL() << "no exception";
    } catch (const platform::IoError& e) {
        EXPECT_TRUE(std::string(e.what()).starts_with("Error al leer la configuracion de los perfiles de Firefox: "))
            << e.what();
    }
}

TEST(ClientKeyStoreUtils, ReadsEveryField) {
    testenv::TempDir dir;
    testenv::writeFile(dir / "profiles.ini", kTwo);
    const auto profiles = readProfiles(dir / "profiles.ini");
    ASSERT_EQ(profiles.size(), 2u);
    EXPECT_EQ(profiles[1].getName(), "second");
    EXPECT_EQ(profiles[1].getPath(), "b.second");
    EXPECT_TRUE(profiles[1].isRelative());
    EXPECT_TRUE(profiles[1].isDefault());
    EXPECT_FALSE(profiles[0].isDefault());
    // A relative path is resolved against the folder of the list file, not the working directory.
    EXPECT_EQ(profiles[0].getAbsolutePath(), (dir.path() / "a.first").string());
}

}  // namespace
