/*
 * Probes real SoftHSM tokens for the slot that holds a given certificate, matching by public key
 * in sessions opened without a PIN. Each test fills tokens through the hsm helper, runs the probe
 * on a module path, and then checks both the returned slot and the lines written to the log. The
 * other cases cover slots that cannot be opened, modules that fail to load or initialise, and a
 * session already logged in within the same process.
 */
#include <gtest/gtest.h>

#include <algorithm>

#include "digitalsignatures/extension/Utils.hpp"
#include "digitalsignatures/extension/pkcs11/PKCS11SlotProbe.hpp"
#include "platform/SystemProperties.hpp"
#include "platform/X509Certificate.hpp"
#include "platform/keystore/pkcs11/Pkcs11KeyStore.hpp"
#include "platform/pkcs11/Pkcs11Module.hpp"
#include "support/SoftHsm.hpp"

using namespace digitalsignatures::extension;
using namespace digitalsignatures::extension::pkcs11;
using platform::pkcs11::Pkcs11Module;

namespace {

const std::string PIN = "123456";

platform::X509CertificatePtr certOf(const std::filesystem::path& der) {
    const auto bytes = testenv::readFile(der);
    return platform::X509Certificate::fromDer(std::vector<std::uint8_t>(bytes.begin(), bytes.end()));
}

// Gives each test its own log folder and its own set of tokens. The property is set before
// Utils::setUp() runs and removed afterwards, so a later test does not inherit this one's folder.
class ProbeTest : public ::testing::Test {
protected:
    void SetUp() override {
        platform::SystemProperties::set("talvor-dir", logDir.path().string());
        Utils::setUp();
    }
    void TearDown() override { platform::SystemProperties::remove("talvor-dir"); }
    std::string log() const { return testenv::readFile(Utils::logPath()); }
    bool logged(const std::string& text) const { return log().find(text) != std::string::npos; }

    // The position of the token with this label among the slots with a token.
    std::size_t positionOf(const std::string& label) {
        auto module = Pkcs11Module::load(hsm.module());
        const auto slots = module->slots(true);
        for (std::size_t i = 0; i < slots.size(); ++i) {
            try {
                auto info = module->tokenInfo(slots[i]);
                // PKCS#11 labels are fixed-size, blank-padded fields without a terminating zero,
                // so the field size has to be passed along.
                if (platform::pkcs11::paddedText(info.label, sizeof info.label) == label) return i;
            } catch (const std::exception&) {
            }
        }
        throw std::runtime_error("no token " + label);
    }

    testenv::TempDir logDir;
    testenv::SoftHsm hsm;
};

TEST_F(ProbeTest, FindsTheTokenByPublicKeyWithoutPin) {
    hsm.token("first", PIN);
    // The first token carries an unrelated certificate, so the probe has to compare keys and
    // cannot settle for the first certificate it meets.
    hsm.junk("first", PIN, 1);
    hsm.token("second", PIN);
    hsm.keyCert("second", PIN, "alice");
    const auto wanted = certOf(hsm.certDer("alice"));

    auto found = PKCS11SlotProbe::discoverCertificateSlotViaCKI(hsm.module(), *wanted);
    ASSERT_TRUE(found);
    EXPECT_EQ(found->position, positionOf("second"));
    auto module = Pkcs11Module::load(hsm.module());
    // Position and slot ID are different numbers: the position indexes the token-present list, and
    // the ID found there is what module calls such as tokenInfo take.
    EXPECT_EQ(found->slotId, module->slots(true).at(found->position));
    const auto info = module->tokenInfo(found->slotId);
    EXPECT_EQ(found->tokenSerial, platform::pkcs11::paddedText(info.serialNumber, sizeof info.serialNumber));

    EXPECT_TRUE(logged("  Slots found: ["));
    EXPECT_TRUE(logged("    Certificate FOUND in slot " + std::to_string(found->position) + " (ID: " +
                       std::to_string(found->slotId) + ")"));
    // The second token holds alice's certificate alone, hence object #1.
    EXPECT_TRUE(logged("    Public key MATCH at object #1: " + wanted->getSubjectName()));

    // A renewed certificate for the same key pair matches too.
    testenv::run("openssl req -new -x509 -days 10 -subj /CN=renewed -key " + hsm.keyPem("alice").string() +
                 " -outform DER -out " + (hsm.dir() / "renewed.der").string());
    EXPECT_TRUE(PKCS11SlotProbe::discoverCertificateSlotViaCKI(hsm.module(), *certOf(hsm.dir() / "renewed.der")));
}

TEST_F(ProbeTest, SkipsSlotsWithoutSessionAndReportsAbsentCertificate) {
    hsm.token("only", PIN);
    hsm.junk("only", PIN, 1);
    // The key pair is made by openssl outside the tokens, so its public key matches none of them.
    testenv::run("openssl req -x509 -newkey rsa:1024 -nodes -subj /CN=elsewhere -keyout /dev/null -outform DER -out " +
                 (hsm.dir() / "other.der").string() + " 2>/dev/null");

    EXPECT_FALSE(PKCS11SlotProbe::discoverCertificateSlotViaCKI(hsm.module(), *certOf(hsm.dir() / "other.der")));
    // SoftHSM's spare, uninitialised slot cannot be opened and is passed over.
    EXPECT_TRUE(logged("    C_OpenSession failed: 0x"));
    EXPECT_TRUE(logged("    Certificate not in this slot"));
}

TEST_F(ProbeTest, LooksAtEveryCertificateObject) {
    hsm.token("many", PIN);
    // With alice's certificate added, the token holds 70 + 1 = 71 objects, the count expected in
    // the log below. A search that stopped after a first small batch would report fewer.
    hsm.junk("many", PIN, 70);
    hsm.keyCert("many", PIN, "alice");
    EXPECT_TRUE(PKCS11SlotProbe::discoverCertificateSlotViaCKI(hsm.module(), *certOf(hsm.certDer("alice"))));
    EXPECT_TRUE(logged("    Found 71 certificate object(s) in public session"));
}

// In PKCS#11 the login state belongs to the whole application, and finalising a module ends every
// session on it. The probe runs on a module that the store is already using, so it must neither
// log out nor finalise it.
TEST_F(ProbeTest, LeavesALoggedInSessionWorking) {
    hsm.token("tok", PIN);
    hsm.keyCert("tok", PIN, "alice");
    platform::Pkcs11KeyStore store("library = " + hsm.module() + "\nslotListIndex = " +
                                   std::to_string(positionOf("tok")) + "\n");
    platform::Secret pin(PIN);
    store.load(&pin);
    auto key = store.getKey("alice", nullptr);
    ASSERT_NE(key, nullptr);
    const std::vector<std::uint8_t> data = {1, 2, 3};
    const auto before = key->sign(platform::SignatureScheme::SHA256_RSA, data);

    ASSERT_TRUE(PKCS11SlotProbe::discoverCertificateSlotViaCKI(hsm.module(), *certOf(hsm.certDer("alice"))));
    // RSA signatures of this scheme are deterministic, so the same key and data must give the same
    // bytes. A lost login would make the call fail instead.
    EXPECT_EQ(key->sign(platform::SignatureScheme::SHA256_RSA, data), before);
}

TEST_F(ProbeTest, ModuleFailuresAreLoggedAndGiveNoSlot) {
    hsm.token("tok", PIN);
    hsm.keyCert("tok", PIN, "alice");
    const auto wanted = certOf(hsm.certDer("alice"));

    const auto garbage = (hsm.dir() / "garbage.so").string();
    // Plain text is no shared library, so this case fails at loading, before any PKCS#11 function
    // can be called.
    testenv::writeFile(garbage, "no library");
    EXPECT_FALSE(PKCS11SlotProbe::discoverCertificateSlotViaCKI(garbage, *wanted));
    EXPECT_TRUE(logged("  CKI discovery failed for " + garbage + ": "));

    // OpenSC with no card reader on the machine has no token to look at.
    EXPECT_FALSE(PKCS11SlotProbe::discoverCertificateSlotViaCKI("/usr/lib/x86_64-linux-gnu/opensc-pkcs11.so", *wanted));
    EXPECT_TRUE(logged("  No slots with token present"));

    // A module whose configuration is gone refuses to initialise.
    const auto broken = (hsm.dir() / "broken.so").string();
    // The copy is a separate file, so the loader maps it as a library of its own with its own
    // state. Its initialisation then reads the changed SOFTHSM2_CONF, whereas the module used
    // above may already be initialised.
    std::filesystem::copy_file(hsm.module(), broken);
    ::setenv("SOFTHSM2_CONF", (hsm.dir() / "missing.conf").c_str(), 1);
    EXPECT_FALSE(PKCS11SlotProbe::discoverCertificateSlotViaCKI(broken, *wanted));
    EXPECT_TRUE(logged("  C_Initialize failed: 0x"));
}

}  // namespace
