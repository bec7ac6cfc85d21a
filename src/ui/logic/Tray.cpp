#include "ui/logic/Tray.h"

namespace kor {

namespace {

// Menu resources 157 (English) and 162 (Chinese).
constexpr int SHOW_WINDOW_EN = 32801;
constexpr int EXIT_DRIVER_EN = 32800;
constexpr int SHOW_WINDOW_CN = 32837;
constexpr int EXIT_DRIVER_CN = 32838;

}  // namespace

TrayMenu trayMenuOf(int language) {
    if (language != 0) {
        return {"Menu_Tray", {{"Show Window", SHOW_WINDOW_EN}, {"Exit Driver", EXIT_DRIVER_EN}}};
    }
    // The three blanks after 显示窗口 belong to the text.
    return {"托盘菜单", {{"显示窗口   ", SHOW_WINDOW_CN}, {"关闭驱动", EXIT_DRIVER_CN}}};
}

std::optional<TrayCommand> trayCommandOf(int commandId) {
    switch (commandId) {
        case SHOW_WINDOW_EN:
        case SHOW_WINDOW_CN:
            return TrayCommand::ShowWindow;
        case EXIT_DRIVER_EN:
        case EXIT_DRIVER_CN:
            return TrayCommand::ExitDriver;
        default:
            return std::nullopt;
    }
}

}  // namespace kor
