#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kor {

// What the notification-area icon's menu offers.
enum class TrayCommand { ShowWindow, ExitDriver };

struct TrayMenuItem {
    std::string text;
    int commandId = 0;
    bool operator==(const TrayMenuItem&) const = default;
};

// The tray menu of one language: its pop-up's title and its items in order.
struct TrayMenu {
    std::string title;
    std::vector<TrayMenuItem> items;
    bool operator==(const TrayMenu&) const = default;
};

// The tray menu for the language (nonzero: English). Both languages' command ids lead to the
// same commands.
TrayMenu trayMenuOf(int language);
std::optional<TrayCommand> trayCommandOf(int commandId);

// Mouse actions on the icon the program tells apart.
enum class TrayClick { LeftDoubleClick, RightRelease, Other };

// Receives what happens on the icon; called on the window's thread.
class TrayListener {
  public:
    virtual ~TrayListener() = default;
    virtual void trayClicked(TrayClick click) = 0;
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
    virtual void setMenu(const TrayMenu& menu) = 0;
    // Pops the menu up at the pointer; a chosen item comes back through trayCommand.
    virtual void popUpMenu() = 0;
};

}  // namespace kor
