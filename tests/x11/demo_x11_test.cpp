// kor-demo as a user runs it, on a virtual X server of its own with real X input (XTest): the
// window's shape on the screen, dragging it by an empty area, hiding it to the tray and showing
// it again from the tray's owner-drawn menu and by a double click, ending it from there, and a
// button row's function popup, its group popup, a choice that changes the row, and the warning
// before the only left click. The tray is this test's own: a minimal _NET_SYSTEM_TRAY_S0
// selection owner that embeds the icon (XRig.h).

#include <gtest/gtest.h>

#include <QImage>
#include <QString>
#include <algorithm>
#include <filesystem>
#include <memory>
#include <string>

#include "config/SkinItems.h"
#include "config/SkinLayout.h"
#include "config/SkinPictures.h"
#include "platform/linux/PosixFiles.h"
#include "support/Fakes.h"
#include "support/TempFolder.h"
#include "x11/XRig.h"

namespace kor::x11 {
namespace {

namespace fs = std::filesystem;

constexpr int SCREEN_WIDTH = 1600;
constexpr int SCREEN_HEIGHT = 1000;
// What shows where no window is: a colour no skin picture has.
constexpr Rgb ROOT_COLOUR{0, 255, 0};
// The tray's place, away from kor-demo's two windows.
constexpr Rect TRAY_AREA{1400, 700, 24, 24};
constexpr const char* MAIN_TITLE = "KALDO MONTEV Q5 RGB GAMING MOUSE";
constexpr const char* POPUP_TITLE = "MainMenuDlg";
// The owner-drawn menus' band and their highlight's gradient (blue to cyan, truncated steps).
constexpr Rgb MENU_BAND{0, 120, 153};
constexpr int MENU_ITEM = 20;

struct Point {
    int x = 0;
    int y = 0;
};

Rgb rgbOf(const QImage& image, int x, int y) {
    const QRgb p = image.pixel(x, y);
    return {qRed(p), qGreen(p), qBlue(p)};
}

class DemoUnderX : public ::testing::Test {
  protected:
    void SetUp() override {
        server_ = std::make_unique<VirtualServer>(SCREEN_WIDTH, SCREEN_HEIGHT);
        if (server_->display().empty()) {
            GTEST_SKIP() << "No X server could be started for the X11 end-to-end test: "
                         << server_->failure();
        }
        x_ = std::make_unique<XClient>(server_->display());
        ASSERT_TRUE(x_->connected());
        ASSERT_TRUE(x_->canFakeInput()) << "the X server has no XTest extension";
        x_->setRootColour(ROOT_COLOUR);
        x_->hostTray(TRAY_AREA);
        x_->moveTo(SCREEN_WIDTH - 5, SCREEN_HEIGHT - 5);  // over no window

        demo_ = std::make_unique<DemoProcess>(KOR_OUT_DIR, temp_ / "kor-demo", server_->display());
        ASSERT_TRUE(demo_->started());
        loadSkin(demo_->folder() / "skins");
        findProbes();
        // Shown and painted: the empty area shows the skin's background.
        ASSERT_TRUE(x_->waitFor([this] {
            const auto w = x_->windowNamed(MAIN_TITLE);
            if (!w || !w->viewable) return false;
            main_ = w->geometry;
            return near(screenAt(empty_), normalAt(empty_), 3);
        })) << demo_->log();
    }

    void loadSkin(const fs::path& skins) {
        PosixIniFiles ini;
        test::RecordingMessages messages;
        test::RecordingEnd end;
        SkinEntryReader reader(ini, messages, end);
        LoadSkinLayouts(reader, skins, 1, layouts_);  // the shipped config.ini: English
        ASSERT_TRUE(messages.messages.empty());
        const auto load = [&](std::string_view name) {
            return QImage(QString::fromStdString((skins / std::string(name)).string()))
                .convertToFormat(QImage::Format_RGB32);
        };
        mask_ = load(picture::MAIN_MASK);
        normal_ = load(picture::MAIN_NORMAL);
        menuNormal_ = load(picture::MENU_NORMAL);
        subMask_ = load(picture::SUB_MENU_MASK);
        menuMask_ = load(picture::MENU_MASK);
        warningMask_ = load(picture::WARNING_MASK);
        ASSERT_FALSE(mask_.isNull());
        ASSERT_FALSE(normal_.isNull());
    }

    bool outsideMask(int x, int y) const {
        const QRgb p = mask_.pixel(x, y);
        return maskPixelOutside(qRed(p), qGreen(p), qBlue(p));
    }

    // A pixel cut away by the mask with all its neighbours, and one of the window's empty
    // area: inside the mask and well away from every item.
    void findProbes() {
        bool outsideFound = false;
        for (int y = 1; y + 1 < mask_.height() && !outsideFound; ++y) {
            for (int x = 1; x + 1 < mask_.width() && !outsideFound; ++x) {
                bool all = true;
                for (int dy = -1; dy <= 1; ++dy) {
                    for (int dx = -1; dx <= 1; ++dx) all = all && outsideMask(x + dx, y + dy);
                }
                if (all) {
                    outside_ = {x, y};
                    outsideFound = true;
                }
            }
        }
        ASSERT_TRUE(outsideFound) << "the mask cuts nothing away";
        constexpr int MARGIN = 12;
        for (int y = MARGIN; y < mask_.height() - MARGIN; y += 5) {
            for (int x = MARGIN; x < mask_.width() - MARGIN; x += 5) {
                if (outsideMask(x, y)) continue;
                const bool clear = std::none_of(
                    layouts_.mainItems.begin(), layouts_.mainItems.end(), [&](const SkinItem& i) {
                        return i.width > 0 && x >= i.x - MARGIN && x < i.x + i.width + MARGIN &&
                               y >= i.y - MARGIN && y < i.y + i.height + MARGIN;
                    });
                if (clear) {
                    empty_ = {x, y};
                    return;
                }
            }
        }
        FAIL() << "the window has no empty area";
    }

    Rgb screenAt(Point windowPoint) {
        return x_->pixel(main_.x + windowPoint.x, main_.y + windowPoint.y);
    }
    Rgb normalAt(Point p) const { return rgbOf(normal_, p.x, p.y); }
    Point centreOf(const SkinItem& item) const {
        return {main_.x + item.x + item.width / 2, main_.y + item.y + item.height / 2};
    }
    const SkinItem& mainItem(int i) const {
        return layouts_.mainItems[static_cast<std::size_t>(i)];
    }
    void clickAt(Point p, int button = 1) { x_->click(p.x, p.y, button); }

    bool mainViewable() {
        const auto w = x_->windowNamed(MAIN_TITLE);
        return w && w->viewable;
    }
    // A viewable window whose top-left corner is at `p`.
    std::optional<TopWindow> windowAt(Point p) {
        for (const TopWindow& w : x_->topWindows()) {
            if (w.viewable && w.geometry.x == p.x && w.geometry.y == p.y) return w;
        }
        return std::nullopt;
    }
    // The tray menu: a pop-up window of two owner-drawn items (the second not highlighted).
    std::optional<Rect> trayMenu() {
        for (const TopWindow& w : x_->topWindows()) {
            if (!w.viewable || !w.overrideRedirect || w.geometry.height != 2 * MENU_ITEM) continue;
            if (x_->pixel(w.geometry.x + 3, w.geometry.y + MENU_ITEM + MENU_ITEM / 2) ==
                MENU_BAND) {
                return w.geometry;
            }
        }
        return std::nullopt;
    }
    std::optional<Rect> openTrayMenu(const Rect& icon) {
        x_->click(icon.x + icon.width / 2, icon.y + icon.height / 2, 3);
        std::optional<Rect> menu;
        if (!x_->waitFor([&] { return (menu = trayMenu()).has_value(); })) return std::nullopt;
        return menu;
    }

    test::TempFolder temp_{"kor_x11"};
    std::unique_ptr<VirtualServer> server_;
    std::unique_ptr<XClient> x_;
    std::unique_ptr<DemoProcess> demo_;
    SkinLayouts layouts_;
    QImage mask_;
    QImage normal_;
    QImage menuMask_;
    QImage menuNormal_;
    QImage subMask_;
    QImage warningMask_;
    Rect main_;
    Point outside_;
    Point empty_;
};

// Where the mask cuts the window away the screen shows the root window; inside it shows the
// skin. Every pixel of the four corners follows the mask. The "Virtual mouse" window is open
// beside the main window.
TEST_F(DemoUnderX, WindowTakesItsShapeFromItsMask) {
    EXPECT_EQ(screenAt(outside_), ROOT_COLOUR);
    const Rgb inside = screenAt(empty_);
    EXPECT_TRUE(near(inside, normalAt(empty_), 3)) << describe(inside);
    constexpr int CORNER = 24;
    const int w = mask_.width();
    const int h = mask_.height();
    int cut = 0;
    int wrong = 0;
    std::string firstWrong;
    for (const Point corner :
         {Point{0, 0}, Point{w - CORNER, 0}, Point{0, h - CORNER}, Point{w - CORNER, h - CORNER}}) {
        const std::vector<Rgb> shown =
            x_->pixels({main_.x + corner.x, main_.y + corner.y, CORNER, CORNER});
        ASSERT_EQ(shown.size(), static_cast<std::size_t>(CORNER * CORNER));
        for (int y = 0; y < CORNER; ++y) {
            for (int x = 0; x < CORNER; ++x) {
                const bool outside = outsideMask(corner.x + x, corner.y + y);
                const Rgb s = shown[static_cast<std::size_t>(y * CORNER + x)];
                cut += outside;
                if ((s == ROOT_COLOUR) == outside) continue;
                if (wrong++ == 0) {
                    firstWrong = std::to_string(corner.x + x) + "," + std::to_string(corner.y + y) +
                                 " shows " + describe(s);
                }
            }
        }
    }
    EXPECT_EQ(wrong, 0) << "pixels not as the mask says, the first " << firstWrong;
    EXPECT_GT(cut, 0);

    const auto mouse = x_->windowNamed("Virtual mouse");
    ASSERT_TRUE(mouse && mouse->viewable);
    EXPECT_GE(mouse->geometry.x, main_.x + main_.width);
}

// A press on an empty area moves the window with the pointer (by itself: Xvfb has no window
// manager); the shape moves with it.
TEST_F(DemoUnderX, DraggingAnEmptyAreaMovesTheWindow) {
    const Rect before = main_;
    const Point from{main_.x + empty_.x, main_.y + empty_.y};
    constexpr int DX = 10;
    constexpr int DY = 350;
    x_->drag(from.x, from.y, from.x + DX, from.y + DY, 6);
    ASSERT_TRUE(x_->waitFor([&] {
        const auto w = x_->windowNamed(MAIN_TITLE);
        return w && w->geometry.x == before.x + DX && w->geometry.y == before.y + DY;
    })) << demo_->log();
    main_ = x_->windowNamed(MAIN_TITLE)->geometry;
    EXPECT_TRUE(x_->waitFor([&] { return near(screenAt(empty_), normalAt(empty_), 3); }));
    EXPECT_EQ(screenAt(outside_), ROOT_COLOUR);
    // Where the window was and is no more, the root shows.
    EXPECT_EQ(x_->pixel(before.x + empty_.x, before.y + 5), ROOT_COLOUR);
}

// The close item hides the window to the tray; the tray's owner-drawn menu shows it again, so
// does a double click on the icon, and its "Exit Driver" ends the program.
TEST_F(DemoUnderX, TrayHidesShowsAndEndsTheProgram) {
    std::optional<Rect> icon;
    ASSERT_TRUE(x_->waitFor([&] { return (icon = x_->trayIcon()).has_value(); }))
        << "the tray icon did not dock\n"
        << demo_->log();

    clickAt(centreOf(mainItem(mainitem::CLOSE)));
    ASSERT_TRUE(x_->waitFor([&] { return !mainViewable(); }));
    EXPECT_TRUE(x_->trayIcon().has_value());

    // The right button's menu: items on the teal band, the one under the pointer framed with
    // the blue-to-cyan gradient.
    std::optional<Rect> menu = openTrayMenu(*icon);
    ASSERT_TRUE(menu) << demo_->log();
    const Point showItem{menu->x + menu->width / 2, menu->y + MENU_ITEM / 2};
    x_->moveTo(showItem.x + 1, showItem.y);
    x_->moveTo(showItem.x, showItem.y);
    const Rgb gradientRow9{0, 9 * 14, 255};  // the ninth row inside the frame
    EXPECT_TRUE(x_->waitFor([&] { return x_->pixel(menu->x + 3, menu->y + 10) == gradientRow9; }))
        << describe(x_->pixel(menu->x + 3, menu->y + 10));
    EXPECT_EQ(x_->pixel(menu->x + 3, menu->y + MENU_ITEM + 10), MENU_BAND);
    clickAt(showItem);
    ASSERT_TRUE(x_->waitFor([&] { return mainViewable(); })) << demo_->log();
    EXPECT_TRUE(x_->waitFor([&] { return near(screenAt(empty_), normalAt(empty_), 3); }));

    // Hidden again, and back with a double click on the icon.
    clickAt(centreOf(mainItem(mainitem::CLOSE)));
    ASSERT_TRUE(x_->waitFor([&] { return !mainViewable(); }));
    const Point onIcon{icon->x + icon->width / 2, icon->y + icon->height / 2};
    clickAt(onIcon);
    clickAt(onIcon);
    ASSERT_TRUE(x_->waitFor([&] { return mainViewable(); })) << demo_->log();

    // "Exit Driver": the program ends, its icon with it.
    menu = openTrayMenu(*icon);
    ASSERT_TRUE(menu);
    const Point exitItem{menu->x + menu->width / 2, menu->y + MENU_ITEM + MENU_ITEM / 2};
    x_->moveTo(exitItem.x, exitItem.y);
    clickAt(exitItem);
    ASSERT_TRUE(x_->waitFor([&] { return demo_->ended(); })) << demo_->log();
    EXPECT_EQ(demo_->exitStatus(), 0) << demo_->log();
    EXPECT_FALSE(x_->trayIcon().has_value());
}

// A click on a button row opens the function popup just below it; hovering a group row opens
// the group beside it; a choice there closes both and the row shows the new function. The
// only left-click button asks first, and Cancel opens nothing.
TEST_F(DemoUnderX, ButtonRowPopupChoiceChangesTheRow) {
    const SkinItem& row = mainItem(mainitem::buttonRow(1));
    const Rect label{main_.x + row.x, main_.y + row.y, row.width, row.height};
    const std::vector<Rgb> before = x_->pixels(label);
    clickAt(centreOf(row));
    std::optional<TopWindow> popup;
    ASSERT_TRUE(x_->waitFor([&] {
        popup = x_->windowNamed(POPUP_TITLE);
        return popup && popup->viewable;
    })) << demo_->log();
    const int rowHeight = menuMask_.height() / 10;
    EXPECT_EQ(popup->geometry.x, label.x);
    EXPECT_EQ(popup->geometry.y, label.y + label.height);
    EXPECT_EQ(popup->geometry.width, menuMask_.width());
    EXPECT_EQ(popup->geometry.height, 10 * rowHeight + 1);
    const Rect& p = popup->geometry;
    // Painted from its pictures (row 5 is not under the pointer).
    EXPECT_TRUE(x_->waitFor([&] {
        return near(x_->pixel(p.x + 3, p.y + 4 * rowHeight + 3),
                    rgbOf(menuNormal_, 3, 4 * rowHeight + 3), 3);
    }));

    // Row 7: six more device functions, in a group popup on the popup's right.
    x_->moveTo(p.x + p.width / 2, p.y + 6 * rowHeight + rowHeight / 2);
    const int subRow = subMask_.height() / 12;
    std::optional<TopWindow> group;
    ASSERT_TRUE(x_->waitFor([&] {
        return (group = windowAt({p.x + p.width, p.y + (7 - 6) * rowHeight})).has_value();
    })) << demo_->log();
    EXPECT_EQ(group->geometry.height, 6 * subRow + 1);
    const Point entry2{group->geometry.x + group->geometry.width / 2,
                       group->geometry.y + subRow * 3 / 2};
    x_->moveTo(entry2.x, entry2.y);
    clickAt(entry2);
    ASSERT_TRUE(x_->waitFor([&] {
        const auto w = x_->windowNamed(POPUP_TITLE);
        return !w || !w->viewable;
    }));
    EXPECT_FALSE(windowAt({group->geometry.x, group->geometry.y}).has_value());
    EXPECT_TRUE(x_->waitFor([&] {
        const std::vector<Rgb> after = x_->pixels(label);
        int changed = 0;
        for (std::size_t i = 0; i < after.size() && i < before.size(); ++i) {
            changed += !near(after[i], before[i], 20);
        }
        return changed > 20;
    })) << "the row did not change";

    // Button 0 holds the only left click: the warning comes first, where the popup would.
    const SkinItem& first = mainItem(mainitem::buttonRow(0));
    clickAt(centreOf(first));
    const Point below{main_.x + first.x, main_.y + first.y + first.height};
    std::optional<TopWindow> warning;
    ASSERT_TRUE(x_->waitFor([&] { return (warning = windowAt(below)).has_value(); }))
        << demo_->log();
    EXPECT_EQ(warning->geometry.width, warningMask_.width());
    const SkinItem& refuse = layouts_.warningItems[warningitem::REFUSE];
    const Point cancel{below.x + refuse.x + refuse.width / 2,
                       below.y + refuse.y + refuse.height / 2};
    x_->moveTo(cancel.x, cancel.y);
    clickAt(cancel);
    ASSERT_TRUE(x_->waitFor([&] { return !windowAt(below).has_value(); }));
    // Hovering a profile tab repaints it: once that shows, any popup would be open too.
    const SkinItem& tab = mainItem(mainitem::profileTab(3));
    const Point onTab = centreOf(tab);
    const Rgb plainTab = x_->pixel(main_.x + tab.x + 2, main_.y + tab.y + 2);
    x_->moveTo(onTab.x, onTab.y);
    EXPECT_TRUE(x_->waitFor(
        [&] { return x_->pixel(main_.x + tab.x + 2, main_.y + tab.y + 2) != plainTab; }));
    const auto none = x_->windowNamed(POPUP_TITLE);
    EXPECT_TRUE(!none || !none->viewable);
}

}  // namespace
}  // namespace kor::x11
