#pragma once

#include <string_view>

#include "ui/logic/MenuModel.h"

namespace kor {

// Mouse actions on the icon the program tells apart.
enum class TrayClick { LeftDoubleClick, RightRelease, Other };

// Receives what happens on the icon; called on the window's thread.
class TrayListener {
  public:
    virtual ~TrayListener() = default;
    virtual void trayClicked(TrayClick click) = 0;
    // An item of the icon's menu was chosen: its command id (menuCommandOf tells what it asks).
    virtual void trayCommand(int commandId) = 0;
};

// The notification-area icon. add() when the icon is there already and remove() when it is
// not change nothing.
class Tray {
  public:
    virtual ~Tray() = default;
    virtual void setListener(TrayListener* listener) = 0;
    virtual void add(std::string_view tip) = 0;
    virtual void remove() = 0;
    // The icon's menu: a menu definition whose first item opens the pop-up that is shown
    // (menu 157 or 162). Replaces the menu held before.
    virtual void setMenu(const MenuDefinition& menu) = 0;
    // Pops the menu up at the pointer; a chosen item comes back through trayCommand.
    virtual void popUpMenu() = 0;
};

}  // namespace kor
