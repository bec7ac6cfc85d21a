// The whole program through its real window, offscreen, on the virtual mouse and the flat-colour
// test skin: what clicks do to the settings and what the painted frames show, hover repaints,
// the tray, unplugging, the language switch, a failing save, the LED preview, a second copy.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDialog>
#include <QMouseEvent>
#include <QPointer>
#include <QProcess>
#include <QProcessEnvironment>
#include <QScreen>
#include <QTimer>
#include <QWindow>
#include <atomic>
#include <chrono>
#include <filesystem>
#include <functional>
#include <thread>

#include "app/Program.h"
#include "app/SingleInstance.h"
#include "config/FileSets.h"
#include "config/SettingsRules.h"
#include "platform/emulated/EmulatedHidBus.h"
#include "platform/emulated/VirtualQ5.h"
#include "platform/linux/PosixFiles.h"
#include "support/Fakes.h"
#include "support/FlatSkin.h"
#include "support/ProgramRig.h"
#include "support/QtEvents.h"
#include "support/ShippedFolder.h"
#include "support/Ticker.h"
#include "support/UiFakes.h"
#include "ui/CMenuDlg.h"
#include "ui/CSubMenuDlg.h"
#include "ui/logic/Texts.h"

namespace kor {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using namespace test;

class ProgramWindow : public ::testing::Test, protected ProgramRig {
  protected:
    ProgramWindow() : program(folder.path(), ports()) {
        program.setOnEnded([this] { ++endings; });
    }

    void SetUp() override {
        {
            Ticker ticker(clock);
            ASSERT_TRUE(program.start());
        }
        // Shown on the (offscreen) screen, so that paints happen when asked.
        ASSERT_TRUE(processUntil(
            [this] { return window().windowHandle() && window().windowHandle()->isExposed(); }));
    }

    CKOR_GMouseDlg& window() { return program.window(); }
    const SkinLayouts& layouts() { return program.logic().layouts(); }
    MouseSettings& settings() { return program.state().model.settings; }
    const SkinItem& mainItem(int i) { return layouts().mainItems[static_cast<std::size_t>(i)]; }
    const SkinItem& macroItem(int i) {
        return layouts().advancedItems[static_cast<std::size_t>(i)];
    }
    const SkinItem& colourItem(int i) { return layouts().colourItems[static_cast<std::size_t>(i)]; }
    // A point of the item away from its label, which sits in its middle.
    static QPoint corner(const SkinItem& item) { return {item.x + 2, item.y + 2}; }

    void send(QEvent::Type type, QPoint at, Qt::MouseButton button = Qt::LeftButton) {
        const Qt::MouseButtons held =
            type == QEvent::MouseButtonPress ? Qt::MouseButtons(button) : Qt::MouseButtons();
        QMouseEvent event(type, QPointF(at), QPointF(window().mapToGlobal(at)),
                          type == QEvent::MouseMove ? Qt::NoButton : button, held, Qt::NoModifier);
        QApplication::sendEvent(&window(), &event);
    }
    void move(QPoint at) { send(QEvent::MouseMove, at); }
    void click(QPoint at) {
        move(at);
        send(QEvent::MouseButtonPress, at);
        send(QEvent::MouseButtonRelease, at);
    }
    void click(const SkinItem& item) { click(centre(item)); }
    // The frame as the window paints it now.
    QImage frame() { return window().grab().toImage(); }
    QColor pixel(QPoint at) { return frame().pixelColor(at); }

    Program program;
    int endings = 0;
};

TEST_F(ProgramWindow, StartsShapedOnTheMainPageWithItsChosenItemsDown) {
    EXPECT_TRUE(window().isVisible());
    EXPECT_EQ(window().windowTitle().toStdString(), WINDOW_TITLE);
    EXPECT_EQ(window().size(), QSize(800, 600));
    EXPECT_EQ(window().mask(), QRegion(0, 0, 800, 600));  // the flat mask is all inside
    EXPECT_TRUE(tray.present);
    EXPECT_EQ(bus.q5().featureLog().size(), 14u);

    move({-1, -1});
    const QImage shown = frame();
    ASSERT_EQ(shown.size(), QSize(800, 600));
    using namespace mainitem;
    struct Case {
        int item;
        int look;
    };
    // Profile 1 current, the main page shown, English chosen.
    for (const Case c : {Case{profileTab(1), FLAT_DOWN}, Case{profileTab(2), FLAT_NORMAL},
                         Case{PAGE_TAB_MAIN, FLAT_DOWN}, Case{PAGE_TAB_MACRO, FLAT_NORMAL},
                         Case{LANGUAGE_ENGLISH, FLAT_DOWN}, Case{LANGUAGE_CHINESE, FLAT_NORMAL},
                         Case{dpiSelect(0), FLAT_DOWN}, Case{dpiSelect(1), FLAT_NORMAL}}) {
        EXPECT_TRUE(near(shown.pixelColor(corner(mainItem(c.item))),
                         flatItemColour(flatMainId(c.item), c.look)))
            << c.item;
    }
}

TEST_F(ProgramWindow, ClicksChangeTheSettingsAndTheFrameShowsThem) {
    using namespace mainitem;
    // A cell of the DPI grid: the row fills up to it in the level's colour.
    click(mainItem(dpiGridCell(1, 8)));
    EXPECT_EQ(settings().DPI_SET[1], 8);
    move({-1, -1});
    QImage shown = frame();
    const QColor pink(255, 0, 255);
    EXPECT_TRUE(near(shown.pixelColor(centre(mainItem(dpiGridCell(1, 8)))), pink));
    EXPECT_FALSE(near(shown.pixelColor(centre(mainItem(dpiGridCell(1, 9)))), pink));

    // The wheel's second mode.
    click(mainItem(WHEEL_MODE_LAST));
    EXPECT_EQ(settings().WHEEL_STATUS, 1);
    move({-1, -1});
    shown = frame();
    EXPECT_TRUE(near(shown.pixelColor(corner(mainItem(WHEEL_MODE_LAST))),
                     flatItemColour(WHEEL_MODE_LAST, FLAT_DOWN)));
    EXPECT_TRUE(near(shown.pixelColor(corner(mainItem(WHEEL_MODE_FIRST))),
                     flatItemColour(WHEEL_MODE_FIRST, FLAT_NORMAL)));

    // The macro page: a pointer speed step.
    click(mainItem(PAGE_TAB_MACRO));
    click(macroItem(advanceditem::POINTER_SPEED_FIRST + 7));
    EXPECT_EQ(settings().DPI_SPEED, 7);
    move({-1, -1});
    shown = frame();
    EXPECT_TRUE(
        near(shown.pixelColor(corner(macroItem(advanceditem::POINTER_SPEED_FIRST + 7))),
             flatItemColour(flatMacroId(advanceditem::POINTER_SPEED_FIRST + 7), FLAT_DOWN)));
    EXPECT_TRUE(near(shown.pixelColor(corner(mainItem(PAGE_TAB_MACRO))),
                     flatItemColour(PAGE_TAB_MACRO, FLAT_DOWN)));

    // The colour page: an LED mode.
    click(mainItem(PAGE_TAB_COLOUR));
    click(colourItem(2));
    EXPECT_EQ(settings().LED_STATUS, 2);
    move({-1, -1});
    EXPECT_TRUE(near(pixel(corner(colourItem(2))), flatItemColour(flatColourId(2), FLAT_DOWN)));
    EXPECT_TRUE(near(pixel(corner(colourItem(0))), flatItemColour(flatColourId(0), FLAT_NORMAL)));
}

TEST_F(ProgramWindow, HoveredItemLooksOverAndDownWhileTheButtonIsHeld) {
    const SkinItem& tab = mainItem(mainitem::profileTab(4));
    move(centre(tab));
    EXPECT_TRUE(near(pixel(corner(tab)), flatItemColour(flatMainId(4 + 3), FLAT_OVER)));
    send(QEvent::MouseButtonPress, centre(tab));
    EXPECT_TRUE(near(pixel(corner(tab)), flatItemColour(flatMainId(4 + 3), FLAT_DOWN)));
    send(QEvent::MouseButtonRelease, centre(tab));
    // Released: profile 4 is now current, so its tab stays down.
    EXPECT_EQ(program.state().model.currentProfile, 4);
    EXPECT_TRUE(near(pixel(corner(tab)), flatItemColour(flatMainId(4 + 3), FLAT_DOWN)));
}

TEST_F(ProgramWindow, HoverSweepRepaintsOnlyWhenAnIndexChanges) {
    move({-1, -1});
    const int y = centre(mainItem(mainitem::dpiGridCell(0, 0))).y();
    int changes = 0;
    ControllerState last = program.logic().controller();
    const int before = window().framesPainted();
    for (int x = 0; x < window().width(); x += 3) {
        move({x, y});
        const ControllerState now = program.logic().controller();
        changes += (now.mainHover != last.mainHover) + (now.colourHover != last.colourHover) +
                   (now.advancedHover != last.advancedHover);
        last = now;
    }
    EXPECT_GT(changes, 20);  // the sweep crosses the whole grid row
    EXPECT_EQ(window().framesPainted() - before, changes);
}

// Pressing where no item is drags the window: by the system where it can, else by the window
// itself (offscreen, or X11 without a window manager).
TEST_F(ProgramWindow, PressOnEmptyAreaDragsTheWindow) {
    QPoint empty(-1, -1);
    for (int y = 0; y < window().height() && empty.x() < 0; y += 4) {
        for (int x = 0; x < window().width(); x += 4) {
            move({x, y});
            const ControllerState& c = program.logic().controller();
            if (c.mainHover == NO_ITEM && c.colourHover == NO_ITEM && c.advancedHover == NO_ITEM) {
                empty = {x, y};
                break;
            }
        }
    }
    ASSERT_GE(empty.x(), 0);
    const QPoint start = window().pos();
    send(QEvent::MouseButtonPress, empty);
    const QPoint to = empty + QPoint(30, 20);
    QMouseEvent drag(QEvent::MouseMove, QPointF(to), QPointF(window().mapToGlobal(to)),
                     Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(&window(), &drag);
    send(QEvent::MouseButtonRelease, to);
    EXPECT_EQ(window().pos(), start + QPoint(30, 20));
    // After the release, moves are hover again.
    move(centre(mainItem(mainitem::APPLY)));
    EXPECT_EQ(window().pos(), start + QPoint(30, 20));
    EXPECT_EQ(program.logic().controller().mainHover, mainitem::APPLY);
}

TEST_F(ProgramWindow, CloseHidesToTheTrayWhichBringsItBackAndEndsTheProgram) {
    window().close();  // Alt+F4, the system's close
    EXPECT_FALSE(window().isVisible());
    EXPECT_TRUE(tray.present);
    EXPECT_FALSE(program.ended());
    tray.click(TrayClick::LeftDoubleClick);
    EXPECT_TRUE(window().isVisible());
    EXPECT_FALSE(window().isMinimized());

    tray.choose(32800);  // Exit Driver
    EXPECT_TRUE(program.ended());
    EXPECT_EQ(endings, 1);
    EXPECT_FALSE(window().isVisible());
    EXPECT_FALSE(tray.present);
    EXPECT_EQ(desktop.speed, 10);
    EXPECT_TRUE(bus.q5().state().programLeft);
}

TEST_F(ProgramWindow, UnpluggingTheMouseEndsTheProgram) {
    // Unplugged by a hand on another thread: the notice reaches the window's thread.
    std::thread hand([this] { bus.unplug(bus.q5Device()); });
    hand.join();
    EXPECT_FALSE(program.ended());  // not before the window's thread gets to it
    EXPECT_TRUE(processUntil([this] { return program.ended(); }));
    EXPECT_EQ(endings, 1);
    EXPECT_FALSE(tray.present);
    EXPECT_FALSE(window().isVisible());
}

TEST_F(ProgramWindow, LanguageSwitchChangesTheLabelsButNotTheShape) {
    const QRegion shape = window().mask();
    const SkinItem reset = mainItem(mainitem::RESET);
    move({-1, -1});
    const QImage english = frame().copy(reset.x, reset.y, reset.width, reset.height);
    click(mainItem(mainitem::LANGUAGE_CHINESE));
    move({-1, -1});
    EXPECT_EQ(program.state().model.language, 0);
    EXPECT_EQ(window().mask(), shape);
    EXPECT_EQ(tray.menu.id, menuid::TRAY_CHINESE);
    EXPECT_EQ(tray.menu.items.at(0).text, "托盘菜单");
    const SkinItem resetCn = mainItem(mainitem::RESET);
    const QImage chinese = frame().copy(resetCn.x, resetCn.y, resetCn.width, resetCn.height);
    EXPECT_NE(english, chinese);
    EXPECT_TRUE(near(pixel(corner(mainItem(mainitem::LANGUAGE_CHINESE))),
                     flatItemColour(mainitem::LANGUAGE_CHINESE, FLAT_DOWN)));
}

// A click on a button row opens the function popup just below it; hovering a group opens its
// entries beside it, and a choice there assigns the function, closes both and the row shows
// the new function at once.
TEST_F(ProgramWindow, ButtonRowOpensThePopupWhoseChoiceTheRowShows) {
    using namespace mainitem;
    const SkinItem& row = mainItem(buttonRow(1));
    move({-1, -1});
    const QRect label(row.x, row.y, row.width, row.height);
    const QImage before = frame().copy(label);
    click(row);
    EXPECT_TRUE(prompts.warnings.empty());  // button 1 is not the only left click
    QPointer<CMenuDlg> popup = window().functionPopup();
    ASSERT_FALSE(popup.isNull());
    EXPECT_TRUE(popup->isVisible());
    const QPoint below = window().mapToGlobal(QPoint(row.x, row.y + row.height));
    const QRect screen = window().screen()->availableGeometry();
    EXPECT_EQ(popup->pos(),
              QPoint(below.x(), std::min(below.y(), screen.bottom() + 1 - popup->height())));
    const int rowHeight = popup->logic().metrics().rowHeight;
    sendMouse(popup, QEvent::MouseMove, {popup->width() / 2, 6 * rowHeight + rowHeight / 2});
    CSubMenuDlg* group = popup->subPopup();
    ASSERT_NE(group, nullptr);  // row 7: six more device functions
    const QPoint entry2(group->width() / 2, group->logic().metrics().rowHeight * 3 / 2);
    sendMouse(group, QEvent::MouseMove, entry2);
    sendMouse(group, QEvent::MouseButtonPress, entry2);
    sendMouse(group, QEvent::MouseButtonRelease, entry2);
    EXPECT_EQ(settings().K[1], 12);
    EXPECT_EQ(window().functionPopup(), nullptr);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(popup.isNull());
    EXPECT_NE(frame().copy(label), before);

    // The only left click: asked first, and the next button takes the left click over.
    click(mainItem(buttonRow(0)));
    EXPECT_EQ(prompts.warnings.size(), 1u);
    popup = window().functionPopup();
    ASSERT_FALSE(popup.isNull());
    const QPoint row2(popup->width() / 2, rowHeight + rowHeight / 2);
    sendMouse(popup, QEvent::MouseMove, row2);
    sendMouse(popup, QEvent::MouseButtonPress, row2);
    sendMouse(popup, QEvent::MouseButtonRelease, row2);
    EXPECT_EQ(settings().K[0], 2);
    EXPECT_EQ(settings().K[1], 1);

    // Cancel opens nothing.
    prompts.warningAnswer = false;
    click(mainItem(buttonRow(1)));
    EXPECT_EQ(prompts.warnings.size(), 2u);
    EXPECT_EQ(window().functionPopup(), nullptr);
}

// The popup closes on the next press on the window and when the window goes to the tray; it
// does not come back with the window.
TEST_F(ProgramWindow, PopupClosesOnTheNextPressAndWhenTheWindowHides) {
    const SkinItem& row = mainItem(mainitem::buttonRow(2));
    click(row);
    QPointer<CMenuDlg> popup = window().functionPopup();
    ASSERT_FALSE(popup.isNull());
    click(mainItem(mainitem::dpiGridCell(0, 2)));
    EXPECT_EQ(window().functionPopup(), nullptr);
    EXPECT_EQ(settings().DPI_SET[0], 2);

    click(row);
    popup = window().functionPopup();
    ASSERT_FALSE(popup.isNull());
    window().close();
    EXPECT_FALSE(window().isVisible());
    EXPECT_EQ(window().functionPopup(), nullptr);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(popup.isNull());
    tray.click(TrayClick::LeftDoubleClick);
    EXPECT_TRUE(window().isVisible());
    EXPECT_EQ(window().functionPopup(), nullptr);
}

// The warning is the skinned dialog of the warning layout, at the given place.
TEST_F(ProgramWindow, WarningIsTheSkinnedDialogAndAnswers) {
    const auto& items = layouts().warningItems;
    for (const bool confirm : {true, false}) {
        QTimer::singleShot(0, [&] {
            auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
            ASSERT_NE(dialog, nullptr);
            EXPECT_EQ(dialog->pos(), QPoint(30, 40));
            EXPECT_FALSE(dialog->mask().isEmpty());  // shaped by its mask: the skinned look
            const SkinItem& button = items[confirm ? warningitem::CONFIRM : warningitem::REFUSE];
            const QPoint at = centre(button);
            for (const QEvent::Type type :
                 {QEvent::MouseMove, QEvent::MouseButtonPress, QEvent::MouseButtonRelease}) {
                QMouseEvent event(type, QPointF(at), QPointF(dialog->mapToGlobal(at)),
                                  type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton,
                                  type == QEvent::MouseButtonPress ? Qt::LeftButton : Qt::NoButton,
                                  Qt::NoModifier);
                QApplication::sendEvent(dialog, &event);
            }
        });
        EXPECT_EQ(window().showWarning({30, 40}), confirm);
    }
}

TEST_F(ProgramWindow, AboutItemTakesItsTextFromTheProgramsStrings) {
    EXPECT_EQ(window().aboutItem().toStdString(), "&About KOR_GMouse...");
}

TEST_F(ProgramWindow, FailingSaveShowsOneMessageNamingTheFile) {
    const fs::path config = configPathOf(folder.path());
    fs::rename(config, folder / "kept.ini");
    fs::create_directory(config);
    const auto before = profileValues(settings());
    click(mainItem(mainitem::SAVE));
    EXPECT_EQ(prompts.messages, std::vector<std::string>{"Could not save " + config.string()});
    EXPECT_EQ(profileValues(settings()), before);
}

TEST_F(ProgramWindow, LedPreviewAnimatesInVirtualTime) {
    program.state().model.appliedLedMode = 0;
    click(mainItem(mainitem::PAGE_TAB_COLOUR));
    move({-1, -1});
    const QPoint preview = corner(colourItem(colouritem::LED_PREVIEW));
    // The first step goes dark at once.
    clock.waitForSleepers(1);
    ASSERT_TRUE(processUntil([&] {
        return near(pixel(preview),
                    flatItemColour(flatColourId(colouritem::LED_PREVIEW), FLAT_GRAY));
    }));
    // One period later it is lit in the next level's colour (pink: the background's).
    clock.advance(LED_PERIOD_SLOW);
    EXPECT_TRUE(processUntil([&] {
        return near(pixel(preview),
                    flatItemColour(flatColourId(colouritem::LED_PREVIEW), FLAT_NORMAL));
    }));
    click(mainItem(mainitem::PAGE_TAB_MAIN));
    EXPECT_FALSE(program.logic().ledPreviewRunning());
}

// A second copy of the program (kor-demo, started as a user would) shows this copy's window
// and ends without a window of its own.
TEST_F(ProgramWindow, SecondCopyShowsTheFirstAndEnds) {
    test::TempFolder runtime("kor_runtime");
    SingleInstance first(QString::fromStdString(runtime.path().string()));
    ASSERT_TRUE(first.claim());
    QObject::connect(&first, &SingleInstance::showRequested, [this] { program.showWindow(); });
    window().close();
    ASSERT_FALSE(window().isVisible());

    QProcess second;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("XDG_RUNTIME_DIR", QString::fromStdString(runtime.path().string()));
    env.insert("QT_QPA_PLATFORM", "offscreen");
    second.setProcessEnvironment(env);
    second.start(KOR_DEMO, {});
    ASSERT_TRUE(processUntil(
        [&] { return second.state() == QProcess::NotRunning && window().isVisible(); }));
    EXPECT_EQ(second.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(second.exitCode(), 0);
    EXPECT_TRUE(window().isVisible());
    // A copy in another user's runtime folder is another program.
    SingleInstance elsewhere(QString::fromStdString((runtime / "other").string()));
    fs::create_directory(runtime / "other");
    EXPECT_TRUE(elsewhere.claim());
}

// The window's shape: the mask cuts it (X11), and where the mask only limits input (Wayland)
// the pixels outside are transparent.
TEST(ProgramShape, MaskCutsTheWindowAndTransparentShapeClearsOutside) {
    ProgramRig rig;
    QImage mask(800, 600, QImage::Format_RGB32);
    mask.fill(Qt::black);
    for (int y = 0; y < 20; ++y) {
        for (int x = 0; x < 20 - y; ++x) mask.setPixel(x, y, qRgb(255, 255, 255));
    }
    ASSERT_TRUE(mask.save(QString::fromStdString((rig.folder / "skins" / "main_mask.jpg").string()),
                          "PNG"));  // lossless, whatever the name says
    Program program(rig.folder.path(), rig.ports());
    program.window().useTransparentShape();
    {
        Ticker ticker(rig.clock);
        ASSERT_TRUE(program.start());
    }
    const QRegion shape = program.window().mask();
    EXPECT_FALSE(shape.contains(QPoint(0, 0)));
    EXPECT_FALSE(shape.contains(QPoint(10, 5)));
    EXPECT_TRUE(shape.contains(QPoint(10, 15)));
    EXPECT_TRUE(shape.contains(QPoint(799, 599)));
    const QImage shown = program.window().grab().toImage();
    EXPECT_EQ(qAlpha(shown.pixel(0, 0)), 0);
    EXPECT_EQ(qAlpha(shown.pixel(10, 5)), 0);
    EXPECT_EQ(qAlpha(shown.pixel(10, 15)), 255);
    EXPECT_EQ(qAlpha(shown.pixel(400, 300)), 255);
}

}  // namespace
}  // namespace kor
