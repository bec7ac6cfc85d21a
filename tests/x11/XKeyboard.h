#pragma once

#include <memory>

namespace kor::test {

// A client of the X display of $DISPLAY that checks whether the keyboard could be grabbed; Xlib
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

  private:
    struct Connection;
    std::unique_ptr<Connection> connection_;
};

}  // namespace kor::test
