/*
 * Runs the host as a real process and signs through its message interface, with the key on a
 * SoftHSM token and the PIN typed into the dialog on a private X server. The fixture puts the
 * certificate, without its key, into the personal store, so that signing has to go to the token.
 * Requests name the certificate by its serial number, and replies are checked with openssl against
 * the original content. The log is read after a host has ended and shows how often a PIN was
 * requested and why a key was refused.
 */
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <openssl/evp.h>

#include "platform/X509Certificate.hpp"
#include "platform/codec/Base64.hpp"
#include "support/HostProcess.hpp"
#include "support/SoftHsm.hpp"
#include "support/TestEnv.hpp"
#include "support/Xvfb.hpp"

using testenv::HostProcess;

namespace {

const std::string PIN = "123456";
const std::string TITLE = "Login / PIN";
// The reply's text keeps its mis-decoded accent, as the extension knows it.
const std::string NO_KEY = "{\"success\":false,\"message\":\"Chave privada do certificado inacess\xC3\x83\xC2\xADvel\"}";

// The host with an A3 certificate in the personal store (no key there) and
// its key on a SoftHSM2 token, a private X server for the PIN dialog.
class TokenE2e : public ::testing::Test {
protected:
    void SetUp() override {
        hsm.token("tok", PIN);
        hsm.keyCert("tok", PIN, "alice");
        const auto db = home.path() / ".pki" / "nssdb";
        std::filesystem::create_directories(db);
        // The database is created with an empty password, so opening it needs no prompt of its
        // own. The second command imports the certificate alone, with no trust flags.
        auto r = testenv::run("certutil -N -d sql:" + db.string() + " --empty-password && certutil -A -d sql:" +
                              db.string() + " -n alice -t ,, -i " + hsm.certPem("alice").string());
        ASSERT_EQ(r.status, 0) << r.output;
        const auto der = testenv::readFile(hsm.certDer("alice"));
        // Requests carry the serial number as decimal text, so it is converted once here.
        serial = platform::X509Certificate::fromDer(std::vector<std::uint8_t>(der.begin(), der.end()))
                     ->getSerialNumber()
                     .toDecimal();
    }

    // HOME points at the folder holding .pki/nssdb, so the host uses the test's personal store and
    // not the user's. Hosts started from these options share the same runtime folder, display and
    // token.
    HostProcess::Options options() const {
        HostProcess::Options o;
        o.env = {{"XDG_RUNTIME_DIR", home.path().string()},
                 {"HOME", home.path().string()},
                 {"DISPLAY", x.display()},
                 {"SOFTHSM2_CONF", (hsm.dir() / "softhsm2.conf").string()},
                 {"PKCS11_DLL_PATH", hsm.module()}};
        o.workDir = home.path();
        return o;
    }
    std::string log() const { return testenv::readFile(home.path() / "hostlog.txt"); }
    // Content mode, or with a hash given hash mode ("onlyEncrypt").
    std::string sign(HostProcess& host, const std::string& content, bool hashMode = false) const {
        // The content travels as base64 in both modes, so the raw bytes of a hash fit into the
        // JSON text as well.
        host.send(R"({"operation":"sign","serial":")" + serial + R"(","contentBase64":")" +
                  platform::base64::encode(content, platform::base64::Layout::Standard) + "\"" +
                  (hashMode ? R"(,"onlyEncrypt":"true")" : "") + "}");
        // The long wait leaves time for the dialog to appear and be answered. A host that stays
        // silent gives a text that equals no valid reply.
        return host.receive(std::chrono::seconds(60)).value_or("<no reply>");
    }
    // A reply that reports failure carries no signature to check, so it returns false before the
    // signature field is read.
    bool opensslVerifies(const std::string& reply, const std::string& content) const {
        const auto json = nlohmann::json::parse(reply);
        if (!json.value("success", false)) return false;
        const auto signature = platform::base64::decode(json.at("signedContent").get<std::string>());
        const auto d = hsm.dir();
        testenv::writeFile(d / "content.bin", content);
        testenv::writeFile(d / "sig.bin", std::string(signature.begin(), signature.end()));
        auto r = testenv::run("openssl x509 -in " + hsm.certPem("alice").string() + " -pubkey -noout > " +
                              (d / "pub.pem").string() + " && openssl dgst -sha256 -verify " + (d / "pub.pem").string() +
                              " -signature " + (d / "sig.bin").string() + " " + (d / "content.bin").string());
        return r.status == 0;
    }
    static std::size_t occurrences(const std::string& text, const std::string& what) {
        std::size_t n = 0;
        // The search resumes one character after each hit, so overlapping occurrences count as
        // well: "aa" is found twice in "aaa".
        for (auto at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
        return n;
    }

    testenv::TempDir home;
    testenv::SoftHsm hsm;
    testenv::Xvfb x;
    std::string serial;
};

TEST_F(TokenE2e, SignsOnTheTokenAfterThePinAndReusesTheKey) {
    HostProcess host(options());
    // Arranged before the request, because sign() blocks until the reply comes and the dialog
    // opens in the meantime.
    x.actOnWindow(TITLE, "xdotool type --delay 20 " + PIN + "; xdotool key Return");
    const auto first = sign(host, "primeiro conteudo");
    EXPECT_TRUE(opensslVerifies(first, "primeiro conteudo")) << first << "\n" << log();

    // The cached key signs without a dialog: none would be answered here.
    const auto second = sign(host, "segundo conteudo");
    EXPECT_TRUE(opensslVerifies(second, "segundo conteudo")) << second;
    // A page's own SHA-256 hash, signed in its DigestInfo: the same signature
    // as over the content.
    unsigned char hash[32];
    unsigned int n = 0;
    // The length 8 covers the letters of "terceiro" without the terminating zero, as openssl will
    // hash them from the content file.
    EVP_Digest("terceiro", 8, hash, &n, EVP_sha256(), nullptr);
    // The hash may contain zero bytes, so the string is built from pointer and length. The flag
    // makes the host sign these 32 bytes without hashing them again.
    const auto third = sign(host, std::string(reinterpret_cast<char*>(hash), n), true);
    EXPECT_TRUE(opensslVerifies(third, "terceiro")) << third;
    // Closing the input lets the host end, and waiting for it makes sure that the log is complete
    // before it is read.
    host.closeInput();
    host.wait();

    const auto text = log();
    // Three signatures were made, but only the first one asked for the PIN.
    EXPECT_EQ(occurrences(text, "Requesting PIN for hardware token..."), 1u);
    EXPECT_NE(text.find("    SUCCESS! Private key retrieved from PKCS#11 token"), std::string::npos);
    EXPECT_EQ(text.find(PIN), std::string::npos);
}

TEST_F(TokenE2e, ForwardedRequestGetsThePrimarysDialog) {
    HostProcess primary(options());
    primary.send(R"({"operation":"version"})");
    ASSERT_TRUE(primary.receive());  // in its loop, serving forwarded requests
    auto o = options();
    // The forwarded request is answered only after the PIN has been typed, so the limit is raised
    // to 60000 ms, the same 60 seconds that sign() waits.
    o.args = {"-Dtalvor-ipc-timeout-ms=60000"};
    HostProcess secondary(o);

    x.actOnWindow(TITLE, "xdotool type --delay 20 " + PIN + "; xdotool key Return");
    const auto reply = sign(secondary, "encaminhado");
    EXPECT_TRUE(opensslVerifies(reply, "encaminhado")) << reply << "\n" << log();
    secondary.closeInput();
    secondary.wait();
}

TEST_F(TokenE2e, CancelAndWrongPinLeaveTheKeyInaccessible) {
    struct Case {
        std::string actions;
        std::string logLine;
    } cases[] = {
        {"xdotool key Escape", "PIN request cancelled or failed: Password Callback canceled by user"},
        {"xdotool type 000000; xdotool key Return", "C_Login failed: CKR_PIN_INCORRECT"},
    };
    // A new host for each case starts without a cached key, so the dialog has to appear again.
    // Both cases give the caller the same reply, and only the log tells them apart.
    for (const auto& c : cases) {
        HostProcess host(options());
        x.actOnWindow(TITLE, c.actions);
        EXPECT_EQ(sign(host, "conteudo"), NO_KEY) << c.actions;
        host.closeInput();
        host.wait();
        EXPECT_NE(log().find(c.logLine), std::string::npos) << c.logLine;
    }
}

}  // namespace
