#include "ui/InterfaceFonts.h"

#include <QColor>
#include <QString>
#include <QStringList>

namespace kor {

namespace {

// Arial with a cell 14 pixels high and characters 7 wide on average: 12 pixels to the em,
// widened to 118 %. 宋体 with a 12-pixel cell and 6-pixel half-width characters: 12 to the em.
constexpr int ENGLISH_PIXELS = 12;
constexpr int ENGLISH_STRETCH = 118;
constexpr int CHINESE_PIXELS = 12;

QFont fontOf(const QStringList& families, int pixels) {
    QFont font(families.front());
    font.setFamilies(families);
    font.setPixelSize(pixels);
    font.setWeight(QFont::Normal);
    font.setItalic(false);
    font.setUnderline(false);
    font.setStrikeOut(false);
    return font;
}

}  // namespace

InterfaceFonts makeInterfaceFonts() {
    InterfaceFonts fonts;
    fonts.englishFont = fontOf({"Arial", "Liberation Sans"}, ENGLISH_PIXELS);
    fonts.englishFont.setStretch(ENGLISH_STRETCH);
    fonts.chineseFont =
        fontOf({QString::fromUtf8("宋体"), "SimSun", "WenQuanYi Zen Hei"}, CHINESE_PIXELS);
    return fonts;
}

QPalette childControlPalette() {
    QPalette palette;
    for (const auto role : {QPalette::Base, QPalette::Window, QPalette::Button}) {
        palette.setColor(role, Qt::black);
    }
    for (const auto role : {QPalette::Text, QPalette::WindowText, QPalette::ButtonText}) {
        palette.setColor(role, Qt::white);
    }
    return palette;
}

}  // namespace kor
