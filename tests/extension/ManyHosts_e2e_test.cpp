// Hosts as a browser starts them: one per port or one-shot message, many at
// once, each ending when its caller is done. Whoever is primary goes, the
// others take over; every request is answered once, to its own caller.
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>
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

// The hosts share one runtime folder and one home, so they compete for the same request folders
// and sign with the same key. Answers are checked twice: by the operation id they carry, and by
// verifying each signature over the content that its own host sent.
TEST(ManyHosts, TwentyStartedAtOnceEachGetTheirOwnSignatures) {
    testenv::TempDir runtime, home;
    const fs::path db = home.path() / ".pki" / "nssdb";
    testenv::nssCreate(db);
    const fs::path set = testenv::icpPki();
    testenv::nssImportP12(db, set / "person-a1.p12");
    const std::string serial =
        platform::X509Certificate::fromPem(testenv::readFile(set / "person-a1.pem"))->getSerialNumber().toDecimal();

    constexpr int hosts = 20, each = 3;
    std::vector<std::unique_ptr<HostProcess>> running;
    for (int h = 0; h < hosts; ++h) {
        fs::create_directories(runtime / ("h" + std::to_string(h)));
        HostProcess::Options o;
        o.env = {{"XDG_RUNTIME_DIR", runtime.path().string()}, {"HOME", home.path().string()}};
        o.unsetEnv = {"TALVOR_FORCE_PKCS11"};
        // The runtime folder is common, but talvor-dir is separate for each host. The time-out of
        // 60000 ms leaves room for a request that waits behind many others.
        o.args = {"-Dtalvor-dir=" + (runtime / ("h" + std::to_string(h))).string(), "-Dtalvor-ipc-timeout-ms=60000"};
        running.push_back(std::make_unique<HostProcess>(o));
    }
    const auto content = [](int h, int k) { return "host " + std::to_string(h) + " request " + std::to_string(k); };
    // Everything is sent before any reply is read, so up to 60 requests are under way together.
    // Reading inside this loop would make the hosts take turns.
    for (int h = 0; h < hosts; ++h) {
        for (int k = 0; k < each; ++k) {
            running[h]->send(nlohmann::json{{"operation", "sign"},
                                            {"serial", serial},
                                            {"contentBase64", platform::base64::encode(
                                                                  content(h, k), platform::base64::Layout::Standard)},
                                            {"id_operation", std::to_string(h) + "-" + std::to_string(k)}}
                                 .dump());
        }
        // Input ends while replies are still due, so a host has to finish its pending requests
        // before it exits.
        running[h]->closeInput();
    }

    // Collects one shell command: the public key is extracted first, then 60 checks are joined
    // with &&, so a single failure makes the final status non-zero.
    std::string verify = "openssl x509 -in " + shellQuote((set / "person-a1.pem").string()) + " -pubkey -noout > " +
                         shellQuote((runtime / "pub.pem").string());
    for (int h = 0; h < hosts; ++h) {
        for (int k = 0; k < each; ++k) {
            const auto reply = running[h]->receive(60s);
            ASSERT_TRUE(reply) << "host " << h << " request " << k;
            const auto parsed = nlohmann::json::parse(*reply);
            ASSERT_EQ(parsed.value("success", false), true) << *reply;
            // Replies are expected in the order sent: the third one of host 7 must carry "7-2".
            EXPECT_EQ(parsed.value("id_operation", ""), std::to_string(h) + "-" + std::to_string(k)) << *reply;
            const std::string name = (runtime / (std::to_string(h) + "-" + std::to_string(k))).string();
            testenv::writeFile(name + ".txt", content(h, k));
            const auto signature = platform::base64::decode(parsed.value("signedContent", ""));
            testenv::writeFile(name + ".sig", std::string(signature.begin(), signature.end()));
            // The requests name no cryptAlg, so this also pins SHA-256 as the default.
            verify += " && openssl dgst -sha256 -verify " + shellQuote((runtime / "pub.pem").string()) +
                      " -signature " + shellQuote(name + ".sig") + " " + shellQuote(name + ".txt") + " >/dev/null";
        }
        EXPECT_EQ(running[h]->wait(60s), 0) << "host " << h;
        // After its three replies a host must have written nothing more.
        EXPECT_EQ(running[h]->pendingOutput(), "") << "host " << h;
    }
    const auto verified = testenv::run(verify);
    EXPECT_EQ(verified.status, 0) << verified.output;
    // All hosts have exited by now, so a file left here would have no owner to collect it.
    for (const char* folder : {"requests", "responses"})
        EXPECT_TRUE(fs::is_empty(runtime / "talvor-host-ipc" / folder)) << folder;
}
