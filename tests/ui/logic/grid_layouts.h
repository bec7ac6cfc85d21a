#pragma once

#include "config/SkinItems.h"
#include "config/SkinLayout.h"
#include "ui/logic/PageController.h"

namespace kor::test {

// Layouts on a grid of 10 x 10 cells: main item i at (10 * (i % 20), 10 * (i / 20)), colour
// item i at (10 * i, 100), macro page item i at (10 * (i % 20), 200 + 10 * (i / 20)); the fire
// time bar is 100 pixels wide at (0, 300). Nothing overlaps.
inline SkinLayouts gridLayouts() {
    SkinLayouts l;
    for (int i = 0; i < MAIN_ITEM_COUNT; ++i) {
        l.mainItems[static_cast<std::size_t>(i)] =
            SkinItem{10 * (i % 20), 10 * (i / 20), 10, 10, "m" + std::to_string(i)};
    }
    for (int i = 0; i < COLOUR_ITEM_COUNT; ++i) {
        l.colourItems[static_cast<std::size_t>(i)] =
            SkinItem{10 * i, 100, 10, 10, "c" + std::to_string(i)};
    }
    for (int i = 0; i < ADVANCED_ITEM_COUNT; ++i) {
        l.advancedItems[static_cast<std::size_t>(i)] =
            SkinItem{10 * (i % 20), 200 + 10 * (i / 20), 10, 10, "a" + std::to_string(i)};
    }
    l.advancedItems[advanceditem::FIRE_TIME_BAR] = SkinItem{0, 300, 100, 10, "bar"};
    for (std::size_t k = 0; k < l.functionNames.size(); ++k) {
        l.functionNames[k] = k == 0 ? "" : "f" + std::to_string(k);
    }
    return l;
}

// The centre of an item.
inline WindowPoint centreOf(const SkinItem& item) {
    return {item.x + item.width / 2, item.y + item.height / 2};
}

// A point no item covers.
inline constexpr WindowPoint EMPTY_SPOT{500, 500};

}  // namespace kor::test
