/*
 * Exercises the file-based exchange between a secondary and a primary inside one process, with
 * both ends as HostIPC objects and a function of the test as dispatcher. A secondary writes a .req
 * file into the requests folder and polls for a reply under the same id; the primary's processor
 * thread takes requests from there, runs the dispatcher and leaves the answer as a .resp file in
 * the responses folder. The ends find these folders through XDG_RUNTIME_DIR, which the fixture
 * points to a private place before a HostIPC is made. Destroying a primary waits for its current
 * cycle, so several tests end it before looking for leftovers.
 */
#include "digitalsignatures/extension/HostIPC.hpp"

#include <atomic>
#include <condition_variable>
#include <cstdlib>
#include <fcntl.h>
#include <gtest/gtest.h>

#include <memory>
#include <mutex>
#include <nlohmann/json.hpp>
#include <set>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

#include "platform/Exception.hpp"
#include "platform/SystemProperties.hpp"
#include "support/TestEnv.hpp"

namespace fs = std::filesystem;
using digitalsignatures::extension::HostIPC;
using namespace std::chrono_literals;

namespace {

class HostIPCTest : public ::testing::Test {
protected:
    void SetUp() override { ::setenv("XDG_RUNTIME_DIR", tmp.path().c_str(), 1); }
    void TearDown() override { ::unsetenv("XDG_RUNTIME_DIR"); }

    static std::set<std::string> names(const fs::path& dir) {
        std::set<std::string> out;
        for (const auto& e : fs::directory_iterator(dir)) out.insert(e.path().filename().string());
        return out;
    }
    static mode_t modeOf(const fs::path& p) {
        struct stat st{};
        EXPECT_EQ(::lstat(p.c_str(), &st), 0) << p;
        return st.st_mode & 07777;
    }
    // Sets a file's modification time `age` into the past.
    static void age(const fs::path& p, std::chrono::seconds by) {
        struct timespec now{};
        ::clock_gettime(CLOCK_REALTIME, &now);
        struct timespec times[2] = {now, now};
        times[0].tv_sec -= by.count();
        times[1].tv_sec -= by.count();
        // Without AT_SYMLINK_NOFOLLOW, ageing a planted link would change the file it points to
        // and leave the link young. A failed ASSERT leaves only this helper, not the test that
        // called it.
        ASSERT_EQ(::utimensat(AT_FDCWD, p.c_str(), times, AT_SYMLINK_NOFOLLOW), 0) << p;
    }

    testenv::TempDir tmp;
};

// A failure without a message.
struct Silent : platform::Exception {
    // Has no text at all, as opposed to an empty one; the error reply is expected to give the
    // string "null" as its details.
    Silent() : Exception(NoMessage{}) {}
};

std::string echo(const std::string& request) { return "reply:" + request; }

}  // namespace

TEST_F(HostIPCTest, RelaysReplyByteForByteAndLeavesNothingBehind) {
    HostIPC secondary(10s, 5ms);
    {
        HostIPC primary(2s, 5ms);
        primary.startProcessorThread(echo);
        // Not valid JSON on purpose, with UTF-8 and bytes the transport must not touch.
        const std::string request = std::string("{\"operation\":\"version\",\"x\":\"a\xC3\xA7\xE2\x9C\x93\r\n\0z\"}", 34);
        EXPECT_EQ(secondary.sendAndWait(request), "reply:" + request);
    }  // the processor finishes its cycle (the claimed copy goes after the reply)

    fs::path base = tmp / "talvor-host-ipc";
    for (const fs::path& dir : {base, base / "requests", base / "responses"}) EXPECT_EQ(modeOf(dir), 0700u) << dir;
    EXPECT_TRUE(names(secondary.reqDir()).empty());
    EXPECT_TRUE(names(secondary.respDir()).empty());
}

TEST_F(HostIPCTest, RequestFileIsPrivate) {
    HostIPC secondary(1s, 5ms);
    secondary.writeRequest("abc", "{}");
    EXPECT_EQ(modeOf(secondary.reqDir() / "abc.req"), 0600u);
    EXPECT_EQ(testenv::readFile(secondary.reqDir() / "abc.req"), "{}");
}

TEST_F(HostIPCTest, DispatcherFailureBecomesErrorReply) {
    struct Case {
        std::function<std::string(const std::string&)> dispatch;
        std::string expected;
    };
    // Quotes, backslash and line break must come out escaped, a missing message as "null", and the
    // byte FF, which is not valid UTF-8, as the replacement character EF BF BD, because the reply
    // has to be accepted as JSON.
    const Case cases[] = {
        {[](const std::string&) -> std::string { throw platform::Exception("bad \"x\"\\ \n end"); },
         R"({"success":false,"message":"error","details":"bad \"x\"\\ \n end"})"},
        {[](const std::string&) -> std::string { throw Silent(); },
         R"({"success":false,"message":"error","details":"null"})"},
        {[](const std::string&) -> std::string { throw std::runtime_error("bad \xFF byte"); },
         "{\"success\":false,\"message\":\"error\",\"details\":\"bad \xEF\xBF\xBD byte\"}"},
    };
    for (const Case& c : cases) {
        HostIPC primary(2s, 5ms);
        primary.startProcessorThread(c.dispatch);
        HostIPC secondary(10s, 5ms);
        std::string reply = secondary.sendAndWait("not json");
        EXPECT_EQ(reply, c.expected);
        EXPECT_TRUE(nlohmann::json::accept(reply)) << reply;
    }
}

TEST_F(HostIPCTest, ServesOldestRequestFirst) {
    HostIPC secondary(10s, 5ms);
    // Names sort the other way round from their ages.
    secondary.writeRequest("a", "newest");
    secondary.writeRequest("b", "middle");
    secondary.writeRequest("c", "oldest");
    // c becomes 3 s old and a 1 s, so going by age gives c, b, a, while going by name would give
    // a, b, c. The ages are set before the primary exists, so its first look finds the final
    // order.
    age(secondary.reqDir() / "a.req", 1s);
    age(secondary.reqDir() / "b.req", 2s);
    age(secondary.reqDir() / "c.req", 3s);

    std::mutex m;
    std::vector<std::string> order;
    HostIPC primary(60s, 5ms);
    // Runs on the processor thread, hence the mutex. m and order are declared before the primary,
    // so the primary is destroyed first and its thread cannot outlive what the lambda refers to.
    primary.startProcessorThread([&](const std::string& r) {
        std::lock_guard lock(m);
        order.push_back(r);
        return r;
    });
    EXPECT_EQ(secondary.waitForResponse("a"), "newest");
    EXPECT_EQ(secondary.waitForResponse("b"), "middle");
    EXPECT_EQ(secondary.waitForResponse("c"), "oldest");
    std::lock_guard lock(m);
    EXPECT_EQ(order, (std::vector<std::string>{"oldest", "middle", "newest"}));
}

TEST_F(HostIPCTest, TimeoutWithdrawsUnclaimedRequest) {
    HostIPC secondary(100ms, 5ms);
    const std::string id = HostIPC::newRequestId();
    secondary.writeRequest(id, "{\"operation\":\"version\"}");
    try {
        (void)secondary.waitForResponse(id);
        FAIL() << "no time-out";
    } catch (const platform::Exception& e) {
        EXPECT_EQ(std::string(e.what()), "IPC timeout waiting for response id=" + id);
    }
    EXPECT_TRUE(names(secondary.reqDir()).empty());

    // A primary started later must not carry it out.
    std::atomic<int> served{0};
    HostIPC primary(60s, 5ms);
    primary.startProcessorThread([&](const std::string& r) {
        ++served;
        return r;
    });
    // If the withdrawn request were still in the folder, it would be older than this one and be
    // served first, making the count 2.
    EXPECT_EQ(secondary.sendAndWait("later"), "later");
    EXPECT_EQ(served.load(), 1);
}

TEST_F(HostIPCTest, PlantedRequestsAreNotServed) {
    HostIPC secondary(10s, 5ms);
    testenv::writeFile(tmp / "outside", "planted-link");
    fs::create_symlink(tmp / "outside", secondary.reqDir() / "link.req");
    // Aged so that a primary that serves the oldest first comes to the link before the genuine
    // request.
    age(secondary.reqDir() / "link.req", 5s);
    testenv::writeFile(secondary.reqDir() / "half.tmp", "planted-half");  // still being written
    bool foreign = ::geteuid() == 0;
    if (foreign) {
        testenv::writeFile(secondary.reqDir() / "foreign.req", "planted-foreign");
        ASSERT_EQ(::chown((secondary.reqDir() / "foreign.req").c_str(), 65534, 65534), 0);
        age(secondary.reqDir() / "foreign.req", 5s);
    }

    std::mutex m;
    std::vector<std::string> seen;
    HostIPC primary(60s, 5ms);
    primary.startProcessorThread([&](const std::string& r) {
        std::lock_guard lock(m);
        seen.push_back(r);
        return r;
    });
    EXPECT_EQ(secondary.sendAndWait("genuine"), "genuine");
    std::this_thread::sleep_for(50ms);  // several more cycles over the planted files
    {
        std::lock_guard lock(m);
        EXPECT_EQ(seen, std::vector<std::string>{"genuine"});
    }
    std::set<std::string> left = names(secondary.reqDir());
    EXPECT_TRUE(left.count("link.req"));
    EXPECT_TRUE(left.count("half.tmp"));
    if (foreign) {
        EXPECT_TRUE(left.count("foreign.req"));
    }
    EXPECT_EQ(testenv::readFile(tmp / "outside"), "planted-link");
    if (!foreign) GTEST_SKIP() << "a file of another owner needs root to plant";
}

TEST_F(HostIPCTest, PlantedReplyLinkIsNotRead) {
    HostIPC secondary(100ms, 5ms);
    testenv::writeFile(tmp / "outside", "{\"success\":true}");
    // Sits exactly where the reply to x is expected, so the waiter meets a matching name and must
    // end with an exception instead of returning the linked text.
    fs::create_symlink(tmp / "outside", secondary.respDir() / "x.resp");
    secondary.writeRequest("x", "{}");
    EXPECT_THROW((void)secondary.waitForResponse("x"), platform::Exception);
    EXPECT_TRUE(fs::is_symlink(secondary.respDir() / "x.resp"));
}

TEST_F(HostIPCTest, StartingPrimaryRemovesStaleFiles) {
    HostIPC secondary(10s, 5ms);
    // One leftover for each state of a request: waiting, claimed and half written. At 120 s they
    // count as stale for the 60 s primary below, while the request written just now must survive
    // the clearing.
    for (const char* n : {"old.req", "old.work", "old.tmp"}) {
        testenv::writeFile(secondary.reqDir() / n, "stale");
        age(secondary.reqDir() / n, 120s);
    }
    testenv::writeFile(secondary.respDir() / "old.resp", "stale");
    age(secondary.respDir() / "old.resp", 120s);
    secondary.writeRequest("fresh", "fresh");

    std::atomic<int> served{0};
    {
        HostIPC primary(60s, 5ms);
        primary.startProcessorThread([&](const std::string& r) {
            ++served;
            return r;
        });
        EXPECT_EQ(secondary.waitForResponse("fresh"), "fresh");
    }  // the processor finishes its cycle
    EXPECT_EQ(served.load(), 1);
    EXPECT_TRUE(names(secondary.reqDir()).empty());
    EXPECT_TRUE(names(secondary.respDir()).empty());
}

TEST_F(HostIPCTest, ManySendersEachGetTheirOwnReply) {
    // Held by pointer so that it can be ended before the folders are checked; the two paths are
    // copied because they are needed after that.
    auto primary = std::make_unique<HostIPC>(60s, 1ms);
    const fs::path requests = primary->reqDir(), responses = primary->respDir();
    std::atomic<int> served{0};
    primary->startProcessorThread([&](const std::string& r) {
        ++served;
        return "re:" + r;
    });
    constexpr int senders = 6, each = 15;
    std::atomic<int> wrong{0};
    std::vector<std::thread> threads;
    for (int s = 0; s < senders; ++s) {
        threads.emplace_back([&, s] {
            HostIPC secondary(30s, 1ms);
            for (int i = 0; i < each; ++i) {
                // Sender 2 sends "2/7" as its eighth request and accepts only "re:2/7", so a reply
                // meant for another sender or turn is counted as wrong; 6 times 15 gives 90 served
                // in total.
                std::string request = std::to_string(s) + "/" + std::to_string(i);
                if (secondary.sendAndWait(request) != "re:" + request) ++wrong;
            }
        });
    }
    for (auto& t : threads) t.join();
    primary.reset();  // the processor finishes its cycle
    EXPECT_EQ(wrong.load(), 0);
    EXPECT_EQ(served.load(), senders * each);
    EXPECT_TRUE(names(requests).empty());
    EXPECT_TRUE(names(responses).empty());
}

// Told to end, a primary lets the request it serves finish within the grace
// it is given; past that, the request goes back to the folder unanswered, its
// late reply is dropped, and the next primary serves it.
TEST_F(HostIPCTest, AStoppedPrimaryFinishesOrHandsBackItsRequest) {
    for (const bool finishes : {true, false}) {
        HostIPC secondary(10s, 5ms);
        std::mutex m;
        std::condition_variable cv;
        bool entered = false, released = false;
        auto primary = std::make_unique<HostIPC>(60s, 5ms);
        primary->startProcessorThread([&](const std::string& r) {
            std::unique_lock lock(m);
            entered = true;
            cv.notify_all();
            // In the finishing round nobody sets released, so the dispatcher simply returns after
            // 100 ms, within the 10 s grace. In the other round it stays here, past the 50 ms
            // grace, until the test releases it; the 30 s only keep a failed test from hanging.
            cv.wait_for(lock, finishes ? 100ms : 30s, [&] { return released; });
            return "first:" + r;
        });
        secondary.writeRequest("x", "request");
        {
            std::unique_lock lock(m);
            // Once the dispatcher has been entered, the request is sure to be claimed; stopping
            // earlier could test an idle primary.
            ASSERT_TRUE(cv.wait_for(lock, 10s, [&] { return entered; }));
        }
        primary->stopServing(finishes ? 10s : 50ms);
        if (finishes) {
            EXPECT_EQ(names(secondary.reqDir()), std::set<std::string>{}) << "finished";
            EXPECT_EQ(secondary.waitForResponse("x"), "first:request");
            continue;
        }
        EXPECT_EQ(names(secondary.reqDir()), std::set<std::string>{"x.req"});
        {
            std::lock_guard lock(m);
            released = true;
        }
        cv.notify_all();
        // Must come after the release: the destructor waits for the dispatcher to return.
        primary.reset();  // the dispatcher returns: its reply goes nowhere
        EXPECT_TRUE(names(secondary.respDir()).empty());
        EXPECT_EQ(testenv::readFile(secondary.reqDir() / "x.req"), "request");

        HostIPC next(60s, 5ms);
        next.startProcessorThread([](const std::string& r) { return "next:" + r; });
        EXPECT_EQ(secondary.waitForResponse("x"), "next:request");
    }
}

TEST_F(HostIPCTest, ProcessorSurvivesRemovedFolders) {
    HostIPC primary(60s, 5ms);
    primary.startProcessorThread(echo);
    // The primary is already running, so its thread has to outlast the errors and pick up the new
    // folders by path.
    fs::remove_all(tmp / "talvor-host-ipc");
    std::this_thread::sleep_for(30ms);  // cycles fail while the folders are gone
    HostIPC secondary(10s, 5ms);        // makes them again
    EXPECT_EQ(secondary.sendAndWait("back"), "reply:back");
}

TEST_F(HostIPCTest, RejectsIdsThatAreNotPlainNames) {
    HostIPC secondary(100ms, 5ms);
    // "../x" would put x.req one level above the requests folder. The explicit length 3 keeps the
    // zero byte in the last id, which a C path would cut to "a".
    for (const std::string& id : std::vector<std::string>{"", ".", "..", "../x", "a/b", std::string("a\0b", 3)}) {
        EXPECT_THROW(secondary.writeRequest(id, "{}"), platform::Exception) << id;
        EXPECT_THROW((void)secondary.waitForResponse(id), platform::Exception) << id;
    }
    EXPECT_TRUE(names(secondary.reqDir()).empty());
    EXPECT_FALSE(fs::exists(tmp / "talvor-host-ipc" / "x.req"));
}

TEST_F(HostIPCTest, RefusesForeignFolder) {
    fs::create_directory(tmp / "talvor-host-ipc");
    fs::permissions(tmp / "talvor-host-ipc", fs::perms::all);
    EXPECT_THROW(HostIPC(1s, 5ms), platform::Exception);
}

TEST(HostIPCId, IsRandomVersion4Uuid) {
    std::string a = HostIPC::newRequestId(), b = HostIPC::newRequestId();
    EXPECT_NE(a, b);
    // An assertion that returns, because the indexing below needs all 36 characters: groups of 8,
    // 4, 4, 4 and 12 with dashes at 8, 13, 18 and 23.
    ASSERT_EQ(a.size(), 36u);
    for (std::size_t i : {8u, 13u, 18u, 23u}) EXPECT_EQ(a[i], '-');
    EXPECT_EQ(a[14], '4');
    EXPECT_NE(std::string("89ab").find(a[19]), std::string::npos);
}

TEST_F(HostIPCTest, SettingsShortenTheWaitAndRejectNonsense) {
    // The property is shared by the whole process, so it is removed at the end; otherwise the last
    // bad value would reach later users of fromSettings.
    platform::SystemProperties::set("talvor-ipc-timeout-ms", "60");
    {
        auto secondary = HostIPC::fromSettings();
        secondary->writeRequest("s", "{}");
        EXPECT_THROW((void)secondary->waitForResponse("s"), platform::Exception);  // in 60 ms, not 300 s
    }
    for (const char* bad : {"", "abc", "0", "-5", "10x"}) {
        platform::SystemProperties::set("talvor-ipc-timeout-ms", bad);
        EXPECT_THROW((void)HostIPC::fromSettings(), platform::Exception) << bad;
    }
    platform::SystemProperties::remove("talvor-ipc-timeout-ms");
}
