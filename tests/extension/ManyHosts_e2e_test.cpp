// Hosts as a browser starts them: one per port or one-shot message, many at
// once, each ending when its caller is done. Whoever is primary goes, the
// others take over; every request is answered once, to its own caller.
#include <csignal>
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>
#include <thread>
#include <vector>

#include "platform/X509Certificate.hpp"
#include "platform/codec/Base64.hpp"
#include "support/HostProcess.hpp"
#include "support/IcpPki.hpp"
#include "support/NssDb.hpp"
#include "support/TestEnv.hpp"

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using testenv::HostProcess;
using testenv::shellQuote;

namespace {

// A user's NSS database with an A1 certificate and its key, and the hosts a
// browser starts on it, each logging into a folder of its own.
struct Browser {
    explicit Browser(int perHost) : each(perHost) {
        const fs::path db = home.path() / ".pki" / "nssdb";
        testenv::nssCreate(db);
        testenv::nssImportP12(db, set / "person-a1.p12");
        const std::string verify = "openssl x509 -in " + shellQuote((set / "person-a1.pem").string()) +
                                   " -pubkey -noout > " + shellQuote((runtime / "pub.pem").string());
        EXPECT_EQ(testenv::run(verify).status, 0);
    }
    std::unique_ptr<HostProcess> start(int h) {
        fs::create_directories(runtime / ("h" + std::to_string(h)));
        HostProcess::Options o;
        o.env = {{"XDG_RUNTIME_DIR", runtime.path().string()}, {"HOME", home.path().string()}};
        o.unsetEnv = {"TALVOR_FORCE_PKCS11"};
        o.args = {"-Dtalvor-dir=" + (runtime / ("h" + std::to_string(h))).string(), "-Dtalvor-ipc-timeout-ms=60000"};
        return std::make_unique<HostProcess>(o);
    }
    std::string log(int h) const {
        const fs::path file = runtime / ("h" + std::to_string(h)) / "hostlog.txt";
        return fs::exists(file) ? testenv::readFile(file) : "";
    }
    static std::string content(int h, int k) { return "host " + std::to_string(h) + " request " + std::to_string(k); }
    static std::string operation(int h, int k) { return std::to_string(h) + "-" + std::to_string(k); }
    std::string signRequest(int h, int k) const {
        return nlohmann::json{{"operation", "sign"},
                              {"serial", serial},
                              {"contentBase64", platform::base64::encode(content(h, k), platform::base64::Layout::Standard)},
                              {"id_operation", operation(h, k)}}
            .dump();
    }
    // The shell steps that check one reply's signature with openssl.
    std::string verification(const nlohmann::json& reply, int h, int k) const {
        const std::string name = (runtime / operation(h, k)).string();
        testenv::writeFile(name + ".txt", content(h, k));
        const auto signature = platform::base64::decode(reply.value("signedContent", ""));
        testenv::writeFile(name + ".sig", std::string(signature.begin(), signature.end()));
        return " && openssl dgst -sha256 -verify " + shellQuote((runtime / "pub.pem").string()) + " -signature " +
               shellQuote(name + ".sig") + " " + shellQuote(name + ".txt") + " >/dev/null";
    }
    // Hosts `from` on, each given `each` sign requests and its input closed:
    // every reply comes once, in order, to its own caller, and verifies with
    // openssl; then the hosts end and nothing is left in the exchange.
    void expectEveryReplyOnce(const std::vector<std::unique_ptr<HostProcess>>& running, int from) const {
        std::string verify = "true";
        for (int h = from; h < static_cast<int>(running.size()); ++h) {
            for (int k = 0; k < each; ++k) {
                const auto reply = running[h]->receive(60s);
                ASSERT_TRUE(reply) << "host " << h << " request " << k;
                const auto parsed = nlohmann::json::parse(*reply);
                ASSERT_EQ(parsed.value("success", false), true) << "host " << h << " request " << k << ": " << *reply;
                EXPECT_EQ(parsed.value("id_operation", ""), operation(h, k)) << *reply;
                verify += verification(parsed, h, k);
            }
            EXPECT_EQ(running[h]->wait(60s), 0) << "host " << h;
            EXPECT_EQ(running[h]->pendingOutput(), "") << "host " << h;
        }
        const auto verified = testenv::run(verify);
        EXPECT_EQ(verified.status, 0) << verified.output;
        EXPECT_TRUE(fs::is_empty(runtime / "talvor-host-ipc" / "requests"));
        EXPECT_TRUE(fs::is_empty(runtime / "talvor-host-ipc" / "responses"));
    }

    const int each;  // requests per host
    testenv::TempDir runtime, home;
    const fs::path set = testenv::icpPki();
    const std::string serial =
        platform::X509Certificate::fromPem(testenv::readFile(set / "person-a1.pem"))->getSerialNumber().toDecimal();
};

}  // namespace

TEST(ManyHosts, TwentyStartedAtOnceEachGetTheirOwnSignatures) {
    constexpr int hosts = 20, each = 3;
    Browser browser(each);
    std::vector<std::unique_ptr<HostProcess>> running;
    for (int h = 0; h < hosts; ++h) running.push_back(browser.start(h));
    for (int h = 0; h < hosts; ++h) {
        for (int k = 0; k < each; ++k) running[h]->send(browser.signRequest(h, k));
        running[h]->closeInput();
    }

    browser.expectEveryReplyOnce(running, 0);
}

// The primary told to end while the others' requests stream in: it finishes
// or hands back the one it serves before it lets go of the lock, so every
// other host gets each of its replies, once, and none is an ipc_error.
TEST(ManyHosts, APrimaryTerminatedMidStreamLosesNoForwardedRequest) {
    constexpr int hosts = 20, each = 5;
    Browser browser(each);
    std::vector<std::unique_ptr<HostProcess>> running;
    running.push_back(browser.start(0));
    running[0]->send(R"({"operation":"version"})");
    ASSERT_TRUE(running[0]->receive(60s));  // the primary, in its loop
    for (int h = 1; h < hosts; ++h) running.push_back(browser.start(h));
    for (int h = 1; h < hosts; ++h) {
        for (int k = 0; k < each; ++k) running[h]->send(browser.signRequest(h, k));
        running[h]->closeInput();
    }
    // Mid-stream: some forwarded requests served, most still to come.
    const auto served = [&] {
        const std::string log = browser.log(0);
        std::size_t n = 0;
        for (auto at = log.find(" written\r\n"); at != std::string::npos; at = log.find(" written\r\n", at + 1)) ++n;
        return n;
    };
    for (int i = 0; i < 6000 && served() < 5; ++i) std::this_thread::sleep_for(10ms);
    ASSERT_GE(served(), 5u);
    running[0]->kill(SIGTERM);
    EXPECT_EQ(running[0]->wait(60s), 128 + SIGTERM);

    browser.expectEveryReplyOnce(running, 1);
}
