#pragma once

// Shared pieces of the popup tests on the flat-colour skin (test::flatSkin()): its popup item
// ids, a picture getter that counts what it is asked for, and colour checks with JPEG's
// tolerance.

#include <gtest/gtest.h>

#include <QApplication>
#include <QColor>
#include <QImage>
#include <QMouseEvent>
#include <QString>
#include <filesystem>
#include <set>
#include <string>
#include <string_view>

#include "support/FlatSkin.h"
#include "support/ShippedFolder.h"
#include "ui/PopupPainting.h"

namespace kor::popuptest {

namespace fs = std::filesystem;

// The flat skin's sizes: popups 180 x 260 and 180 x 312 (rows of 26), warning 360 x 150.
inline constexpr int ROW = 26;
inline constexpr int POPUP_WIDTH = 180;

// Item ids of the flat colours (test::flatItemColour).
inline constexpr int FLAT_POPUP_ROW_ID = 192;  // + row, from 1
inline constexpr int FLAT_WARNING_ID = 189;    // + item

inline std::string describe(QColor c) {
    return "(" + std::to_string(c.red()) + ", " + std::to_string(c.green()) + ", " +
           std::to_string(c.blue()) + ")";
}

#define EXPECT_COLOUR_NEAR(actual, expected)                         \
    EXPECT_TRUE(::kor::test::near((actual), (expected)))             \
        << "got " << ::kor::popuptest::describe(actual) << ", want " \
        << ::kor::popuptest::describe(expected)

// The pointer moves over a widget with no button held. (QTest moves the cursor for that, which
// gives no event when it is already there.)
inline void hover(QWidget* widget, QPoint local) {
    QMouseEvent move(QEvent::MouseMove, local, widget->mapToGlobal(local), Qt::NoButton,
                     Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(widget, &move);
}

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
