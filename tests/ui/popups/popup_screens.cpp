// popup_screens: draws the popups, the warning dialog, the owner-drawn menus and the virtual
// mouse window with a skins folder (default: the build's shipped one) and saves a PNG of each,
// to look at. Run under a virtual X server to also get pictures of the screen (window shapes):
//   xvfb-run -s "-screen 0 1024x768x24" popup_screens [SKINS_DIR] [OUT_DIR]
// With --idle SECONDS [ENTRIES] it instead shows the virtual mouse window with ENTRIES host
// events and feature reports already logged, leaves it idle and prints the CPU time it took.

#include <QApplication>
#include <QCursor>
#include <QDir>
#include <QMouseEvent>
#include <QPixmap>
#include <QScreen>
#include <QTimer>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include <sys/resource.h>

#include "config/SkinEntry.h"
#include "config/SkinLayout.h"
#include "demo/VirtualMouseWindow.h"
#include "platform/Clock.h"
#include "platform/Ini.h"
#include "platform/Messages.h"
#include "platform/emulated/EmulatedHidBus.h"
#include "platform/linux/PosixFiles.h"
#include "ui/CKorMenu.h"
#include "ui/CMenuDlg.h"
#include "ui/CSubMenuDlg.h"
#include "ui/WarningDlg.h"

namespace {

namespace fs = std::filesystem;
using namespace kor;

// Writes each message from the skin reader to stderr with the program's prefix. The length is
// passed explicitly because a string_view need not end in a null.
class PrintedMessages : public MessageSink {
  public:
    void showMessage(std::string_view text) override {
        std::fprintf(stderr, "popup_screens: %.*s\n", static_cast<int>(text.size()), text.data());
    }
};

// Records an exitDriver request in ended instead of ending the program, and hasBegun reports it,
// so a bad skin only shows messages.
class NoEnd : public ProgramEnd {
  public:
    void exitDriver() override { ended = true; }
    bool hasBegun() const override { return ended; }
    bool ended = false;
};

// The folder for every saved picture. main sets it before any save, and save puts it in front of
// each file name.
QString outDir;

// Runs pending events 20 times, each for at most 10 ms, so widgets that were just shown, moved or
// hovered are laid out and painted before a grab. One call takes up to about 200 ms.
void settle() {
    for (int i = 0; i < 20; ++i) QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
}

void save(const QPixmap& pixmap, const QString& name) {
    const QString file = outDir + "/" + name;
    if (!pixmap.save(file))
        std::fprintf(stderr, "popup_screens: cannot write %s\n", qPrintable(file));
}

// Grabs the given area of the whole screen (window 0) in screen coordinates, so the picture shows
// window shapes and overlapping windows, which a widget's own grab leaves out. settle runs first
// so the screen is up to date.
void saveScreen(const QRect& area, const QString& name) {
    settle();
    QScreen* screen = QGuiApplication::primaryScreen();
    save(screen->grabWindow(0, area.x(), area.y(), area.width(), area.height()), name);
}

// Sends the move synchronously, with the global position taken from the widget's own point.
// buttons gives the buttons reported as held during the move.
void moveTo(QWidget* w, QPoint local, Qt::MouseButtons buttons = Qt::NoButton) {
    QMouseEvent move(QEvent::MouseMove, local, w->mapToGlobal(local), Qt::NoButton, buttons, {});
    QCoreApplication::sendEvent(w, &move);
}

// Only presses, and no release follows, so the widget stays in its pressed state for the next
// grab.
void press(QWidget* w, QPoint local) {
    QMouseEvent e(QEvent::MouseButtonPress, local, w->mapToGlobal(local), Qt::LeftButton,
                  Qt::LeftButton, {});
    QCoreApplication::sendEvent(w, &e);
}

// Language 0 gets the Chinese font name at 12 px. Every other language gets Arial at 14 px.
QFont labelFont(int language) {
    QFont font(language != 0 ? QStringLiteral("Arial") : QStringLiteral("宋体"));
    font.setPixelSize(language != 0 ? 14 : 12);
    return font;
}

// Reads the skin layouts for one language from the skins folder. Problems are printed to stderr.
// The reader and its sinks live only for this call, and the layouts are returned by value.
SkinLayouts layoutsOf(const fs::path& skins, int language) {
    PosixIniFiles ini;
    PrintedMessages messages;
    NoEnd end;
    SkinEntryReader reader(ini, messages, end);
    SkinLayouts layouts;
    LoadSkinLayouts(reader, skins, language, layouts);
    return layouts;
}

// The getter captures the folder by value, so it outlives the caller's path. Each name is loaded
// as skins/name, and a file that is missing gives a null QImage.
SkinPictureGetter folderPictures(const fs::path& skins) {
    return [skins](std::string_view name) {
        return QImage(QString::fromStdString((skins / std::string(name)).string()));
    };
}

void popupScreens(const fs::path& skins, int language, const QString& suffix) {
    const SkinLayouts layouts = layoutsOf(skins, language);
    MouseSettings settings;
    FunctionPopupSetup setup;
    setup.pictures = folderPictures(skins);
    setup.font = labelFont(language);
    setup.functionNames = layouts.functionNames;
    setup.userMacroNames = {QStringLiteral("Copy"), QStringLiteral("Paste"),
                            QStringLiteral("Reload")};
    setup.settings = &settings;
    struct Shot {
        int row;
        bool pressed;
        QString name;
    };
    // Rows 8, 9 and 10 are hovered so their groups open, and row 3 is pressed to show the down
    // look.
    for (const Shot& shot : {Shot{8, false, "popup_group8"}, Shot{3, true, "popup_pressed3"},
                             Shot{9, false, "popup_macros"}, Shot{10, false, "popup_group10"}}) {
        CMenuDlg* popup = CMenuDlg::OpenFunctionPopup(nullptr, QPoint(40, 340), setup);
        if (popup == nullptr) {
            std::fprintf(stderr, "popup_screens: the popup did not open\n");
            return;
        }
        settle();
        // The point is 8 px into the row, halfway across. With a row height of 20, row 8 gives y =
        // 7 * 20 + 8 = 148.
        const QPoint at(popup->width() / 2,
                        (shot.row - 1) * popup->logic().metrics().rowHeight + 8);
        moveTo(popup, at);
        if (shot.pressed) press(popup, at);
        settle();
        save(popup->grab(), shot.name + suffix + ".png");
        // This is non-null only when the hovered row opened a group. Its point at y = 30 hovers
        // one of its entries for the picture.
        if (CSubMenuDlg* sub = popup->subPopup()) {
            moveTo(sub, QPoint(sub->width() / 2, 30));
            settle();
            save(sub->grab(), shot.name + "_group" + suffix + ".png");
        }
        saveScreen(QRect(20, 20, 460, 700), shot.name + "_screen" + suffix + ".png");
        // Closing here means every shot starts with a freshly opened popup.
        popup->close();
        settle();
    }

    WarningDlg warning(nullptr, folderPictures(skins), labelFont(language), layouts.warningItems,
                       QPoint(60, 60));
    warning.show();
    settle();
    // The first warning item is hovered at its centre, which needs warningItems to be non-empty.
    const SkinItem& ok = layouts.warningItems[0];
    moveTo(&warning, QPoint(ok.x + ok.width / 2, ok.y + ok.height / 2));
    settle();
    save(warning.grab(), "warning" + suffix + ".png");
    saveScreen(QRect(40, 40, 420, 200), "warning_screen" + suffix + ".png");
    warning.hide();

    // Every name gives a null image here, so the picture shows the dialog drawn without its skin
    // pictures.
    WarningDlg plain(
        nullptr, [](std::string_view) { return QImage(); }, labelFont(language),
        layouts.warningItems, QPoint(60, 60));
    plain.show();
    settle();
    save(plain.grab(), "warning_plain" + suffix + ".png");
    plain.hide();
}

// The context menu's first submenu opens with its second action active, and that action's own
// submenu opens at the top-right corner of its row. This needs at least two actions, the second
// holding a menu.
void menuScreens(int language, const QString& suffix) {
    const MenuResources menus = loadProgramMenus();
    CKorMenu context;
    context.load(*menus.menu(contextMenuId(language)));
    QMenu* top = context.subMenu(0);
    top->popup(QPoint(40, 40));
    settle();
    top->setActiveAction(top->actions().at(1));
    settle();
    QMenu* inner = top->actions().at(1)->menu();
    inner->popup(top->mapToGlobal(top->actionGeometry(top->actions().at(1)).topRight()));
    settle();
    inner->setActiveAction(inner->actions().at(0));
    settle();
    save(top->grab(), "menu_context" + suffix + ".png");
    saveScreen(QRect(20, 20, 400, 200), "menu_context_screen" + suffix + ".png");
    inner->hide();
    top->hide();

    // The tray menu is shot with its first action active and no submenu open.
    CKorMenu tray;
    tray.load(*menus.menu(trayMenuId(language)));
    QMenu* trayMenu = tray.subMenu(0);
    trayMenu->popup(QPoint(40, 40));
    settle();
    trayMenu->setActiveAction(trayMenu->actions().at(0));
    settle();
    save(trayMenu->grab(), "menu_tray" + suffix + ".png");
    trayMenu->hide();
}

// The virtual clock fixes the times shown in the log. The window gets a button press and release
// 80 ms apart, three feature reports and a launch. poll brings the logs into the window before the
// grab.
void virtualMouseScreen() {
    VirtualClock clock;
    EmulatedHidBus bus(clock);
    VirtualMouseWindow window(bus, clock);
    window.move(30, 30);
    window.show();
    settle();
    bus.q5().press(0);
    clock.advance(std::chrono::milliseconds(80));
    bus.q5().release(0);
    bus.q5().receiveFeature(std::vector<std::uint8_t>{7, 0x15, 4, 0, 0, 0, 0, 0});
    clock.advance(std::chrono::milliseconds(30));
    bus.q5().receiveFeature(std::vector<std::uint8_t>{7, 0x15, 0, 0, 0, 0, 0, 0});
    bus.q5().receiveFeature(std::vector<std::uint8_t>{7, 0x17, 0x00, 0xE9});
    window.noteLaunch(QStringLiteral("calculator"));
    window.poll();
    settle();
    save(window.grab(), "virtual_mouse.png");
}

// Gives the process's user plus system CPU time in seconds. The whole-second and microsecond parts
// are added separately.
double cpuSeconds() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
           static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

// The reports are logged before the window is built, so it opens with them already present. Their
// key byte cycles from 4 to 23 as 4 + i % 20. The event loop runs on the system clock until the
// timer quits it, and the CPU used is printed along with its share of the idle seconds.
int idle(int seconds, int entries) {
    SystemClock clock;
    EmulatedHidBus bus(clock);
    for (int i = 0; i < entries; ++i) {
        const auto key = static_cast<std::uint8_t>(4 + i % 20);
        bus.q5().receiveFeature(std::vector<std::uint8_t>{7, 0x15, key, 0, 0, 0, 0, 0});
    }
    VirtualMouseWindow window(bus, clock);
    window.show();
    settle();
    const double before = cpuSeconds();
    QTimer::singleShot(seconds * 1000, qApp, &QCoreApplication::quit);
    QCoreApplication::exec();
    const double used = cpuSeconds() - before;
    std::printf(
        "popup_screens: virtual mouse window idle %d s with %zu host events and %zu "
        "reports logged: %.3f s CPU (%.2f %%)\n",
        seconds, bus.q5().hostLog().size(), bus.q5().featureLog().size(), used,
        100.0 * used / seconds);
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    // --idle needs at least a seconds argument. Otherwise argv[1] is the skins folder and argv[2]
    // the output folder.
    if (argc > 2 && std::string(argv[1]) == "--idle") {
        return idle(std::atoi(argv[2]), argc > 3 ? std::atoi(argv[3]) : 0);
    }
    // Without an argument the skins come from the skins folder under the build's KOR_OUT_DIR.
    const fs::path skins = argc > 1 ? fs::path(argv[1]) : fs::path(KOR_OUT_DIR) / "skins";
    outDir = argc > 2 ? QString::fromLocal8Bit(argv[2]) : QDir::currentPath();
    // Creates the output folder and any missing parents, and does nothing if it already exists.
    QDir().mkpath(outDir);
    // Language 1 is saved with the _en suffix and language 0 with _cn, so both sets of pictures
    // sit side by side.
    popupScreens(skins, 1, "_en");
    popupScreens(skins, 0, "_cn");
    menuScreens(1, "_en");
    menuScreens(0, "_cn");
    virtualMouseScreen();
    std::printf("popup_screens: pictures written to %s\n", qPrintable(outDir));
    return 0;
}
