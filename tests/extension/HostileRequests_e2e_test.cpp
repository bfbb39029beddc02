// What a hostile page can send: each request is answered or refused within a
// coarse bound, with memory bounded by the frame, and without a log line the
// host did not write.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <optional>
#include <string>

#include "support/HostProcess.hpp"
#include "support/TestEnv.hpp"

using namespace std::chrono_literals;
using testenv::HostProcess;

namespace {

// ThreadSanitizer keeps several bytes of shadow for each byte the host
// touches; the bound scales with it.
#if defined(__SANITIZE_THREAD__)
constexpr long SHADOW = 5;
#else
constexpr long SHADOW = 1;
#endif

const std::string VERSION_REPLY = R"({"success":true,"version":"1.3.5"})";
// What a forged line would start with; the host's own lines carry today's date.
const std::string FORGED = "1999/01/01 00:00:00: ";

struct Hostile {
    const char* name;
    std::string frame;
    std::optional<std::string> reply;  // absent: refused, the loop ends
    std::string logged;                // a log line that shows how it was handled
};

std::string manyKeys() {
    std::string text = "{";
    for (int i = 0; i < 100000; ++i) text += "\"k" + std::to_string(i) + "\":\"\",";
    return text + R"("operation":"version"})";
}

std::vector<Hostile> cases() {
    const std::string longHex = "0x" + std::string(1000000, 'f');
    const std::string forged = "1\\r\\n" + FORGED + "FORGED\\n";
    return {
        {"ObjectOf100000Keys", manyKeys(), VERSION_REPLY, "Sending Version : 34"},
        {"SignWithAMillionHexDigits",
         R"({"operation":"sign","contentBase64":"QQ==","serial":")" + longHex + "\"}",
         R"({"success":false,"message":"Serial )" + longHex + R"( de certificado inexistente"})",
         "Error getting private key for serial : " + longHex},
        {"FindAMillionHexDigits", R"({"operation":"getCertBySerial","serial":")" + longHex + "\"}",
         R"({"certificates":[],"success":true})", "Executing loadCertsFromKeystore"},
        {"EightMebibytesOfBrackets", std::string(8 << 20, '['), std::nullopt,
         "Error : JSON nested deeper than 64 levels"},
        {"DeepObjectInAValue",
         [] {
             std::string t = R"({"operation":"version","x":)";
             for (int i = 0; i < 200000; ++i) t += R"({"a":)";
             return t;
         }(),
         std::nullopt, "Error : JSON nested deeper than 64 levels"},
        {"LineBreaksInASerial",
         R"({"operation":"sign","contentBase64":"QQ==","serial":")" + forged + "\"}",
         R"({"success":false,"message":"Serial 1\r\n)" + FORGED + R"(FORGED\n de certificado inexistente"})",
         "Consultando certificado com serial : 1\\r\\n" + FORGED + "FORGED\\n"},
        {"LineBreaksInACpf", R"({"operation":"getCertByCPF","cpf":")" + forged + "\"}",
         R"({"certificates":[],"success":true})", "Executing loadCertsFromKeystore"},
        {"LineBreaksBetweenTokens", "{\r\n\"operation\":\"version\",\r\n\"x\":\"" + FORGED + "\"\n}", VERSION_REPLY,
         "Host received {\\r\\n\"operation\":\"version\",\\r\\n\"x\":\"" + FORGED + "\"\\n}"},
    };
}

class HostileRequests : public ::testing::Test {
protected:
    HostProcess::Options options() const {
        HostProcess::Options o;
        o.env = {{"XDG_RUNTIME_DIR", runtime.path().string()}, {"HOME", runtime.path().string()}};
        o.unsetEnv = {"TALVOR_FORCE_PKCS11"};
        // Freed memory is reused, so the peak is what the host holds at once.
        const char* asan = std::getenv("ASAN_OPTIONS");
        o.env["ASAN_OPTIONS"] = std::string(asan ? asan : "") + ":quarantine_size_mb=0";
        return o;
    }
    // The reply of a host to `frame` (absent when it ended instead), how
    // long it took and the host's peak memory meanwhile.
    struct Served {
        std::optional<std::string> reply;
        std::chrono::milliseconds took;
        long peakKb = 0;
    };
    Served serve(const std::string& frame) {
        HostProcess host(options());
        host.send(R"({"operation":"version"})");
        EXPECT_EQ(host.receive(), VERSION_REPLY);  // started and in its loop
        Served out;
        const auto start = std::chrono::steady_clock::now();
        host.send(frame);
        // A host that refuses ends at once: its peak is read until it goes.
        while (std::chrono::steady_clock::now() - start < 20s) {
            if (auto kb = host.memoryPeakKb()) out.peakKb = std::max(out.peakKb, *kb);
            out.reply = host.receive(2ms);
            if (out.reply || host.outputEnded()) break;
        }
        out.took = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start);
        host.closeInput();
        EXPECT_EQ(host.wait(20s), 0);
        return out;
    }
    std::string log() const { return testenv::readFile(runtime / "hostlog.txt"); }

    testenv::TempDir runtime;
};

}  // namespace

TEST_F(HostileRequests, EachIsAnsweredOrRefusedPromptlyWithBoundedMemory) {
    const long baseline = serve(R"({"operation":"version"})").peakKb;
    for (const Hostile& c : cases()) {
        const Served served = serve(c.frame);
        EXPECT_EQ(served.reply, c.reply) << c.name;
        // Unbounded, these took 17 s and more; the margin is for sanitiser
        // builds on a loaded machine, not for the host.
        EXPECT_LT(served.took, 10s) << c.name;
        const long frameKb = static_cast<long>(c.frame.size() / 1024) + 1;
        EXPECT_LT(served.peakKb - baseline, SHADOW * (16 * frameKb + 4096))
            << c.name << ": peak " << served.peakKb << " KiB, baseline " << baseline << " KiB";
        EXPECT_NE(log().find(": " + c.logged + "\r\n"), std::string::npos) << c.name;
    }
    // Every entry is one line of the host's own: its time stamp, ": ", text.
    const std::string text = log();
    for (std::size_t at = 0; at < text.size();) {
        const std::size_t end = text.find("\r\n", at);
        ASSERT_NE(end, std::string::npos) << "unterminated last line";
        const std::string_view line(text.data() + at, end - at);
        const bool stamped = line.size() > 21 && line[4] == '/' && line[7] == '/' && line[10] == ' ' &&
                             line[13] == ':' && line[16] == ':' && line.substr(19, 2) == ": ";
        EXPECT_TRUE(stamped && line.find_first_of("\r\n") == std::string_view::npos && !line.starts_with(FORGED))
            << line.substr(0, 200);
        at = end + 2;
    }
}
