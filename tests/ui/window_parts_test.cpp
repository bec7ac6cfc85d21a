// The window's fonts, pictures, label placement and dialog filters.
#include <gtest/gtest.h>

#include <QFontInfo>
#include <QFontMetrics>
#include <QImage>
#include <QRect>

#include <QAction>
#include <QCoreApplication>
#include <QLabel>
#include <QMenu>
#include <QMouseEvent>
#include <QWidget>

#include "support/TempFolder.h"
#include "ui/CAboutDlg.h"
#include "ui/FramePainter.h"
#include "ui/InterfaceFonts.h"
#include "ui/PictureCache.h"
#include "ui/QtPrompts.h"
#include "ui/QtTray.h"

// Stands for the widget of Qt's X11 tray icon, which the tray adapter recognises by its class.
class QSystemTrayIconSys : public QWidget {
    Q_OBJECT
};

namespace kor {
namespace {

// QFontInfo reports the family the font actually resolved to, so this test depends on Liberation
// Sans and WenQuanYi Zen Hei being installed.
TEST(InterfaceFonts, ArialAndSongTiResolveToTheInstalledStandIns) {
    const InterfaceFonts fonts = makeInterfaceFonts();
    EXPECT_EQ(QFontInfo(fonts.englishFont).family(), "Liberation Sans");
    EXPECT_EQ(QFontInfo(fonts.chineseFont).family(), "WenQuanYi Zen Hei");
    // The address checks show that of() returns references to the members themselves: ids 1 and 2
    // give the English font, and 0 gives the Chinese font.
    EXPECT_EQ(&fonts.of(1), &fonts.englishFont);
    EXPECT_EQ(&fonts.of(2), &fonts.englishFont);
    EXPECT_EQ(&fonts.of(0), &fonts.chineseFont);
    // The Chinese font draws Chinese.
    EXPECT_TRUE(QFontMetrics(fonts.chineseFont).inFont(QChar(0x8BBE)));  // 设
}

TEST(PictureCache, DecodesOnceUntilCleared) {
    test::TempFolder folder("kor_pictures");
    QImage picture(20, 10, QImage::Format_RGB32);
    picture.fill(qRgb(10, 200, 30));
    // Saved as JPEG at quality 95. Because JPEG is lossy, only the size and the decoded format are
    // checked later, never the colour.
    ASSERT_TRUE(picture.save(QString::fromStdString((folder / "a.jpg").string()), "JPG", 95));
    PictureCache cache(folder.path());
    const QImage& first = cache.picture("a.jpg");
    ASSERT_FALSE(first.isNull());
    EXPECT_EQ(first.format(), QImage::Format_RGB32);
    // The same pixel buffer shows that a repeat request neither decodes nor copies the picture.
    EXPECT_EQ(&cache.picture("a.jpg"), &first);
    EXPECT_EQ(cache.picture("a.jpg").constBits(), first.constBits());
    // A missing file gives a null image rather than an error.
    EXPECT_TRUE(cache.picture("missing.jpg").isNull());
    // getter() exposes the cache as a name-to-picture function.
    EXPECT_EQ(cache.getter()("a.jpg").size(), QSize(20, 10));
    // Deleting the file after the first read proves that later reads are served from memory.
    std::filesystem::remove(folder / "a.jpg");
    EXPECT_FALSE(cache.picture("a.jpg").isNull());  // kept until cleared
    cache.clear();
    EXPECT_TRUE(cache.picture("a.jpg").isNull());
}

// The box of the pixels a painted label changed.
QRect inkBox(const QImage& image) {
    // Starts as an empty rect, and uniting it with 1 by 1 rects grows it around each non-black
    // pixel; an all-black image returns an empty rect.
    QRect box;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            if (image.pixel(x, y) != qRgb(0, 0, 0)) box |= QRect(x, y, 1, 1);
        }
    }
    return box;
}

TEST(FramePainter, LabelsSitCentredOrFivePixelsIn) {
    const InterfaceFonts fonts = makeInterfaceFonts();
    test::TempFolder empty("kor_no_pictures");
    PictureCache pictures(empty.path());  // no pictures: a black background
    // Read as x, y, width, height, which matches the arithmetic below.
    const FrameRect item{40, 20, 200, 40};
    struct Case {
        LabelAlign align;
        int expectedLeft;  // where the text's advance starts
    };
    const QString text = "Profile 3";
    const QFontMetrics metrics(fonts.englishFont);
    const int width = metrics.horizontalAdvance(text);
    // Centred left is x + (width - text width) / 2. For a 60-pixel text that gives 40 + (200 - 60)
    // / 2 = 110; the left inset always gives 45.
    for (const Case c : {Case{LabelAlign::Centred, item.x + (item.width - width) / 2},
                         Case{LabelAlign::LeftInset, item.x + 5}}) {
        FramePlan plan;
        plan.labels.push_back({text.toStdString(), item, c.align, LABEL_RED});
        QImage frame(300, 100, QImage::Format_RGB32);
        paintFrame(frame, plan, pictures, fonts.englishFont);
        const QRect ink = inkBox(frame);
        ASSERT_FALSE(ink.isEmpty());
        // Glyphs start within a pixel or two of the advance's start.
        EXPECT_NEAR(ink.left(), c.expectedLeft, 2);
        // Allows three pixels on the right, for the last glyph's side bearing.
        EXPECT_NEAR(ink.right(), c.expectedLeft + width, 3);
        // Vertically centred on the text's line height.
        const int top = item.y + (item.height - metrics.height()) / 2;
        EXPECT_GE(ink.top(), top);
        EXPECT_LE(ink.bottom(), top + metrics.height());
        // Zero green at the ink's centre rules out white text and fits LABEL_RED.
        EXPECT_EQ(QColor(frame.pixel(ink.center())).green(), 0);  // red, never white
    }
}

// Filters come in description|pattern pairs ending in "||". A description that already shows its
// pattern is kept as it is; otherwise " (pattern)" is appended.
TEST(QtPrompts, FiltersBecomeQtNameFilters) {
    EXPECT_EQ(qtNameFilters("All Files(*.ini)|*.ini||"), QStringList{"All Files(*.ini)"});
    EXPECT_EQ(qtNameFilters("All Files(*.dat)|*.dat||"), QStringList{"All Files(*.dat)"});
    EXPECT_EQ(qtNameFilters("Settings|*.ini|Everything|*||"),
              (QStringList{"Settings (*.ini)", "Everything (*)"}));
    // An empty filter string gives no filters.
    EXPECT_TRUE(qtNameFilters("").isEmpty());
}

TEST(CAboutDlg, ShowsTheProgramAndItsVersion) {
    CAboutDlg about(nullptr, QIcon());
    EXPECT_EQ(about.windowTitle(), "About KOR_GMouse");
    QStringList texts;
    // Gathers every label's text, since the version line may sit in any of the dialog's labels.
    for (const QLabel* label : about.findChildren<QLabel*>()) texts << label->text();
    EXPECT_TRUE(texts.contains("KOR_GMouse Version 1.0")) << texts.join('|').toStdString();
}

// Records tray callbacks in the order they arrive, for the tests to compare.
struct RecordingListener : TrayListener {
    void trayClicked(TrayClick click) override { clicks.push_back(click); }
    void trayCommand(int id) override { commands.push_back(id); }
    std::vector<TrayClick> clicks;
    std::vector<int> commands;
};

// The tray menu is the owner-drawn menu of the language, reloaded in place; its items send
// their command ids.
TEST(QtTray, MenuIsTheOwnerDrawnMenuOfTheLanguage) {
    QtTray tray{QIcon()};
    RecordingListener listener;
    tray.setListener(&listener);
    const MenuResources menus = loadProgramMenus();
    for (const int id : {menuid::TRAY_ENGLISH, menuid::TRAY_CHINESE}) {
        // Both languages' menus are set in turn on the same tray, so the second call replaces the
        // first menu in place.
        tray.setMenu(*menus.menu(id));
        EXPECT_EQ(tray.menu().itemCount(), 3);
        QMenu* popup = tray.menu().subMenu(0);
        ASSERT_NE(popup, nullptr);
        const auto actions = popup->actions();
        ASSERT_EQ(actions.size(), 2);
        // A non-null entry means the action belongs to the tray's owner-drawn menu.
        ASSERT_NE(tray.menu().entryOf(actions[0]), nullptr);  // drawn by the menu's rules
        if (id == menuid::TRAY_CHINESE) {
            EXPECT_EQ(popup->title().toStdString(), "托盘菜单");
            EXPECT_EQ(actions[0]->text().toStdString(), "显示窗口   ");  // three blanks kept
            EXPECT_EQ(actions[1]->text().toStdString(), "关闭驱动");
        }
        // Triggering the second item before the first, in each language, fixes the order of
        // listener.commands: English second, English first, Chinese second, Chinese first.
        actions[1]->trigger();
        actions[0]->trigger();
    }
    EXPECT_EQ(listener.commands, (std::vector<int>{32800, 32801, 32838, 32837}));
    // Its items look as the owner-drawn rules say: the teal band under white text.
    tray.menu().subMenu(0)->popup(QPoint(10, 10));
    const QImage shot = tray.menu().subMenu(0)->grab().toImage();
    EXPECT_EQ(shot.height(), 2 * KOR_MENU_ITEM_HEIGHT);
    EXPECT_EQ(shot.pixelColor(2, 2), QColor(0, 120, 153));
    tray.menu().subMenu(0)->hide();
    // The listener is declared after the tray and is destroyed first, so it is detached while it
    // still exists.
    tray.setListener(nullptr);
}

// On the X11 tray the menu waits for the right button's release.
TEST(QtTray, RightButtonOfTheX11IconCountsAtItsRelease) {
    QtTray tray{QIcon()};
    RecordingListener listener;
    tray.setListener(&listener);
    ::QSystemTrayIconSys icon;
    QWidget other;
    // Builds a mouse event at (1, 1). A press carries its button in the buttons state and a
    // release carries none, as real events do.
    const auto send = [](QWidget& w, QEvent::Type type, Qt::MouseButton button) {
        QMouseEvent e(type, QPointF(1, 1), QPointF(1, 1), button,
                      type == QEvent::MouseButtonPress ? Qt::MouseButtons(button) : Qt::NoButton,
                      Qt::NoModifier);
        QCoreApplication::sendEvent(&w, &e);
    };
    // A press alone is recorded as nothing.
    send(icon, QEvent::MouseButtonPress, Qt::RightButton);
    EXPECT_TRUE(listener.clicks.empty());
    send(icon, QEvent::MouseButtonRelease, Qt::RightButton);
    EXPECT_EQ(listener.clicks, std::vector<TrayClick>{TrayClick::RightRelease});
    // A left release on the icon and a right release on another widget are both ignored, so the
    // count stays at one.
    send(icon, QEvent::MouseButtonRelease, Qt::LeftButton);
    send(other, QEvent::MouseButtonRelease, Qt::RightButton);  // not the icon
    EXPECT_EQ(listener.clicks.size(), 1u);
    tray.setListener(nullptr);
}

TEST(InterfaceFonts, ChildControlsAreWhiteOnBlack) {
    const QPalette palette = childControlPalette();
    EXPECT_EQ(palette.color(QPalette::Base), QColor(Qt::black));
    EXPECT_EQ(palette.color(QPalette::Text), QColor(Qt::white));
}

}  // namespace
}  // namespace kor

#include "window_parts_test.moc"
