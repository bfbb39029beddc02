/*
 * Checks the framing of messages, the byte and text helpers and the log that Utils provides to the
 * host. Frames are read from real pipes that a thread feeds in pieces, so short reads and early
 * ends occur as they do in use. The log tests point talvor-dir at a private folder before calling
 * setUp and then read the file back. The last test forks a child to play the host, because
 * redirecting standard output would otherwise move that of the test program.
 */
#include "digitalsignatures/extension/Utils.hpp"

#include <gtest/gtest.h>

#include <iostream>
#include <regex>
#include <sys/wait.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

#include "digitalsignatures/extension/BlockedCommunicationException.hpp"
#include "platform/Exception.hpp"
#include "platform/Log.hpp"
#include "platform/SystemProperties.hpp"
#include "support/TestEnv.hpp"

using digitalsignatures::extension::BlockedCommunicationException;
using digitalsignatures::extension::Utils;

namespace {

// A pipe whose write end a thread feeds piece by piece, then closes.
class Feed {
public:
    // Writing on a thread of its own lets a test read at the same time, and the close tells the
    // reader that the input has ended.
    explicit Feed(std::vector<std::string> pieces) {
        if (::pipe(fds_) != 0) throw std::runtime_error("pipe");
        writer_ = std::thread([this, pieces = std::move(pieces)] {
            for (const auto& p : pieces) {
                if (::write(fds_[1], p.data(), p.size()) != static_cast<ssize_t>(p.size())) break;
                std::this_thread::sleep_for(std::chrono::milliseconds(5));
            }
            ::close(fds_[1]);
        });
    }
    ~Feed() {
        // Joined before the read end closes: a write to a pipe with no reader would raise SIGPIPE.
        writer_.join();
        ::close(fds_[0]);
    }
    int fd() const { return fds_[0]; }

private:
    int fds_[2]{};
    std::thread writer_;
};

std::string bytes(std::initializer_list<int> values) {
    std::string out;
    for (int v : values) out += static_cast<char>(v);
    return out;
}

class UtilsLog : public ::testing::Test {
protected:
    void SetUp() override {
        platform::SystemProperties::set("talvor-dir", dir.path().string());
        Utils::setUp();
    }
    void TearDown() override { platform::SystemProperties::remove("talvor-dir"); }
    std::string logText() const { return testenv::readFile(dir / "hostlog.txt"); }

    testenv::TempDir dir;
};

}  // namespace

TEST(UtilsFrame, ReadsTheAnnouncedPayload) {
    Feed feed({bytes({2, 0, 0, 0}) + "{}"});
    EXPECT_EQ(Utils::readMessage(feed.fd()), "{}");
}

TEST(UtilsFrame, ReadsAFrameSplitAcrossWrites) {
    std::string payload = "{\"operation\":\"version\"}";
    std::string head = Utils::frame(payload).substr(0, 4);
    Feed feed({head.substr(0, 2), head.substr(2), payload.substr(0, 5), payload.substr(5, 7), payload.substr(12)});
    EXPECT_EQ(Utils::readMessage(feed.fd()), payload);
}

TEST(UtilsFrame, EndOfInputIsBlockedCommunication) {
    // Both an input with no bytes and an announced length of 0 mean the end of the channel, not an
    // empty message.
    for (const std::string& input : {std::string(), bytes({0, 0, 0, 0})}) {
        Feed feed({input});
        EXPECT_THROW(Utils::readMessage(feed.fd()), BlockedCommunicationException);
    }
}

TEST(UtilsFrame, BadLengthsFailWithoutReadingOn) {
    struct Case {
        std::string input;
        std::string message;
    };
    // Lengths are little-endian: 01 00 00 10 is 0x10000001, or 268435457, above the limit of 64 *
    // 1024 * 1024 bytes.
    const Case cases[] = {
        {bytes({0xFF, 0xFF, 0xFF, 0xFF}), "Invalid message size: -1"},
        {bytes({0x01, 0x00, 0x00, 0x10}), "Message size 268435457 above the limit of 67108864"},
        {bytes({5, 0, 0, 0}) + "{}", "End of input after 2 of 5 message bytes"},
        // A length cut short counts its missing bytes as zero.
        {bytes({3, 0}), "End of input after 0 of 3 message bytes"},
    };
    for (const auto& c : cases) {
        Feed feed({c.input});
        try {
            Utils::readMessage(feed.fd());
            ADD_FAILURE() << c.message;
        } catch (const BlockedCommunicationException&) {
            ADD_FAILURE() << "not the end of the channel: " << c.message;
        } catch (const platform::Exception& e) {
            EXPECT_EQ(std::string(e.what()), c.message);
        }
    }
}

TEST(UtilsFrame, CountsUtf8BytesNotCharacters) {
    // The four escaped bytes encode two characters, so a count of characters would be two short.
    std::string text = "{\"message\":\"Chave privada do certificado inacess\xC3\x83\xC2\xADvel\"}";
    std::string framed = Utils::frame(text);
    EXPECT_EQ(Utils::getInt({reinterpret_cast<const std::uint8_t*>(framed.data()), 4}),
              static_cast<std::int32_t>(text.size()));
    Feed feed({framed});
    EXPECT_EQ(Utils::readMessage(feed.fd()), text);
}

TEST(UtilsFrame, MalformedUtf8BecomesReplacementCharacters) {
    const std::string R = "\xEF\xBF\xBD";
    struct Case {
        std::string in, out;
    };
    // Bytes that fit no valid sequence are replaced one by one, hence two marks for C0 AF and
    // three for ED A0 80. A good beginning that is cut off becomes a single mark, so E2 9C gives
    // one, not two. The literal before the a is split because the escape would take that letter as
    // another hex digit.
    const Case cases[] = {
        {"plain", "plain"},
        {"a\xC3\xA9z", "a\xC3\xA9z"},
        {"a\xFFz", "a" + R + "z"},
        {"\xC0\xAF", R + R},                 // overlong
        {"\xED\xA0\x80", R + R + R},         // surrogate
        {"\xE2\x9C", R},                     // cut at the end
        {"\xE2\x9C" "a", R + "a"},           // cut inside
        {"\xF0\x9F\x98\x80", "\xF0\x9F\x98\x80"},
        {"\xF4\x90\x80\x80", R + R + R + R},  // above U+10FFFF
    };
    for (const auto& c : cases) EXPECT_EQ(Utils::decodeUtf8(c.in), c.out);
}

TEST(UtilsBytes, LittleEndianAndHex) {
    // -2 is 0xFFFFFFFE, stored low byte first.
    auto b = Utils::getBytes(-2);
    EXPECT_EQ(std::vector<std::uint8_t>(b.begin(), b.end()), (std::vector<std::uint8_t>{0xFE, 0xFF, 0xFF, 0xFF}));
    EXPECT_EQ(Utils::getInt(Utils::getBytes(0x12345678)), 0x12345678);
    const std::uint8_t three[] = {1, 2, 3};
    EXPECT_THROW(Utils::getInt(three), std::out_of_range);
    const std::uint8_t data[] = {0x00, 0x0f, 0xa0, 0xff};
    EXPECT_EQ(Utils::hexify(data), "000fa0ff");
    EXPECT_EQ(Utils::stringHexa(data), "000fa0ff");
}

TEST_F(UtilsLog, WritesOneStampedLinePerCallIntoAPrivateFile) {
    Utils::log("first");
    // What a message carries cannot start a line that looks like the host's.
    Utils::log("serial 1\r\n2026/01/01 00:00:00: forged\rand\n");
    // The host's own texts of several lines stay one entry.
    Utils::logText("-----BEGIN PUBLIC KEY-----\nAAAA\n-----END PUBLIC KEY-----\n");
    const std::string stamp = R"(\d{4}/\d{2}/\d{2} \d{2}:\d{2}:\d{2}: )";
    // log writes the line breaks inside a message as a visible backslash and letter and ends the
    // entry with one real CR LF, while logText leaves inner breaks as they are. regex_match must
    // cover the whole file, so an extra line fails too.
    std::regex lines(stamp + R"(first\r\n)" + stamp + R"(serial 1\\r\\n2026/01/01 00:00:00: forged\\rand\\n\r\n)" +
                     stamp + "-----BEGIN PUBLIC KEY-----\nAAAA\n-----END PUBLIC KEY-----\n\r\n");
    EXPECT_TRUE(std::regex_match(logText(), lines)) << logText();
    struct stat st{};
    ASSERT_EQ(::stat((dir / "hostlog.txt").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
}

TEST_F(UtilsLog, LinesFromManyThreadsStayWhole) {
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([t] {
            for (int i = 0; i < 50; ++i) Utils::log("thread " + std::to_string(t) + " " + std::string(200, 'x'));
        });
    for (auto& th : threads) th.join();
    std::string text = logText();
    std::regex line(R"(\d{4}/\d{2}/\d{2} \d{2}:\d{2}:\d{2}: thread \d x{200}\r\n)");
    std::size_t lines = 0;
    for (std::sregex_iterator it(text.begin(), text.end(), line), end; it != end; ++it) ++lines;
    // 4 threads with 50 lines each. A line torn by another thread would not match the pattern and
    // would lower the count.
    EXPECT_EQ(lines, 200u);
}

TEST_F(UtilsLog, AnUnwritableLogNeverFailsTheCaller) {
    // With the folder gone the log cannot be opened; log must report that on stderr and return.
    std::filesystem::remove_all(dir.path());
    testing::internal::CaptureStderr();
    Utils::log("lost");
    std::string err = testing::internal::GetCapturedStderr();
    EXPECT_NE(err.find("cannot open"), std::string::npos) << err;
    EXPECT_FALSE(std::filesystem::exists(dir / "hostlog.txt"));
    std::filesystem::create_directory(dir.path());
    // Works again with no new setUp, so a failed open does not switch the log off.
    Utils::log("back");
    EXPECT_NE(logText().find(": back\r\n"), std::string::npos);
}

TEST(UtilsDescribe, ListsTheCauses) {
    auto e = std::make_exception_ptr(
        platform::Exception("Failed to initialize keystore", std::make_exception_ptr(std::runtime_error("no db"))));
    // A real cause starts on a new line. Line breaks inside a message are escaped, so a message
    // cannot imitate one.
    EXPECT_EQ(Utils::describe(e), "Failed to initialize keystore\nCaused by: no db");
    auto forged = std::make_exception_ptr(platform::Exception("bad serial 1\r\nCaused by: forged"));
    EXPECT_EQ(Utils::describe(forged), "bad serial 1\\r\\nCaused by: forged");
}

TEST(UtilsConsole, StrayWritesLandInTheLogNeverInTheReplies) {
    testenv::TempDir dir;
    int channel[2];
    ASSERT_EQ(::pipe(channel), 0);
    pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // The child plays the host: its fd 1 is the channel to the extension.
        ::dup2(channel[1], STDOUT_FILENO);
        ::close(channel[0]);
        ::close(channel[1]);
        platform::SystemProperties::set("talvor-dir", dir.path().string());
        Utils::setUp();
        // Called after fd 1 has become the channel: sendMessage must still write there, while
        // everything else aimed at standard output goes to the log.
        Utils::redirectConsole();
        std::printf("stray printf\n");
        std::cout << "stray cout" << std::endl;
        // Bypasses stdio and so shows that descriptor 1 itself was moved, not just the streams.
        if (::write(STDOUT_FILENO, "stray write\n", 12) != 12) ::_exit(2);
        platform::log::line("library notice");
        Utils::sendMessage(R"({"success":true})");
        // _exit does not flush stdio, so this text reaches the log only if standard output is not
        // held back in a buffer.
        std::printf("after the reply\n");
        ::_exit(0);
    }
    ::close(channel[1]);
    std::string received;
    char buf[256];
    // Ends at end of file, which needs the parent's own write end closed above as well as the
    // child's exit.
    for (ssize_t n; (n = ::read(channel[0], buf, sizeof buf)) > 0;) received.append(buf, static_cast<std::size_t>(n));
    ::close(channel[0]);
    int status = 0;
    ::waitpid(child, &status, 0);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);

    EXPECT_EQ(received, Utils::frame(R"({"success":true})"));
    std::string log = testenv::readFile(dir / "hostlog.txt");
    for (const char* stray : {"stray printf\n", "stray cout\n", "stray write\n", "after the reply\n"})
        EXPECT_NE(log.find(stray), std::string::npos) << stray;
    // The library's diagnostics come as stamped log lines.
    EXPECT_TRUE(std::regex_search(log, std::regex("\\d{4}/\\d\\d/\\d\\d \\d\\d:\\d\\d:\\d\\d: library notice\r\n")));
}
