// WarningDlg as a widget: answers through real mouse input, the hover look, and the plain look
// used when its mask cannot give it a shape.

#include <gtest/gtest.h>

#include <QApplication>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <memory>
#include <optional>
#include <vector>

#include "config/SkinEntry.h"
#include "config/SkinLayout.h"
#include "config/SkinPictures.h"
#include "platform/Ini.h"
#include "platform/linux/PosixFiles.h"
#include "popup_fixture.h"
#include "support/Fakes.h"
#include "ui/MaskRegion.h"
#include "ui/WarningDlg.h"

namespace kor::popuptest {
namespace {

// Builds the warning dialog's item layout by loading the flat test skin through a real INI reader,
// with recording fakes taking any messages and end requests; only the warning items are kept.
std::array<SkinItem, WARNING_ITEM_COUNT> warningItems() {
    PosixIniFiles ini;
    test::RecordingMessages messages;
    test::RecordingEnd end;
    SkinEntryReader reader(ini, messages, end);
    SkinLayouts layouts;
    LoadSkinLayouts(reader, test::flatSkin(), 1, layouts);
    return layouts.warningItems;
}

// Integer centre of an item's rectangle; an item at x 10 with width 81 gives x 50, because the
// halving truncates.
QPoint centre(const SkinItem& item) {
    return QPoint(item.x + item.width / 2, item.y + item.height / 2);
}

// Each call makes a new dialog with no parent, the folder's pictures, the default font and the
// flat skin's items, placed at (50, 60), and shows it so that mouse input reaches it.
std::unique_ptr<WarningDlg> showDialog(PictureFolder& pictures) {
    auto dialog = std::make_unique<WarningDlg>(nullptr, pictures.getter(), QFont(), warningItems(),
                                               QPoint(50, 60));
    dialog->show();
    return dialog;
}

// Each case presses at one point and releases at another. The dialog closes only when the release
// lands on OK or Cancel, and the answer follows the release point, not the press point.
TEST(WarningDlg, ReleaseOnAButtonAnswersItAndNowhereElse) {
    const auto items = warningItems();
    // Items 0, 1 and 2 are OK, Cancel and the message, as the expected answers below show.
    const QPoint ok = centre(items[0]);
    const QPoint cancel = centre(items[1]);
    const QPoint message = centre(items[2]);
    const QPoint corner(3, 3);
    struct Case {
        QPoint press;
        QPoint release;
        // Empty when the dialog must stay open after the release.
        std::optional<int> answer;
    };
    const std::vector<Case> cases = {
        {ok, ok, dialogresult::IDOK},
        {cancel, cancel, dialogresult::IDCANCEL},
        {ok, cancel, dialogresult::IDCANCEL},  // the button under the release counts
        {cancel, ok, dialogresult::IDOK},
        {ok, corner, std::nullopt},
        {ok, message, std::nullopt},
        {ok, QPoint(-20, 40), std::nullopt},  // outside the dialog
    };
    for (const Case& c : cases) {
        // A fresh folder and dialog for each case, because an answering case hides the dialog and
        // fixes its result.
        PictureFolder pictures(test::flatSkin());
        auto dialog = showDialog(pictures);
        ASSERT_TRUE(dialog->skinned());
        // The skinned dialog sits at the requested (50, 60) with the flat skin's 360 by 150 size.
        EXPECT_EQ(dialog->geometry(), QRect(50, 60, 360, 150));
        // The pointer first hovers the press point, so the dialog sees it arrive there before the
        // press, as it would with a real mouse.
        hover(dialog.get(), c.press);
        QTest::mousePress(dialog.get(), Qt::LeftButton, {}, c.press);
        // The move between press and release lets the dialog follow the pointer away from the
        // pressed button.
        QTest::mouseMove(dialog.get(), c.release);
        QTest::mouseRelease(dialog.get(), Qt::LeftButton, {}, c.release);
        if (c.answer) {
            EXPECT_FALSE(dialog->isVisible());
            EXPECT_EQ(dialog->result(), *c.answer);
        } else {
            // The streamed point tells which case failed.
            EXPECT_TRUE(dialog->isVisible()) << c.release.x() << "," << c.release.y();
        }
    }
}

// Hovers each point, grabs the dialog's image and checks every item's colour. Only the button
// under the pointer may switch to its over look.
TEST(WarningDlg, OnlyTheHoveredButtonShowsItsOverLook) {
    const auto items = warningItems();
    PictureFolder pictures(test::flatSkin());
    auto dialog = showDialog(pictures);
    // Samples the pixel 3 in from an item's top-left corner, which lies inside the item's painted
    // area.
    const auto colourAt = [&](const QImage& shot, int item) {
        return shot.pixelColor(items[static_cast<std::size_t>(item)].x + 3,
                               items[static_cast<std::size_t>(item)].y + 3);
    };
    struct Case {
        QPoint at;
        std::array<int, 3> looks;  // per item: 0 normal, 1 over
    };
    const std::vector<Case> cases = {
        {centre(items[0]), {1, 0, 0}},
        {centre(items[1]), {0, 1, 0}},
        {centre(items[2]), {0, 0, 0}},  // the message never changes
        {QPoint(3, 3), {0, 0, 0}},
    };
    for (const Case& c : cases) {
        // All cases share one dialog and run in order, so each hover must also undo the previous
        // case's over look.
        hover(dialog.get(), c.at);
        const QImage shot = dialog->grab().toImage();
        for (int i = 0; i < 3; ++i) {
            EXPECT_COLOUR_NEAR(
                colourAt(shot, i),
                test::flatItemColour(FLAT_WARNING_ID + i, c.looks[static_cast<std::size_t>(i)]));
        }
    }
}

// The dialog takes its shape by the same rule as the main window: its mask's light pixels
// (all three components above 100) are cut away.
TEST(WarningDlg, ShapeIsTheMaskRegionOfItsMask) {
    const auto items = warningItems();
    PictureFolder folder(test::flatSkin());
    QImage mask(360, 150, QImage::Format_RGB32);
    mask.fill(Qt::black);
    // Builds a grey-101 triangle in the top-left corner: row y gets x from 0 to 11 - y. So (0, 0)
    // is cut, while (11, 11) is not, because row 11 only reaches x 0.
    for (int y = 0; y < 12; ++y) {
        for (int x = 0; x < 12 - y; ++x) mask.setPixel(x, y, qRgb(101, 101, 101));
    }
    mask.setPixel(200, 5, qRgb(255, 255, 100));  // stays inside
    mask.setPixel(201, 5, qRgb(120, 130, 140));  // cut
    WarningDlg dialog(
        nullptr,
        [&](std::string_view name) {
            // Only the mask is swapped out; every other picture still comes from the flat skin, so
            // the dialog can still be skinned.
            return name == picture::WARNING_MASK ? mask : folder.getter()(name);
        },
        QFont(), items, QPoint(40, 40));
    ASSERT_TRUE(dialog.skinned());
    // The whole shape must equal BuildMaskRegion's result, not just the sampled points.
    EXPECT_EQ(dialog.mask(), BuildMaskRegion(mask));
    EXPECT_FALSE(dialog.mask().contains(QPoint(0, 0)));
    EXPECT_FALSE(dialog.mask().contains(QPoint(201, 5)));
    EXPECT_TRUE(dialog.mask().contains(QPoint(200, 5)));
    EXPECT_TRUE(dialog.mask().contains(QPoint(11, 11)));
}

// ask runs its own modal loop. The click is therefore queued on a zero-delay timer, which fires
// inside that loop once the dialog is the active modal widget.
TEST(WarningDlg, AskRunsModallyAndReturnsTheAnswer) {
    const auto items = warningItems();
    PictureFolder pictures(test::flatSkin());
    for (const int answer : {dialogresult::IDOK, dialogresult::IDCANCEL}) {
        QTimer::singleShot(0, [&] {
            QWidget* dialog = QApplication::activeModalWidget();
            ASSERT_NE(dialog, nullptr);
            // Clicks OK when IDOK is expected and Cancel when IDCANCEL is expected.
            const QPoint at = centre(items[answer == dialogresult::IDOK ? 0 : 1]);
            hover(dialog, at);
            QTest::mouseClick(dialog, Qt::LeftButton, {}, at);
        });
        EXPECT_EQ(WarningDlg::ask(nullptr, pictures.getter(), QFont(), items, QPoint(10, 10)),
                  answer);
    }
    // Escape closes the modal dialog, and ask reports that as Cancel.
    QTimer::singleShot(0,
                       [] { QTest::keyClick(QApplication::activeModalWidget(), Qt::Key_Escape); });
    EXPECT_EQ(WarningDlg::ask(nullptr, pictures.getter(), QFont(), items, QPoint(10, 10)),
              dialogresult::IDCANCEL);
}

// Without a shape to show (no mask, or a mask that cuts everything away) the question is
// still asked, in a plain dialog with the layout's texts.
TEST(WarningDlg, WithoutAUsableMaskAPlainDialogStillAnswers) {
    const auto items = warningItems();
    // Every pixel of an all-white mask is light, so the mask region is empty and nothing of the
    // shape would remain.
    const QImage white = [] {
        QImage image(360, 150, QImage::Format_RGB32);
        image.fill(Qt::white);
        return image;
    }();
    PictureFolder folder(test::flatSkin());
    // The first getter returns no pictures at all; the second returns the white mask plus the flat
    // skin's other pictures.
    const std::vector<SkinPictureGetter> getters = {
        [](std::string_view) { return QImage(); },
        [&](std::string_view name) {
            return name == picture::WARNING_MASK ? white : folder.getter()(name);
        },
    };
    for (const SkinPictureGetter& getter : getters) {
        for (const int answer : {dialogresult::IDOK, dialogresult::IDCANCEL}) {
            // A new dialog for each answer, because a click hides it and fixes its result.
            WarningDlg dialog(nullptr, getter, QFont(), items, QPoint(40, 40));
            dialog.show();
            EXPECT_FALSE(dialog.skinned());
            ASSERT_NE(dialog.confirmButton(), nullptr);
            ASSERT_NE(dialog.refuseButton(), nullptr);
            EXPECT_TRUE(dialog.confirmButton()->isVisible());
            // The plain buttons carry the labels of the OK item and the Cancel item.
            EXPECT_EQ(dialog.confirmButton()->text().toStdString(), items[0].label);
            EXPECT_EQ(dialog.refuseButton()->text().toStdString(), items[1].label);
            QTest::mouseClick(
                answer == dialogresult::IDOK ? dialog.confirmButton() : dialog.refuseButton(),
                Qt::LeftButton);
            EXPECT_FALSE(dialog.isVisible());
            EXPECT_EQ(dialog.result(), answer);
        }
        // A third dialog per getter checks that Escape gives IDCANCEL in the plain look as well.
        WarningDlg dialog(nullptr, getter, QFont(), items, QPoint(40, 40));
        dialog.show();
        QTest::keyClick(&dialog, Qt::Key_Escape);
        EXPECT_EQ(dialog.result(), dialogresult::IDCANCEL);
    }
    // Without any layout texts the buttons still say what they do.
    WarningDlg bare(nullptr, getters[0], QFont(), {}, QPoint(40, 40));
    EXPECT_EQ(bare.confirmButton()->text(), QStringLiteral("OK"));
    EXPECT_EQ(bare.refuseButton()->text(), QStringLiteral("Cancel"));
}

}  // namespace
}  // namespace kor::popuptest
