#pragma once

#include <QColor>
#include <QImage>
#include <cstdlib>

// The colours of skingen's flat-colour test skin: each look of each item one colour.

namespace kor::test {

enum FlatLook { FLAT_NORMAL = 0, FLAT_OVER = 1, FLAT_DOWN = 2, FLAT_GRAY = 3, FLAT_BLUE = 4 };

// Item ids: main items 0 + index, macro page items 124 + index, colour page items 176 + index.
constexpr int flatMainId(int i) {
    return i;
}
constexpr int flatMacroId(int i) {
    return 124 + i;
}
constexpr int flatColourId(int i) {
    return 176 + i;
}

inline QColor flatItemColour(int id, int look) {
    return QColor(20 + 50 * look, 40 + (id * 53) % 200, 40 + (id * 101) % 200);
}
inline QColor flatBackground(int look) {
    return QColor(20 + 50 * look, 0, 0);
}

// Colours compared with the tolerance the JPEG pictures need.
inline bool near(QColor a, QColor b, int tolerance = 10) {
    return std::abs(a.red() - b.red()) <= tolerance &&
           std::abs(a.green() - b.green()) <= tolerance &&
           std::abs(a.blue() - b.blue()) <= tolerance;
}

}  // namespace kor::test
