#pragma once

#include <memory>
#include <string>

namespace kor::bench {

// Real input on the X display of $DISPLAY through the XTest extension: pointer clicks and key
// presses and releases, each flushed to the server at once. Xlib stays inside its source file.
class XInput {
  public:
    XInput();
    ~XInput();
    XInput(const XInput&) = delete;
    XInput& operator=(const XInput&) = delete;

    // False without a display or without XTest.
    bool ready() const;
    void click(int x, int y);
    // The key that types `keysym` (an X keysym name: "a", "Shift_L"); 0 when there is none.
    unsigned keycodeOf(const std::string& keysym) const;
    void key(unsigned keycode, bool press);
    // Waits until the server has handled everything sent so far.
    void sync();

  private:
    struct Connection;
    std::unique_ptr<Connection> connection_;
};

}  // namespace kor::bench
