/*
 * Holds one Xlib connection to the display named by $DISPLAY for the object's whole life; it is
 * opened in the constructor and closed in the destructor. When opening failed, free and key return
 * false. free grabs the keyboard on the root window and gives a granted grab back at once; key
 * sends one XTest key event. Both sync, so the server has handled the request before they return.
 */
#include "XKeyboard.h"

#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>

namespace kor::test {

struct XKeyboard::Connection {
    Display* display = nullptr;
};

XKeyboard::XKeyboard() : connection_(std::make_unique<Connection>()) {
    connection_->display = XOpenDisplay(nullptr);
}

XKeyboard::~XKeyboard() {
    if (connection_->display) XCloseDisplay(connection_->display);
}

bool XKeyboard::connected() const {
    return connection_->display != nullptr;
}

bool XKeyboard::free() {
    Display* display = connection_->display;
    if (!display) return false;
    const int status = XGrabKeyboard(display, DefaultRootWindow(display), False, GrabModeAsync,
                                     GrabModeAsync, CurrentTime);
    if (status == GrabSuccess) XUngrabKeyboard(display, CurrentTime);
    XSync(display, False);
    return status == GrabSuccess;
}

bool XKeyboard::key(const char* keysymName, bool press) {
    Display* display = connection_->display;
    if (!display) return false;
    const KeySym sym = XStringToKeysym(keysymName);
    // An unknown name (NoSymbol) and a keysym with no key on this keyboard both end as code 0, and
    // both return false.
    const KeyCode code = sym == NoSymbol ? 0 : XKeysymToKeycode(display, sym);
    if (code == 0) return false;
    const bool sent = XTestFakeKeyEvent(display, code, press ? True : False, CurrentTime) != 0;
    XSync(display, False);
    return sent;
}

}  // namespace kor::test
