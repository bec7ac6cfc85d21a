#pragma once

// Shared pieces of the popup tests: a flat-colour skin made by skingen once per run, a picture
// getter that counts what it is asked for, and colour checks with JPEG's tolerance.

#include <gtest/gtest.h>

#include <QApplication>
#include <QColor>
#include <QImage>
#include <QMouseEvent>
#include <QProcess>
#include <QString>
#include <QStringList>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <string_view>

#include "support/TempFolder.h"
#include "ui/PopupPainting.h"

namespace kor::popuptest {

namespace fs = std::filesystem;

inline const fs::path SOURCE_DIR = KOR_SOURCE_DIR;

// The flat skin's sizes: popups 180 x 260 and 180 x 312 (rows of 26), warning 360 x 150.
inline constexpr int ROW = 26;
inline constexpr int POPUP_WIDTH = 180;

// skingen's flat colours: look 0 normal, 1 over, 2 down.
inline QColor flatColour(int look, int id) {
    return QColor(20 + 50 * look, 40 + (id * 53) % 200, 40 + (id * 101) % 200);
}
inline constexpr int FLAT_POPUP_ROW_ID = 192;  // + row, from 1
inline constexpr int FLAT_WARNING_ID = 189;    // + item

inline bool near(QColor a, QColor b, int tolerance = 10) {
    return std::abs(a.red() - b.red()) <= tolerance &&
           std::abs(a.green() - b.green()) <= tolerance &&
           std::abs(a.blue() - b.blue()) <= tolerance;
}

inline std::string describe(QColor c) {
    return "(" + std::to_string(c.red()) + ", " + std::to_string(c.green()) + ", " +
           std::to_string(c.blue()) + ")";
}

#define EXPECT_COLOUR_NEAR(actual, expected)                         \
    EXPECT_TRUE(::kor::popuptest::near((actual), (expected)))        \
        << "got " << ::kor::popuptest::describe(actual) << ", want " \
        << ::kor::popuptest::describe(expected)

// The pointer moves over a widget with no button held. (QTest moves the cursor for that, which
// gives no event when it is already there.)
inline void hover(QWidget* widget, QPoint local) {
    QMouseEvent move(QEvent::MouseMove, local, widget->mapToGlobal(local), Qt::NoButton,
                     Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(widget, &move);
}

// A flat skin folder written by skingen from the shipped English layouts.
class FlatSkin {
  public:
    static const fs::path& folder() {
        static FlatSkin skin;
        return skin.dir_.path();
    }

  private:
    FlatSkin() {
        fs::copy(SOURCE_DIR / "resources" / "skin" / "INI_EN", dir_.path() / "INI_EN",
                 fs::copy_options::recursive);
        QProcess tool;
        tool.start(QString::fromUtf8(KOR_SKINGEN),
                   {QStringLiteral("--flat"), QString::fromStdString(dir_.path().string())});
        const bool done = tool.waitForFinished(60000);
        if (!done || tool.exitCode() != 0) {
            ADD_FAILURE() << "skingen --flat failed: " << tool.readAllStandardError().toStdString();
        }
    }
    test::TempFolder dir_;
};

// Gives the pictures of a folder, leaving out those named in `missing`, and counts requests.
class PictureFolder {
  public:
    explicit PictureFolder(fs::path folder, std::set<std::string> missing = {})
        : folder_(std::move(folder)), missing_(std::move(missing)) {}

    SkinPictureGetter getter() {
        return [this](std::string_view name) {
            ++requests;
            if (missing_.count(std::string(name)) != 0) return QImage();
            return QImage(QString::fromStdString((folder_ / std::string(name)).string()));
        };
    }
    int requests = 0;

  private:
    fs::path folder_;
    std::set<std::string> missing_;
};

}  // namespace kor::popuptest
