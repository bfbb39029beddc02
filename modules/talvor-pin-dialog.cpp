// The PIN dialog module (interface: platform/dialog/PinDialogModule.h): the
// prompt over a masked field, OK and Cancel; modal, centred, above other
// windows, with the program's logo.
#include <FL/Fl.H>
#include <FL/Fl_Box.H>
#include <FL/Fl_Button.H>
#include <FL/Fl_Double_Window.H>
#include <FL/Fl_Input.H>
#include <FL/Fl_PNG_Image.H>
#include <FL/Fl_Return_Button.H>
#include <FL/Fl_Secret_Input.H>
#include <FL/fl_ask.H>
#include <FL/x.H>

#include <climits>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <mutex>
#include <string>

#include "platform/dialog/PinDialogModule.h"

namespace {

std::mutex& guiMutex() {
    static std::mutex m;
    return m;
}

// FLTK ends the process when it cannot reach the display, so the display is
// tried here first and a missing one is a refusal instead. FLTK keeps its
// connection (and what it caches on it) for the life of the process.
bool openDisplay() {
    const char* name = std::getenv("DISPLAY");
    if (name == nullptr || *name == '\0') return false;
    if (fl_display != nullptr) return true;
    Display* d = XOpenDisplay(nullptr);
    if (d == nullptr) return false;
    XCloseDisplay(d);
    fl_open_display();
    return fl_display != nullptr;
}

// Asks the window manager, if any, to keep the dialog above other windows,
// raises it and gives it the keyboard.
void bringToFront(Fl_Window& window) {
    Window xid = fl_xid(&window);
    if (xid == 0) return;
    XEvent e{};
    e.xclient.type = ClientMessage;
    e.xclient.window = xid;
    e.xclient.message_type = XInternAtom(fl_display, "_NET_WM_STATE", False);
    e.xclient.format = 32;
    e.xclient.data.l[0] = 1;  // add
    e.xclient.data.l[1] = static_cast<long>(XInternAtom(fl_display, "_NET_WM_STATE_ABOVE", False));
    e.xclient.data.l[2] = 0;
    e.xclient.data.l[3] = 1;
    XSendEvent(fl_display, RootWindow(fl_display, fl_screen), False, SubstructureRedirectMask | SubstructureNotifyMask,
               &e);
    XRaiseWindow(fl_display, xid);
    XSetInputFocus(fl_display, xid, RevertToParent, CurrentTime);
    XFlush(fl_display);
}

// The masked field, with nothing of the PIN left behind in FLTK's memory.
// FLTK 1.3 keeps what an edit removes from any input field in one buffer of
// its own, for undo: a PIN typed over or edited would stay there. After every
// event a loose scratch field makes an edit of its own, which overwrites that
// buffer with filler and leaves undo nothing of ours to restore. Both buffers
// are sized up front, so neither is reallocated (a move leaves a copy in freed
// memory).
class PinField final : public Fl_Secret_Input {
public:
    static constexpr int MAX = 256;

    PinField(int x, int y, int w, int h) : Fl_Secret_Input(x, y, w, h), filler_(MAX, ' ') {
        Fl_Group* const group = Fl_Group::current();
        Fl_Group::current(nullptr);
        scratch_ = std::make_unique<Fl_Input>(0, 0, 0, 0);
        Fl_Group::current(group);
        scratch_->maximum_size(MAX);
        maximum_size(MAX);
        replace(0, 0, filler_.data(), MAX);
        replace(0, size(), nullptr, 0);
        scrubUndo();
    }

    int handle(int event) override {
        const int used = Fl_Secret_Input::handle(event);
        scrubUndo();
        return used;
    }

    // Overwrites the whole buffer before the field lets go of it: a PIN
    // typed over leaves its old characters past the new end.
    void wipe() {
        replace(0, size(), filler_.data(), MAX);
        std::memset(const_cast<char*>(value()), 0, static_cast<std::size_t>(size()));
        value("");
        scrubUndo();
    }

private:
    void scrubUndo() {
        scratch_->value(filler_.data(), MAX);
        scratch_->replace(0, MAX, nullptr, 0);
    }

    std::string filler_;
    std::unique_ptr<Fl_Input> scratch_;
};

struct Dialog {
    Fl_Double_Window window{380, 132};
    Fl_Box icon{12, 14, 44, 44, "?"};
    Fl_Box label{68, 12, 300, 24};
    PinField field{68, 40, 300, 26};
    Fl_Return_Button ok{184, 90, 88, 28, fl_ok};
    Fl_Button cancel{280, 90, 88, 28, fl_cancel};
    bool accepted = false;

    Dialog(const char* title, const char* prompt) {
        window.copy_label(title);
        icon.box(FL_THIN_UP_BOX);
        icon.labelfont(FL_TIMES_BOLD);
        icon.labelsize(34);
        icon.color(FL_WHITE);
        icon.labelcolor(FL_BLUE);
        label.copy_label(prompt);
        label.align(FL_ALIGN_LEFT | FL_ALIGN_INSIDE);
        ok.callback([](Fl_Widget*, void* d) { static_cast<Dialog*>(d)->close(true); }, this);
        cancel.callback([](Fl_Widget*, void* d) { static_cast<Dialog*>(d)->close(false); }, this);
        // Closing the window or Escape is a Cancel.
        window.callback([](Fl_Widget*, void* d) { static_cast<Dialog*>(d)->close(false); }, this);
        window.end();
        window.set_modal();
        window.position((Fl::w() - window.w()) / 2, (Fl::h() - window.h()) / 2);
    }

    void close(bool answered) {
        accepted = answered;
        window.hide();
    }
};

}  // namespace

static_assert(PinField::MAX == TALVOR_PIN_DIALOG_MAX);

extern "C" __attribute__((visibility("default"))) int talvor_pin_dialog_ask(
    const talvor_pin_dialog_request* request, char* pin, size_t capacity, size_t* length) {
    // Nothing may unwind into the caller: it is C on this side.
    try {
        std::lock_guard lock(guiMutex());
        if (!openDisplay()) return TALVOR_PIN_DIALOG_NO_DISPLAY;

        Dialog dialog(request->title, request->prompt);
        std::unique_ptr<Fl_PNG_Image> logo;
        if (request->logo_png != nullptr && request->logo_size <= INT_MAX) {
            logo = std::make_unique<Fl_PNG_Image>(nullptr, request->logo_png, static_cast<int>(request->logo_size));
            if (logo->fail() == 0) dialog.window.icon(logo.get());
        }
        if (request->echo) dialog.field.type(FL_NORMAL_INPUT);

        dialog.window.show();
        while (!dialog.window.visible() && dialog.window.shown()) Fl::wait(0.05);
        if (dialog.window.shown()) {
            bringToFront(dialog.window);
            dialog.field.take_focus();
        }
        while (dialog.window.shown()) Fl::wait();
        Fl::flush();

        const auto size = static_cast<size_t>(dialog.field.size());
        const bool accepted = dialog.accepted && size <= capacity;
        if (accepted) {
            std::memcpy(pin, dialog.field.value(), size);
            *length = size;
        }
        dialog.field.wipe();
        return accepted ? TALVOR_PIN_DIALOG_ACCEPTED : TALVOR_PIN_DIALOG_CANCELED;
    } catch (...) {
        return TALVOR_PIN_DIALOG_FAILED;
    }
}
