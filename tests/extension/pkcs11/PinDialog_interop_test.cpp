/*
 * Operates the real PIN dialog on a virtual X server, with xdotool in the role of the user.
 * Actions are arranged first, because handling the callback blocks until the dialog closes. The
 * tests cover the answers a user can give, the two exceptions for a cancelled dialog and a missing
 * display, and whether digits that were typed over remain in the process's memory. That last check
 * scans the process's own memory map with masked search text, so that it does not find itself.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <fcntl.h>
#include <fstream>
#include <sstream>
#include <unistd.h>
#include <vector>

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

// Whether one of `masked` (each byte XOR 0x55, so the test never holds the
// plain text) occurs in this process's writable memory.
bool inWritableMemory(const std::vector<std::string>& masked) {
    std::ifstream maps("/proc/self/maps");
    const int mem = ::open("/proc/self/mem", O_RDONLY | O_CLOEXEC);
    if (mem < 0) throw std::runtime_error("cannot open /proc/self/mem");
    std::vector<char> chunk(1 << 20);
    bool found = false;
    for (std::string line; !found && std::getline(maps, line);) {
        std::istringstream fields(line);
        std::string range, perms;
        fields >> range >> perms;
        // Only mappings that are both readable and writable are scanned, which leaves out string
        // literals and code.
        if (perms.size() < 2 || perms[0] != 'r' || perms[1] != 'w') continue;
        const auto dash = range.find('-');
        const std::uintptr_t from = std::stoull(range.substr(0, dash), nullptr, 16);
        const std::uintptr_t to = std::stoull(range.substr(dash + 1), nullptr, 16);
        // The limit is 1 << 28 bytes, or 256 MiB, so larger mappings are not scanned.
        if (to - from >= (std::uintptr_t{1} << 28)) continue;  // sanitizer shadow and reserves
        // Neighbouring windows overlap by 64 bytes, so a short needle cut by the end of one window
        // lies whole in the next.
        for (std::uintptr_t at = from; !found && at < to; at += chunk.size() - 64) {
            const ssize_t n = ::pread(mem, chunk.data(), std::min<std::uintptr_t>(chunk.size(), to - at),
                                      static_cast<off_t>(at));
            if (n <= 0) break;
            // Masking the copy turns plain digits into the form of the needles. The needles' own
            // memory turns into plain text at the same time and so cannot match itself.
            for (ssize_t i = 0; i < n; ++i) chunk[static_cast<std::size_t>(i)] ^= 0x55;
            const std::string_view seen(chunk.data(), static_cast<std::size_t>(n));
            for (const std::string& needle : masked) found = found || seen.find(needle) != std::string_view::npos;
            // Masked memory here must not be found when this buffer is read.
            std::fill(chunk.begin(), chunk.end(), 0);
        }
    }
    ::close(mem);
    return found;
}

// One X server for the whole run: the toolkit keeps its connection.
class PinDialogTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { x = new testenv::Xvfb; }
    static void TearDownTestSuite() {
        delete x;
        x = nullptr;
    }
    // Set before every test, because the last one removes the variable from the environment.
    void SetUp() override { setenv("DISPLAY", x->display().c_str(), 1); }
    static testenv::Xvfb* x;
};
testenv::Xvfb* PinDialogTest::x = nullptr;

TEST_F(PinDialogTest, TakesTheTypedPin) {
    ModalPasswordCallbackHandler handler;
    const auto shot = testenv::binaryDir() / "screenshots" / "pin-dialog.png";
    std::filesystem::create_directories(shot.parent_path());
    // An old picture is deleted first, so the later check proves that this run produced one.
    std::filesystem::remove(shot);
    // The screen is captured after typing and before Return, while the dialog is still open.
    x->actOnWindow(ModalPasswordCallbackHandler::TITLE, "xdotool type --delay 30 4321; xwd -root -silent -out '" + shot.string() + ".xwd'; xdotool key Return");
    EXPECT_EQ(answer(handler), "4321");
    testenv::run("python3 '" + (testenv::fixturesDir() / "xwd2png.py").string() + "' '" + shot.string() + ".xwd' '" +
                 shot.string() + "' && rm -f '" + shot.string() + ".xwd'");
    EXPECT_TRUE(std::filesystem::exists(shot));

    // OK on an empty field answers an empty PIN; the caller decides.
    x->actOnWindow(ModalPasswordCallbackHandler::TITLE, "xdotool key Return");
    EXPECT_EQ(answer(handler), "");
}

TEST_F(PinDialogTest, APinTypedOverLeavesNoCopyBehind) {
    // A long first try, selected and typed over: FLTK's undo keeps what an
    // edit removes, and a growing field buffer leaves its old copy when moved.
    std::string masked, keys;
    // The literal lies in read-only memory, which the scan passes over, and only masked bytes are
    // put into a writable string.
    for (char c : std::string_view("975318642086420975319753186420")) masked += static_cast<char>(c ^ 0x55);
    // A space before each digit keeps the key list from holding six digits in a row, so the
    // command text cannot be mistaken for a leftover.
    for (char c : masked) keys += std::string(" ") + static_cast<char>(c ^ 0x55);
    std::vector<std::string> pieces;
    // The 30 digits give nine pieces of six, starting at 0, 3, 6 and so on up to 24. Any leftover
    // run of eight digits contains at least one whole piece, so partial copies are found too.
    for (std::size_t at = 0; at + 6 <= masked.size(); at += 3) pieces.push_back(masked.substr(at, 6));
    ModalPasswordCallbackHandler handler;
    x->actOnWindow(ModalPasswordCallbackHandler::TITLE,
                   "xdotool key --delay 20" + keys + " ctrl+a 4 3 2 1; xdotool key Return");
    // The result shows that the first try was replaced. By now the callback is gone, so the scan
    // sees what remains after the dialog has finished.
    EXPECT_EQ(answer(handler), "4321");
    EXPECT_FALSE(inWritableMemory(pieces));
}

TEST_F(PinDialogTest, CancelEscapeAndNoDisplayGiveNoPin) {
    ModalPasswordCallbackHandler handler;
    {
        // Digits are typed before each way of cancelling, so the test also shows that a partly
        // entered PIN is not handed over.
        for (const std::string actions : {"xdotool type 99; xdotool key Escape",
                                          "xdotool type 99; xdotool mousemove --window $W 324 104 click 1"}) {
            x->actOnWindow(ModalPasswordCallbackHandler::TITLE, actions);
            try {
                answer(handler);
                // Reached only if the handler returned normally. FAIL() leaves the test function
                // and does not throw, so the catch below cannot hide it.
                FAIL() << actions;
            } catch (const platform::Exception& e) {
                EXPECT_STREQ(e.what(), ModalPasswordCallbackHandler::CANCELED) << actions;
            }
        }
    }
    // The same handler has already shown dialogs, so it must check for a display on each call and
    // not rely on the toolkit's open connection.
    unsetenv("DISPLAY");
    try {
        answer(handler);
        FAIL();
    } catch (const platform::Exception& e) {
        EXPECT_STREQ(e.what(), ModalPasswordCallbackHandler::NO_DISPLAY);
    }
}

}  // namespace
