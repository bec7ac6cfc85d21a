/*
 * Keeps one Xlib display connection in a private Connection struct, opened in the constructor and
 * closed in the destructor, so Xlib types stay out of the header. ready() reports whether both the
 * display and XTest exist. click, key, keycodeOf and sync pass the stored display to Xlib
 * unchecked, so callers test ready() first.
 */
#include "XInput.h"

#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>

namespace kor::bench {

struct XInput::Connection {
    Display* display = nullptr;
    bool xtest = false;
};

XInput::XInput() : connection_(std::make_unique<Connection>()) {
    Display* display = XOpenDisplay(nullptr);
    connection_->display = display;
    if (display == nullptr) return;
    int event = 0, error = 0, major = 0, minor = 0;
    // Only the presence of XTest matters; the event, error and version values it fills in are not
    // kept.
    connection_->xtest = XTestQueryExtension(display, &event, &error, &major, &minor) != 0;
}

XInput::~XInput() {
    if (connection_->display) XCloseDisplay(connection_->display);
}

bool XInput::ready() const {
    return connection_->display != nullptr && connection_->xtest;
}

void XInput::click(int x, int y) {
    Display* d = connection_->display;
    // Screen -1 moves the pointer on the current screen; button 1 pressed then released makes a
    // left click, and XSync waits until the server has handled it.
    XTestFakeMotionEvent(d, -1, x, y, CurrentTime);
    XTestFakeButtonEvent(d, 1, True, CurrentTime);
    XTestFakeButtonEvent(d, 1, False, CurrentTime);
    XSync(d, False);
}

unsigned XInput::keycodeOf(const std::string& keysym) const {
    const KeySym sym = XStringToKeysym(keysym.c_str());
    // An unknown name gives NoSymbol and so 0; XKeysymToKeycode also yields 0 when no key on the
    // keyboard types that symbol.
    if (sym == NoSymbol) return 0;
    return XKeysymToKeycode(connection_->display, sym);
}

void XInput::key(unsigned keycode, bool press) {
    XTestFakeKeyEvent(connection_->display, keycode, press ? True : False, CurrentTime);
    // XFlush only sends the event without waiting, so a run of keys keeps its timing; sync() is
    // the call that waits.
    XFlush(connection_->display);
}

void XInput::sync() {
    XSync(connection_->display, False);
}

}  // namespace kor::bench
