#pragma once

#include <memory>

namespace kor::test {

// A client of the X display of $DISPLAY that types through XTest and checks whether the keyboard
// could be grabbed; Xlib
// stays inside its source file (its macros clash with Qt's and GoogleTest's names).
class XKeyboard {
  public:
    XKeyboard();
    ~XKeyboard();
    XKeyboard(const XKeyboard&) = delete;
    XKeyboard& operator=(const XKeyboard&) = delete;

    bool connected() const;
    // Whether this client could grab the keyboard now; a granted grab is given back at once.
    bool free();
    // Presses or releases the key of an X key symbol name ("a", "Shift_L") through XTest, as a
    // keyboard would, and returns once the X server has handled it.
    bool key(const char* keysymName, bool press);

  private:
    struct Connection;
    std::unique_ptr<Connection> connection_;
};

}  // namespace kor::test
