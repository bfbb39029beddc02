// The host on an NSS database with a primary password: the password comes
// from the host's password handler when a key is first wanted.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "digitalsignatures/extension/CacheManager.hpp"
#include "digitalsignatures/extension/TalvorHostExtension.hpp"
#include "platform/codec/Base64.hpp"
#include "support/HostLog.hpp"
#include "support/ScriptedPin.hpp"
#include "support/TestEnv.hpp"

using namespace digitalsignatures::extension;
using json = nlohmann::json;

namespace {

using ScriptedPasswords = testenv::ScriptedPin;

// Every test builds a new certificate database with the command-line tools in its own directory,
// then points HOME at that directory so the host finds it under .pki/nssdb.
class PersonalStorePassword : public ::testing::Test {
protected:
    void SetUp() override {
        const std::string d = runtime.dir().string();
        // With `set -e` the first tool that fails ends the shell, so the status check below covers
        // the whole chain. The fixed serial 4242 is what sign() asks for, and a.pub is kept so the
        // signature can be checked without the host.
        auto r = testenv::run("cd " + d + " && set -e; mkdir -p .pki/nssdb; echo segredo > pw;"
                              " certutil -N -d sql:.pki/nssdb -f pw;"
                              " openssl req -x509 -newkey rsa:2048 -nodes -keyout a.key -out a.pem -subj /CN=Alice"
                              " -days 30 -set_serial 4242;"
                              " openssl pkcs12 -export -in a.pem -inkey a.key -name Alice -passout pass:p -out a.p12;"
                              " pk12util -i a.p12 -d sql:.pki/nssdb -W p -k pw;"
                              " openssl x509 -in a.pem -pubkey -noout > a.pub");
        ASSERT_EQ(r.status, 0) << r.output;
        // HOME is copied into a string before setenv runs, because the pointer from getenv may not
        // survive that change.
        savedHome_ = std::getenv("HOME") ? std::optional<std::string>(std::getenv("HOME")) : std::nullopt;
        ::setenv("HOME", d.c_str(), 1);
        ::unsetenv("TALVOR_FORCE_PKCS11");
    }
    void TearDown() override {
        if (savedHome_) ::setenv("HOME", savedHome_->c_str(), 1);
    }

    // The cache and the host are new on each call, so no key unlocked earlier can spare the
    // password prompt.
    std::string sign(ScriptedPasswords& passwords) {
        CacheManager caches;
        TalvorHostExtension host({caches, {}, &passwords});
        const json request{{"operation", "sign"}, {"serial", "4242"}, {"contentBase64", "Y29udGV1ZG8="}};
        return TalvorHostExtension::process(host, request.dump());
    }

    testenv::HostLog runtime;
    std::optional<std::string> savedHome_;
};

TEST_F(PersonalStorePassword, TheKeySignsAfterThePasswordIsGiven) {
    ScriptedPasswords passwords;
    passwords.answers = {"segredo"};
    const json reply = json::parse(sign(passwords));
    ASSERT_EQ(reply["success"], true) << reply.dump();
    // Comparing the whole list also proves that one prompt was enough; a second one would fail
    // here.
    EXPECT_EQ(passwords.prompts, std::vector<std::string>{"Digite o PIN do certificado selecionado:"});

    // The request names no cryptAlg, so checking with -sha256 also pins the digest used by
    // default.
    const auto signature = platform::base64::decode(reply["signedContent"].get<std::string>());
    testenv::writeFile(runtime / "sig", std::string(signature.begin(), signature.end()));
    testenv::writeFile(runtime / "content", "conteudo");
    auto r = testenv::run("cd " + runtime.dir().string() + " && openssl dgst -sha256 -verify a.pub -signature sig content");
    EXPECT_EQ(r.status, 0) << r.output;
}

TEST_F(PersonalStorePassword, NoPasswordLeavesTheKeyInaccessible) {
    ScriptedPasswords passwords;
    // An empty optional plays the user who cancels the prompt.
    passwords.answers = {std::nullopt};
    EXPECT_EQ(sign(passwords), "{\"success\":false,\"message\":\"Chave privada do certificado inacess\xC3\x83\xC2\xADvel\"}");
    EXPECT_TRUE(runtime.logged("PIN request cancelled or failed: Password Callback canceled by user"));
}

}  // namespace
