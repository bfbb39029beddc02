/*
 * Runs a chain of scripted verifiers and checks its answer, the log lines it writes and how far it
 * got. The fixture turns the log into a vector for the length of a test, and make() registers
 * verifiers in the order of its calls, which is the order the chain runs them in. A verifier gets
 * one line before its call and one with its result, so a missing line tells where a run stopped.
 */
#include "digitalsignatures/cert/CertificateVerifierChain.hpp"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "digitalsignatures/util/AssertionFailedException.hpp"
#include "platform/Log.hpp"
#include "platform/Resources.hpp"

using digitalsignatures::cert::CertificateChain;
using digitalsignatures::cert::CertificateVerifier;
using digitalsignatures::cert::CertificateVerifierChain;
using digitalsignatures::cert::CertificateVerifierPtr;
using digitalsignatures::util::AssertionFailedException;

namespace {

// Answers as told and counts its calls.
class Scripted : public CertificateVerifier {
public:
    enum class Answer { Yes, No, Throw };
    Scripted(std::string name, Answer answer) : name_(std::move(name)), answer_(answer) {}
    bool verify(CertificateChain chain) const override {
        // The check comes before the counter, so a refused chain does not count as a call.
        checkChain(chain);
        ++calls;
        if (answer_ == Answer::Throw) throw std::runtime_error("broken verifier");
        return answer_ == Answer::Yes;
    }
    std::string_view getTypeName() const override { return name_; }
    // Mutable because verify() is const.
    mutable int calls = 0;

private:
    std::string name_;
    Answer answer_;
};

class ChainRun : public ::testing::Test {
protected:
    void SetUp() override {
        // The sink holds this. TearDown has to replace it before the fixture is destroyed, or a
        // later log line would be written into a dead vector.
        platform::log::setSink([this](std::string_view line) { lines.emplace_back(line); });
        // Any certificate would do, since the scripted verifiers answer without looking at its
        // contents.
        certificate = platform::X509Certificate::fromPem(
            *platform::Resources::text("digitalsignatures/cas/keystore/AllCAs.pem"));
    }
    void TearDown() override { platform::log::setSink({}); }

    // The caller and the list share the verifier, so a test can still read its call count after
    // the run.
    std::shared_ptr<Scripted> make(const std::string& name, Scripted::Answer answer) {
        auto v = std::make_shared<Scripted>(name, answer);
        verifiers.push_back(v);
        return v;
    }
    std::vector<platform::X509CertificatePtr> chain() const { return {certificate}; }

    std::vector<std::string> lines;
    std::vector<CertificateVerifierPtr> verifiers;
    platform::X509CertificatePtr certificate;
};

}  // namespace

TEST_F(ChainRun, DebugRunsEveryVerifierAndAnswersFalseOnAnyFailure) {
    make("FirstVerifier", Scripted::Answer::No);
    auto last = make("LastVerifier", Scripted::Answer::Yes);
    // Debug is not switched on here, so running on after a failure is the default. The later
    // success does not repair the answer.
    CertificateVerifierChain run(verifiers);
    EXPECT_FALSE(run.verify(chain()));
    EXPECT_EQ(lines, (std::vector<std::string>{"Verify using FirstVerifier", "Status of FirstVerifier fail",
                                               "Verify using LastVerifier", "Status of LastVerifier ok"}));
    EXPECT_EQ(last->calls, 1);
}

TEST_F(ChainRun, WithoutDebugTheFirstFailureEndsTheRun) {
    make("FirstVerifier", Scripted::Answer::No);
    auto last = make("LastVerifier", Scripted::Answer::Yes);
    CertificateVerifierChain run(verifiers);
    // With debug off the second verifier is neither called nor logged.
    run.setDebug(false);
    EXPECT_FALSE(run.verify(chain()));
    EXPECT_EQ(lines, (std::vector<std::string>{"Verify using FirstVerifier", "Status of FirstVerifier fail"}));
    EXPECT_EQ(last->calls, 0);
}

TEST_F(ChainRun, AllTrueIsTrue) {
    make("A", Scripted::Answer::Yes);
    make("B", Scripted::Answer::Yes);
    EXPECT_TRUE(CertificateVerifierChain(verifiers).verify(chain()));
    // Two verifiers with two lines each.
    EXPECT_EQ(lines.size(), 4u);
}

TEST_F(ChainRun, AFailingVerifierEndsTheRunWithoutItsStatusLine) {
    make("Broken", Scripted::Answer::Throw);
    auto last = make("After", Scripted::Answer::Yes);
    CertificateVerifierChain run(verifiers);
    // The exception reaches the caller unchanged. Debug mode runs on after a false answer but not
    // after an exception, so the second verifier is not reached.
    EXPECT_THROW(run.verify(chain()), std::runtime_error);
    EXPECT_EQ(lines, (std::vector<std::string>{"Verify using Broken"}));
    EXPECT_EQ(last->calls, 0);
}

TEST_F(ChainRun, ArgumentChecks) {
    // Both an empty list and a null entry are refused when the chain is built, not when it is run.
    EXPECT_THROW(CertificateVerifierChain({}), AssertionFailedException);
    EXPECT_THROW(CertificateVerifierChain({nullptr}), AssertionFailedException);
    make("A", Scripted::Answer::Yes);
    CertificateVerifierChain run(verifiers);
    try {
        // The list of verifiers is valid here, so it is the empty certificate chain that fails.
        run.verify({});
        FAIL() << "an empty chain was accepted";
    } catch (const AssertionFailedException& e) {
        EXPECT_STREQ(e.what(), "Objeto sem Conteudo");
    }
    std::vector<platform::X509CertificatePtr> withHole{certificate, nullptr};
    // This calls the verifier directly, which shows that checkChain() itself refuses a null
    // certificate behind a valid one.
    EXPECT_THROW(verifiers[0]->verify(withHole), AssertionFailedException);
    // No verifier was announced, so the empty chain was refused before the first log line.
    EXPECT_TRUE(lines.empty());
}
