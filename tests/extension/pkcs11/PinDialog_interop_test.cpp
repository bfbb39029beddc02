#include <gtest/gtest.h>

#include <cstdlib>

#include "digitalsignatures/extension/ModalPasswordCallbackHandler.hpp"
#include "platform/Exception.hpp"
#include "support/TestEnv.hpp"
#include "support/Xvfb.hpp"

using namespace digitalsignatures::extension;

namespace {

std::string answer(ModalPasswordCallbackHandler& handler) {
    PasswordCallback cb("Digite o PIN do certificado selecionado:", false);
    handler.handle(cb);
    return cb.password ? std::string(cb.password->view()) : "<none>";
}

// One X server for the whole run: the toolkit keeps its connection.
class PinDialogTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { x = new testenv::Xvfb; }
    static void TearDownTestSuite() {
        delete x;
        x = nullptr;
    }
    void SetUp() override { setenv("DISPLAY", x->display().c_str(), 1); }
    static testenv::Xvfb* x;
};
testenv::Xvfb* PinDialogTest::x = nullptr;

TEST_F(PinDialogTest, TakesTheTypedPin) {
    ModalPasswordCallbackHandler handler;
    const auto shot = testenv::binaryDir() / "screenshots" / "pin-dialog.png";
    std::filesystem::create_directories(shot.parent_path());
    std::filesystem::remove(shot);
    x->actOnWindow(ModalPasswordCallbackHandler::TITLE, "xdotool type --delay 30 4321; xwd -root -silent -out '" + shot.string() + ".xwd'; xdotool key Return");
    EXPECT_EQ(answer(handler), "4321");
    testenv::run("python3 '" + (testenv::fixturesDir() / "xwd2png.py").string() + "' '" + shot.string() + ".xwd' '" +
                 shot.string() + "' && rm -f '" + shot.string() + ".xwd'");
    EXPECT_TRUE(std::filesystem::exists(shot));

    // OK on an empty field answers an empty PIN; the caller decides.
    x->actOnWindow(ModalPasswordCallbackHandler::TITLE, "xdotool key Return");
    EXPECT_EQ(answer(handler), "");
}

TEST_F(PinDialogTest, CancelEscapeAndNoDisplayGiveNoPin) {
    ModalPasswordCallbackHandler handler;
    {
        for (const std::string actions : {"xdotool type 99; xdotool key Escape",
                                          "xdotool type 99; xdotool mousemove --window $W 324 104 click 1"}) {
            x->actOnWindow(ModalPasswordCallbackHandler::TITLE, actions);
            try {
                answer(handler);
                FAIL() << actions;
            } catch (const platform::Exception& e) {
                EXPECT_STREQ(e.what(), ModalPasswordCallbackHandler::CANCELED) << actions;
            }
        }
    }
    unsetenv("DISPLAY");
    try {
        answer(handler);
        FAIL();
    } catch (const platform::Exception& e) {
        EXPECT_STREQ(e.what(), ModalPasswordCallbackHandler::NO_DISPLAY);
    }
}

}  // namespace
