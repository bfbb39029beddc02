/*
 * Starts the real host as a child process and drives it as a browser would: length-prefixed JSON
 * goes in on its input, replies come back on its output, and its exit status, log and lock file
 * are checked. Log and lock both land in the test's own folder unless a startup argument moves the
 * log. A test reads the log after the host has exited, or polls it while the host runs to learn
 * that a stage was reached. Closing the input is the ordinary way to end a host.
 */
#include <gtest/gtest.h>

#include <csignal>
#include <filesystem>
#include <sys/stat.h>
#include <thread>

#include "support/HostProcess.hpp"
#include "support/TestEnv.hpp"

using namespace std::chrono_literals;
using testenv::HostProcess;

namespace {

const std::string CHECK = "\xC3\xA2\xC5\x93\xE2\x80\x9C";
// Compared as a whole text, so key order and spacing count. A new version number must be changed
// here and in the log lines expected below.
const std::string VERSION_REPLY = R"({"success":true,"version":"1.3.5"})";

class HostE2e : public ::testing::Test {
protected:
    // Each host gets this test's private folder; the log lands there too.
    HostProcess::Options options(std::vector<std::string> args = {}) const {
        HostProcess::Options o;
        o.args = std::move(args);
        o.env = {{"XDG_RUNTIME_DIR", runtime.path().string()}, {"HOME", runtime.path().string()}};
        return o;
    }
    // A file that does not exist yet reads as empty, which lets awaitLog start polling before the
    // host has made its log.
    std::string log(const std::filesystem::path& file) const {
        return std::filesystem::exists(file) ? testenv::readFile(file) : std::string();
    }
    std::string log() const { return log(runtime / "hostlog.txt"); }
    // Waits until the log of `file` holds `text`.
    bool awaitLog(const std::filesystem::path& file, const std::string& text) const {
        // Up to 500 looks with 10 ms between them, so about five seconds before giving up.
        for (int i = 0; i < 500; ++i) {
            if (log(file).find(text) != std::string::npos) return true;
            std::this_thread::sleep_for(10ms);
        }
        return false;
    }
    // The lines' positions in the log rise in the order given.
    static void expectInOrder(const std::string& text, const std::vector<std::string>& lines) {
        std::size_t at = 0;
        // The search goes on from the end of the last hit, so one stretch of log cannot serve two
        // entries, while unlisted lines may lie between.
        for (const auto& line : lines) {
            auto found = text.find(line, at);
            ASSERT_NE(found, std::string::npos) << "missing or out of order: " << line << "\n" << text;
            at = found + line.size();
        }
    }

    testenv::TempDir runtime;
};

}  // namespace

TEST_F(HostE2e, AnswersVersionAndUnknownOperationsThenEndsWithTheInput) {
    HostProcess host(options({"--parent-window=0", "chrome-extension://abc/"}));
    host.send(R"({"operation":"version"})");
    EXPECT_EQ(host.receive(), VERSION_REPLY);
    host.send(R"({"operation":"listar"})");
    EXPECT_EQ(host.receive(), R"({"success":false,"message":"invalido"})");
    host.closeInput();
    EXPECT_EQ(host.wait(), 0);
    EXPECT_EQ(host.pendingOutput(), "");

    // 23 is the byte count of the version request. The second request has no entry here, which the
    // helper allows. After the input closes, the host reads a size of 0 and then releases the
    // lock.
    expectInOrder(log(), {": Starting the NEW app HOST...\r\n", ": Runtime: ",
                          ": Working directory: " + std::filesystem::current_path().string() + "\r\n",
                          ": ==============================================\r\n",
                          ": ===        BUILD INFORMATION               ===\r\n", ": Version:        1.3.5\r\n",
                          ": Build Time:     ", ": Build Number:   ", ": Artifact ID:    talvor-signer\r\n",
                          ": Group ID:       ", ": " + CHECK + " Single instance lock adquirido com sucesso\r\n",
                          ": os.name : Linux\r\n", ": temp dir : " + runtime.path().string() + "\r\n",
                          ": Linux keystore initialized.\r\n",
                          ": Linux keystore loaded successfully. Total aliases: 0\r\n",
                          ": Entering message loop, waiting for input...\r\n",
                          ": Waiting to read message from STDIN...\r\n", ": The size is 23\r\n",
                          ": Host received {\"operation\":\"version\"}\r\n",
                          ": mandou: " + VERSION_REPLY + "\r\n", ": The size is 0\r\n", ": Blocked communication\r\n",
                          ": " + CHECK + " Lock liberado\r\n"});
}

TEST_F(HostE2e, ReadsAFrameDeliveredInPieces) {
    HostProcess host(options());
    const std::string payload = R"({"operation":"version"})";
    // The payload has 23 bytes, so the low byte of the little-endian length holds it all and the
    // other three are zero.
    const std::string head{static_cast<char>(payload.size()), 0, 0, 0};
    // Cuts both the length and the payload, with pauses that let the host meet short reads; it
    // must keep reading until the announced count is there.
    for (const std::string& piece : {head.substr(0, 2), head.substr(2), payload.substr(0, 9), payload.substr(9)}) {
        host.write(piece);
        std::this_thread::sleep_for(30ms);
    }
    EXPECT_EQ(host.receive(), VERSION_REPLY);
}

TEST_F(HostE2e, EmptyInputIsBlockedCommunication) {
    HostProcess host(options());
    host.closeInput();
    EXPECT_EQ(host.wait(), 0);
    expectInOrder(log(), {": Waiting to read message from STDIN...\r\n", ": The size is 0\r\n",
                          ": Blocked communication\r\n"});
}

TEST_F(HostE2e, BrokenInputEndsTheLoopWithStatusZero) {
    struct Case {
        bool framed;  // sent as one frame, else written as raw bytes
        std::string input;
        std::string line;
    };
    // Raw inputs carry an explicit length because a C string would stop at the first zero byte.
    // The size is a signed little-endian number: four FF bytes give -1, and 00 00 00 7F gives
    // 0x7F000000, which is 2130706432.
    const Case cases[] = {
        {true, "not json", ": Error : "},
        {false, std::string("\xFF\xFF\xFF\xFF", 4), ": Error : Invalid message size: -1\r\n"},
        // Refused before anything is allocated or read.
        {false, std::string("\x00\x00\x00\x7F", 4), ": Error : Message size 2130706432 above the limit of 67108864\r\n"},
        {false, std::string("\x09\x00\x00\x00{}", 6), ": Error : End of input after 2 of 9 message bytes\r\n"},
    };
    for (const auto& c : cases) {
        // The cases share a folder, so the old log goes first; its lines could otherwise satisfy
        // the checks of a later case.
        std::filesystem::remove(runtime / "hostlog.txt");
        HostProcess host(options());
        if (c.framed)
            host.send(c.input);
        else
            host.write(c.input);
        host.closeInput();
        EXPECT_EQ(host.wait(), 0) << c.line;
        EXPECT_EQ(host.receive(1s), std::nullopt) << c.line;
        EXPECT_NE(log().find(c.line), std::string::npos) << log();
        EXPECT_NE(log().find(CHECK + " Lock liberado"), std::string::npos) << c.line;
    }
}

TEST_F(HostE2e, ASecondInstanceIsASecondaryAndKeepsItsHandsOffTheLock) {
    HostProcess primary(options());
    // The lock is taken before the loop starts, so this line proves that the primary holds it
    // before the second host tries.
    ASSERT_TRUE(awaitLog(runtime / "hostlog.txt", "Entering message loop"));

    testenv::TempDir secondaryLog;
    // Both hosts share the runtime folder and thus the lock; the separate log folder keeps their
    // lines apart.
    HostProcess secondary(options({"-Dtalvor-dir=" + secondaryLog.path().string()}));
    secondary.closeInput();
    EXPECT_EQ(secondary.wait(), 0);
    const std::string text = log(secondaryLog / "hostlog.txt");
    expectInOrder(text, {": Starting the NEW app HOST...\r\n", ": os.name : Linux\r\n",
                         ": Entering message loop, waiting for input...\r\n", ": Blocked communication\r\n"});
    EXPECT_EQ(text.find("Single instance lock"), std::string::npos);
    EXPECT_EQ(text.find("Lock liberado"), std::string::npos);

    // The primary still holds the lock and still answers.
    primary.send(R"({"operation":"version"})");
    EXPECT_EQ(primary.receive(), VERSION_REPLY);
    primary.closeInput();
    EXPECT_EQ(primary.wait(), 0);

    // Once it is gone, the next instance is the primary.
    HostProcess next(options({"-Dtalvor-dir=" + secondaryLog.path().string()}));
    next.closeInput();
    EXPECT_EQ(next.wait(), 0);
    // The secondary wrote no such line to this log, as checked above, so it must come from the
    // third host.
    EXPECT_NE(log(secondaryLog / "hostlog.txt").find("Single instance lock adquirido"), std::string::npos);
}

TEST_F(HostE2e, TerminationReleasesTheLock) {
    HostProcess host(options());
    // By this line the lock is held. A signal sent earlier could end the host before there was a
    // lock to release.
    ASSERT_TRUE(awaitLog(runtime / "hostlog.txt", "Waiting to read message from STDIN"));
    host.kill(SIGTERM);
    EXPECT_EQ(host.wait(), 128 + SIGTERM);
    EXPECT_NE(log().find(CHECK + " Lock liberado"), std::string::npos);
    // The file stays; only the lock on it counts. Neither file is open to others.
    for (const char* name : {"talvor-host.lock", "hostlog.txt"}) {
        // lstat does not follow links, so a symbolic link under either name would fail the
        // regular-file check.
        struct stat st{};
        ASSERT_EQ(::lstat((runtime / name).c_str(), &st), 0) << name;
        EXPECT_TRUE(S_ISREG(st.st_mode)) << name;
        EXPECT_EQ(st.st_mode & 0777, 0600u) << name;
    }
}

TEST_F(HostE2e, ALockFileThatCannotBeOpenedEndsWithStatusOne) {
    // A folder under the lock's name makes the open fail even for root, whom file permissions
    // would not stop.
    std::filesystem::create_directory(runtime / "talvor-host.lock");
    HostProcess host(options());
    host.closeInput();
    EXPECT_EQ(host.wait(), 1);
    EXPECT_NE(log().find(": ERRO: cannot open " + (runtime / "talvor-host.lock").string()), std::string::npos)
        << log();
    EXPECT_EQ(log().find("Entering message loop"), std::string::npos);
}

TEST_F(HostE2e, TheLogFolderComesFromTheStartupProperty) {
    testenv::TempDir logDir;
    HostProcess host(options({"-Dtalvor-dir=" + logDir.path().string()}));
    host.send(R"({"operation":"version"})");
    EXPECT_EQ(host.receive(), VERSION_REPLY);
    host.closeInput();
    EXPECT_EQ(host.wait(), 0);
    EXPECT_NE(log(logDir / "hostlog.txt").find("mandou: " + VERSION_REPLY), std::string::npos);
    EXPECT_FALSE(std::filesystem::exists(runtime / "hostlog.txt"));

    // A folder the log cannot be made in stops the host before anything else.
    HostProcess broken(options({"-Dtalvor-dir=" + (logDir / "missing").string()}));
    broken.closeInput();
    EXPECT_EQ(broken.wait(), 1);
    EXPECT_NE(broken.errorOutput().find("missing/hostlog.txt"), std::string::npos) << broken.errorOutput();
}
