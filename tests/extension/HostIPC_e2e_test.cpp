// Forwarding between real host processes: one primary, secondaries beside it.
#include <csignal>
#include <fcntl.h>
#include <sys/file.h>
#include <gtest/gtest.h>

#include <thread>
#include <memory>
#include <nlohmann/json.hpp>
#include <set>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include "support/HostProcess.hpp"
#include "support/TestEnv.hpp"

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using testenv::HostProcess;

namespace {

const std::string VERSION = R"({"operation":"version"})";
const std::string VERSION_REPLY = R"({"success":true,"version":"1.3.5"})";
const std::string INVALIDO = R"({"success":false,"message":"invalido"})";
const std::string IPC_ERROR = R"({"success":false,"message":"ipc_error"})";
const std::string CHECK = "\xC3\xA2\xC5\x93\xE2\x80\x9C";

// Which host is the primary is not configured: it is the one that takes the lock first in the
// shared runtime folder, so the order in which a test starts its hosts and waits for them decides
// the roles.
class HostIPCE2E : public ::testing::Test {
protected:
    // Each instance logs into its own folder; all share one private temp folder.
    std::unique_ptr<HostProcess> start(const std::string& name, const std::string& timeoutMs = "20000") {
        fs::create_directories(tmp / name);
        HostProcess::Options o;
        o.env = {{"XDG_RUNTIME_DIR", tmp.path().string()}, {"HOME", tmp.path().string()}};
        // The long default time-out keeps a slow machine from turning a forwarded request into an
        // error, and lets the tests that wait only 3 s tell a quick answer from a time-out.
        o.args = {"-Dtalvor-dir=" + (tmp / name).string(), "-Dtalvor-ipc-timeout-ms=" + timeoutMs,
                  "-Dtalvor-ipc-poll-ms=5"};
        return std::make_unique<HostProcess>(o);
    }
    // A primary that is in its loop, serving forwarded requests.
    std::unique_ptr<HostProcess> startPrimary() {
        auto p = start("primary");
        // The reply proves that start-up is over and the lock is taken. Without this wait a host
        // started next could win the lock and the roles would swap.
        p->send(VERSION);
        EXPECT_TRUE(p->receive().has_value());
        return p;
    }
    std::string logOf(const std::string& name) { return testenv::readFile(tmp / name / "hostlog.txt"); }
    fs::path ipcDir() const { return tmp.path() / "talvor-host-ipc"; }
    static std::set<std::string> names(const fs::path& dir) {
        std::set<std::string> out;
        for (const auto& e : fs::directory_iterator(dir)) out.insert(e.path().filename().string());
        return out;
    }
    // Ids of the "IPC request <id>: ..." lines of a log, in order.
    static std::vector<std::string> servedIds(const std::string& log) {
        // For a log with ": IPC request abc: ..." at index 19, the tag is 14 characters long, so
        // the id starts at 33 and runs to the next colon, giving "abc". The search resumes one
        // character further on, and an id must hold no colon itself.
        std::vector<std::string> ids;
        const std::string tag = ": IPC request ";
        for (auto at = log.find(tag); at != std::string::npos; at = log.find(tag, at + 1)) {
            auto from = at + tag.size();
            ids.push_back(log.substr(from, log.find(':', from) - from));
        }
        return ids;
    }

    testenv::TempDir tmp;
};

}  // namespace

TEST_F(HostIPCE2E, SecondaryRelaysThePrimarysReplies) {
    auto primary = start("primary");
    // 27 characters before the padding, 150 of padding and 2 after it make 179, well over the 100
    // that the log check below expects to be kept.
    const std::string longRequest = R"({"operation":"nada","pad":")" + std::string(150, 'p') + "\"}";
    std::vector<std::string> direct;
    for (const std::string& request : {VERSION, longRequest}) {
        primary->send(request);
        direct.push_back(primary->receive().value_or("<none>"));
    }
    EXPECT_EQ(direct[0], VERSION_REPLY);

    auto secondary = start("secondary");
    secondary->send(VERSION);
    EXPECT_EQ(secondary->receive(), direct[0]);
    secondary->send(longRequest);
    EXPECT_EQ(secondary->receive(), direct[1]);

    // What would end the primary's own loop comes back as an error reply, and
    // the primary serves on.
    secondary->send("not json");
    const std::string failed = secondary->receive().value_or("");
    EXPECT_TRUE(failed.starts_with(R"({"success":false,"message":"error","details":")")) << failed;
    // With exceptions off, a text that is not JSON gives a discarded value, which is no object, so
    // the && stops before the lookup by key.
    auto parsed = nlohmann::json::parse(failed, nullptr, false);
    EXPECT_TRUE(parsed.is_object() && parsed["details"].is_string()) << failed;
    secondary->send(VERSION);
    EXPECT_EQ(secondary->receive(), direct[0]);

    for (const fs::path& dir : {ipcDir(), ipcDir() / "requests", ipcDir() / "responses"}) {
        struct stat st{};
        ASSERT_EQ(::lstat(dir.c_str(), &st), 0) << dir;
        EXPECT_EQ(st.st_mode & 07777, 0700u) << dir;
    }

    secondary->closeInput();
    primary->closeInput();
    EXPECT_EQ(secondary->wait(), 0);
    EXPECT_EQ(primary->wait(), 0) << primary->errorOutput();  // the processor thread does not hold it up

    const std::string plog = logOf("primary"), slog = logOf("secondary");
    EXPECT_NE(plog.find("\xC3\xA2\xC5\x93\xE2\x80\x9C IPC Processor thread started\r\n"), std::string::npos);
    EXPECT_NE(plog.find("\xC3\xA2\xC5\x93\xE2\x80\x9C IPC mode enabled for primary\r\n"), std::string::npos);
    EXPECT_EQ(slog.find("IPC mode enabled"), std::string::npos);
    // Exactly the first 100 characters followed by the line end: the opening 27 and 73 of the
    // padding.
    EXPECT_NE(plog.find(": " + longRequest.substr(0, 100) + "\r\n"), std::string::npos);
    // Four went through the folder: version, the long request, the broken text and version again.
    // The primary's own two came over its input and have no such line.
    EXPECT_EQ(servedIds(plog).size(), 4u);
    EXPECT_TRUE(names(ipcDir() / "requests").empty());
    EXPECT_TRUE(names(ipcDir() / "responses").empty());
}

TEST_F(HostIPCE2E, ManySecondariesEachGetTheirOwnReplies) {
    auto primary = startPrimary();
    constexpr int secondaries = 4, each = 12;
    // Each secondary sends its own mix, so a reply that reached the wrong
    // caller, or none, or twice, breaks that caller's sequence.
    auto requestOf = [](int s, int i) {
        // For secondary 1, requests 2, 5, 8 and 11 ask for the version and the other eight send
        // "op1", so the sequence of replies differs between neighbours.
        return (i + s) % 3 == 0 ? VERSION : R"({"operation":"op)" + std::to_string(s) + "\"}";
    };
    std::vector<std::unique_ptr<HostProcess>> hosts;
    for (int s = 0; s < secondaries; ++s) hosts.push_back(start("s" + std::to_string(s)));
    for (int i = 0; i < each; ++i)
        for (int s = 0; s < secondaries; ++s) hosts[s]->send(requestOf(s, i));

    for (int s = 0; s < secondaries; ++s) {
        for (int i = 0; i < each; ++i) {
            const std::string expected = requestOf(s, i) == VERSION ? VERSION_REPLY : INVALIDO;
            EXPECT_EQ(hosts[s]->receive(), expected) << "secondary " << s << " request " << i;
        }
        hosts[s]->closeInput();
        EXPECT_EQ(hosts[s]->wait(), 0);
        EXPECT_EQ(hosts[s]->pendingOutput(), "");
    }
    primary->closeInput();
    EXPECT_EQ(primary->wait(), 0);

    std::vector<std::string> ids = servedIds(logOf("primary"));
    EXPECT_EQ(ids.size(), std::size_t{secondaries * each});
    // As many distinct ids as lines means that no request was served twice.
    EXPECT_EQ(std::set<std::string>(ids.begin(), ids.end()).size(), ids.size());
    EXPECT_TRUE(names(ipcDir() / "requests").empty());
    EXPECT_TRUE(names(ipcDir() / "responses").empty());
}

TEST_F(HostIPCE2E, ASecondaryWhosePrimaryHasGoneBecomesThePrimary) {
    const std::pair<const char*, int> ends[] = {{"input closed", 0}, {"killed", SIGKILL}, {"terminated", SIGTERM}};
    for (const auto& [how, signal] : ends) {
        auto primary = startPrimary();
        auto secondary = start("secondary");
        secondary->send(VERSION);
        EXPECT_EQ(secondary->receive(), VERSION_REPLY) << how;
        // The primary deletes its claimed copy only after the reply is out: let
        // it finish that cycle, so a kill leaves nothing of it behind.
        for (int i = 0; i < 500 && !names(ipcDir() / "requests").empty(); ++i) std::this_thread::sleep_for(10ms);
        if (signal) {
            primary->kill(signal);
        } else {
            primary->closeInput();
        }
        // A host ended by a signal is expected to give 128 plus its number: 137 for SIGKILL, 143
        // for SIGTERM.
        EXPECT_EQ(primary->wait(), signal ? 128 + signal : 0) << how;

        // Its next request is its own to serve, and it serves the others'.
        // (A takeover takes well under a millisecond; the bound is for slow
        // builds.)
        const auto asked = std::chrono::steady_clock::now();
        secondary->send(R"({"operation":"nada"})");
        EXPECT_EQ(secondary->receive(3s), INVALIDO) << how;
        EXPECT_LT(std::chrono::steady_clock::now() - asked, 1s) << how;
        auto third = start("third");
        third->send(VERSION);
        EXPECT_EQ(third->receive(), VERSION_REPLY) << how;
        third->closeInput();
        secondary->closeInput();
        EXPECT_EQ(third->wait(), 0);
        EXPECT_EQ(secondary->wait(), 0);

        const std::string slog = logOf("secondary");
        EXPECT_NE(slog.find(CHECK + " Single instance lock adquirido com sucesso\r\n"), std::string::npos) << how;
        EXPECT_NE(slog.find(CHECK + " IPC Processor thread started\r\n"), std::string::npos) << how;
        EXPECT_EQ(servedIds(slog).size(), 1u) << how;  // the third's; its own it served directly
        EXPECT_EQ(logOf("third").find("Single instance lock adquirido"), std::string::npos) << how;
        EXPECT_EQ(names(ipcDir() / "requests"), std::set<std::string>{}) << how;
        EXPECT_EQ(names(ipcDir() / "responses"), std::set<std::string>{}) << how;
        // The next round uses the same folder names and counts lines in the secondary's log, so
        // that log must start empty.
        fs::remove_all(tmp / "secondary");
        fs::remove_all(tmp / "third");
    }
}

TEST_F(HostIPCE2E, ARequestClaimedByAPrimaryThatEndedIsNotServedAgain) {
    // The test plays a primary that claims the request and ends without a
    // reply; the secondary then holds the lock and answers at once.
    const fs::path requests = ipcDir() / "requests";
    fs::create_directories(requests);
    // create_directories leaves the modes to the umask, while a host refuses a folder open to
    // everyone, so both are narrowed to the owner.
    fs::permissions(ipcDir(), fs::perms::owner_all);
    fs::permissions(requests, fs::perms::owner_all);
    // O_CLOEXEC matters here: a flock belongs to the open file, so a host that inherited the
    // descriptor would keep the lock held after the test closes its own copy.
    const int lock = ::open((tmp / "talvor-host.lock").c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    ASSERT_GE(lock, 0);
    // Taken before the secondary starts, or that host would become the primary at once. LOCK_NB
    // makes a lock held elsewhere fail the test instead of hanging it.
    ASSERT_EQ(::flock(lock, LOCK_EX | LOCK_NB), 0);

    auto secondary = start("secondary");
    secondary->send(VERSION);
    std::string claimed;
    // Waits up to 5 s for the request file, well inside the secondary's 20 s time-out. "abc.req"
    // gives the id "abc"; other names are passed over.
    for (int i = 0; i < 500 && claimed.empty(); ++i) {
        for (const std::string& name : names(requests))
            if (name.ends_with(".req")) claimed = name.substr(0, name.size() - 4);
        if (claimed.empty()) std::this_thread::sleep_for(10ms);
    }
    ASSERT_FALSE(claimed.empty());
    // The rename is the claim, and it has to come before the lock is released. The other way round
    // the secondary could take over with its request still unclaimed.
    fs::rename(requests / (claimed + ".req"), requests / (claimed + ".work"));
    ::close(lock);

    // The claimed request may already have been carried out, so the new primary reports an error
    // instead of running it again. Three seconds is far below the time-out, so the reply has to
    // come from the takeover.
    EXPECT_EQ(secondary->receive(3s), IPC_ERROR);
    secondary->send(VERSION);  // and it is the primary from now on
    EXPECT_EQ(secondary->receive(3s), VERSION_REPLY);
    secondary->closeInput();
    EXPECT_EQ(secondary->wait(), 0);
    const std::string slog = logOf("secondary");
    EXPECT_NE(slog.find(": IPC error: Forwarded request id=" + claimed +
                        " was claimed by a primary that ended without a reply\r\n"),
              std::string::npos)
        << slog;
    EXPECT_TRUE(servedIds(slog).empty());
}

TEST_F(HostIPCE2E, PlantedRequestsAreNotServed) {
    auto primary = startPrimary();
    const fs::path requests = ipcDir() / "requests";
    testenv::writeFile(tmp / "outside", VERSION);
    // The link leads to a well-formed request, so its content gives no reason to pass it over; its
    // being a link has to.
    fs::create_symlink(tmp / "outside", requests / "link.req");
    const bool root = ::geteuid() == 0;
    if (root) {
        // Made foreign first: the primary wakes as soon as a file lands.
        testenv::writeFile(tmp / "foreign", VERSION);
        ASSERT_EQ(::chown((tmp / "foreign").c_str(), 65534, 65534), 0);
        fs::rename(tmp / "foreign", requests / "foreign.req");
    }

    auto secondary = start("secondary");
    secondary->send(VERSION);
    // This request is newer than the planted files, so by the time it is answered the primary has
    // had them before it.
    EXPECT_EQ(secondary->receive(), VERSION_REPLY);
    secondary->closeInput();
    primary->closeInput();
    EXPECT_EQ(secondary->wait(), 0);
    EXPECT_EQ(primary->wait(), 0);

    for (const std::string& id : servedIds(logOf("primary"))) EXPECT_TRUE(id != "link" && id != "foreign") << id;
    std::set<std::string> left = names(requests);
    EXPECT_TRUE(left.count("link.req"));
    if (root) {
        EXPECT_TRUE(left.count("foreign.req"));
    }
    EXPECT_TRUE(names(ipcDir() / "responses").empty());
    // Reached after the link checks have run, so a run without root still covers those.
    if (!root) GTEST_SKIP() << "a file of another owner needs root to plant";
}
