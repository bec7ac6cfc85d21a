#pragma once

#include <QFont>
#include <QPalette>

namespace kor {

// The two interface fonts, made once with the window. Every text the window draws uses the one
// the language selects. Arial and 宋体 (SimSun) are the skin's faces; where they are missing the
// fonts fall back to Liberation Sans (Arial's metrics) and WenQuanYi Zen Hei.
struct InterfaceFonts {
    QFont englishFont;
    QFont chineseFont;

    const QFont& of(int language) const { return language != 0 ? englishFont : chineseFont; }
};

InterfaceFonts makeInterfaceFonts();

// The colours of the macro page's child controls: white text on black.
QPalette childControlPalette();

}  // namespace kor
