#pragma once

#include <QFont>
#include <QMenu>
#include <QPoint>
#include <QRect>
#include <memory>
#include <vector>

#include "ui/logic/MenuModel.h"

class QPainter;
class QStyle;

namespace kor {

// An owner-drawn menu in the skin's style: white text on a dark teal band, a framed blue-to-
// cyan gradient under the highlighted item, thin red and blue separators. Filled from a menu
// definition; each item, depth first, gets an entry in the menu's table (text and command id)
// and keeps its command id as its action's data. The sub-menus are drawn the same way.
class CKorMenu : public QMenu {
  public:
    explicit CKorMenu(QWidget* parent = nullptr);
    ~CKorMenu() override;
    CKorMenu(const CKorMenu&) = delete;
    CKorMenu& operator=(const CKorMenu&) = delete;

    // Replaces whatever the menu held by `menu`; the table is refilled from its first entry
    // and grows with the menu, whatever its size.
    void load(const MenuDefinition& menu);

    // Entries in use.
    int itemCount() const { return static_cast<int>(items_.size()); }
    // The entry of an action of this menu or of one of its sub-menus; null for any other.
    const KorMenuEntry* entryOf(const QAction* action) const;

    // The sub-menu opened by the item at `position` of the loaded menu; null when there is
    // none.
    QMenu* subMenu(int position = 0) const;

    // Shows sub-menu `position` with its top-left corner at `globalPos`, waits until it
    // closes and returns the chosen command id; 0 when nothing was chosen.
    int trackPopupMenu(QPoint globalPos, int position = 0);

  protected:
    void changeEvent(QEvent* event) override;

  private:
    void clearMenus();
    // Makes the actions of `items` in `menu`, each with the data of its entry in items_.
    void addItems(QMenu* menu, const std::vector<MenuItemDefinition>& items);

    std::unique_ptr<QStyle> style_;
    std::vector<KorMenuEntry> items_;  // korMenuEntries of the loaded menu
    std::vector<QAction*> actions_;    // the action of each entry
    std::vector<QMenu*> subMenus_;
};

// The menus' text size unless set otherwise (setFont), in pixels.
inline constexpr int KOR_MENU_FONT_PIXELS = 12;

// Width added beside every item for the sub-menu arrow, as the system adds a check-mark
// column to owner-drawn items.
inline constexpr int KOR_MENU_ARROW_COLUMN = 12;

// Draws one item of an owner-drawn menu into `rect`: the separator, or the plain background
// or highlight, then the text 10 pixels in, and the arrow of an item that opens a sub-menu.
void drawKorMenuItem(QPainter& p, const QRect& rect, const KorMenuEntry& entry, bool selected,
                     bool opensSubMenu, const QFont& font);

// The program's menus and strings, kept inside the executable.
MenuResources loadProgramMenus();

}  // namespace kor
