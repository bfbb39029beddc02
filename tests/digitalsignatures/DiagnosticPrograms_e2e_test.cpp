// The diagnostic console programs as a user runs them, against the openssl-made
// PKI and loopback servers.
#include <gtest/gtest.h>

#include <filesystem>
#include <stdexcept>

#include "support/IcpPki.hpp"
#include "support/TestEnv.hpp"

namespace {

namespace fs = std::filesystem;

std::string program(const char* name) { return (testenv::binaryDir() / name).string(); }
std::string p12(const std::string& name) { return (testenv::icpPki() / (name + ".p12")).string(); }
bool has(const std::string& output, const std::string& text) { return output.find(text) != std::string::npos; }
// A PKCS#12 of a set certificate that has none, key and certificate only.
std::string makeP12(const testenv::TempDir& dir, const std::string& name) {
    const fs::path set = testenv::icpPki();
    const std::string out = (dir / (name + ".p12")).string();
    const auto made = testenv::run("openssl pkcs12 -export -inkey " + (set / (name + ".key")).string() + " -in " +
                                   (set / (name + ".pem")).string() + " -name " + name + " -passout pass:" +
                                   testenv::kIcpP12Password + " -out " + out);
    if (made.status != 0) throw std::runtime_error(made.output);
    return out;
}
// The store password of the PKI, given as a user gives it.
std::string withPassword(const std::string& command) {
    return std::string("TALVOR_KEYSTORE_PASSWORD=") + testenv::kIcpP12Password + " " + command;
}

TEST(DiagnosticPrograms, VerifySigPolicyParsesEveryEmbeddedPolicyAndList) {
    const fs::path artifacts = testenv::sourceDir() / "resources/digitalsignatures/sign/policy/artifacts";
    bool sawList = false;
    for (const auto& file : fs::directory_iterator(artifacts)) {
        if (file.path().extension() != ".der") continue;
        sawList = sawList || file.path().filename().string().starts_with("LPA");
        const auto result = testenv::run(program("VerifySigPolicy") + " --policy=" + file.path().string());
        EXPECT_EQ(result.status, 0) << file.path() << result.output;
        EXPECT_TRUE(has(result.output, "SEQUENCE of ")) << result.output;
    }
    EXPECT_TRUE(sawList);

    testenv::TempDir dir;
    const std::string whole = testenv::readFile(artifacts / "PA_AD_RT_v2_1.der");
    testenv::writeFile(dir / "cut.der", whole.substr(0, whole.size() - 7));
    const auto cut = testenv::run(program("VerifySigPolicy") + " --policy=" + (dir / "cut.der").string());
    EXPECT_EQ(cut.status, 3) << cut.output;
    EXPECT_TRUE(has(cut.output, "VerifySigPolicy: ")) << cut.output;
    EXPECT_EQ(testenv::run(program("VerifySigPolicy") + " --policy=" + (dir / "absent.der").string()).status, 3);
    EXPECT_EQ(testenv::run(program("VerifySigPolicy")).status, 2);
}

TEST(DiagnosticPrograms, ValidateCertificateCAAgainstTheEmbeddedBundle) {
    testenv::TempDir dir;
    const std::string qaPerson = makeP12(dir, "qa-person");
    const auto good = testenv::run(withPassword(program("ValidateCertificateCA") + " --keystore=" + qaPerson));
    EXPECT_EQ(good.status, 0) << good.output;
    EXPECT_TRUE(has(good.output, "VALID - Issued by ")) << good.output;
    EXPECT_TRUE(has(good.output, "Certificate OK")) << good.output;

    // The password from a file, as the other way to give it.
    testenv::writeFile(dir / "pass", std::string(testenv::kIcpP12Password) + "\n");
    const auto foreign = testenv::run(program("ValidateCertificateCA") + " --keystore=" + p12("person") +
                                      " --keystore-password-file=" + (dir / "pass").string());
    EXPECT_EQ(foreign.status, 1) << foreign.output;
    EXPECT_TRUE(has(foreign.output, "Certificate NOT VALID")) << foreign.output;

    const auto wrong = testenv::run("TALVOR_KEYSTORE_PASSWORD=wrong " + program("ValidateCertificateCA") +
                                    " --keystore=" + qaPerson);
    EXPECT_EQ(wrong.status, 3) << wrong.output;
    // A password on the command line is refused, and so is a store without one.
    EXPECT_EQ(testenv::run(program("ValidateCertificateCA") + " --keystore=" + qaPerson +
                           " --keystore-password=123456").status,
              2);
    EXPECT_EQ(testenv::run("env -u TALVOR_KEYSTORE_PASSWORD " + program("ValidateCertificateCA") +
                           " --keystore=" + qaPerson).status,
              2);
}

}  // namespace
