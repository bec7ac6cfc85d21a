/*
 * Provides owner-drawn menus in three parts. A QProxyStyle measures and paints menu items with the
 * shared KorMenu rules. CKorMenu builds a QMenu and its sub-menus from a MenuDefinition.
 * loadProgramMenus reads the program's menu script from a Qt resource. load turns the definition
 * into a flat, depth-first table of entries and makes one QAction per entry in the same order, so
 * an action's index in actions_ finds its entry. Each action carries its entry's id as data, which
 * trackPopupMenu returns. The menu owns the style object and shares it with its sub-menus, which
 * clearMenus deletes.
 */
#include "ui/CKorMenu.h"

#include <QAction>
#include <QEvent>
#include <QFile>
#include <QPainter>
#include <QPainterPath>
#include <QProxyStyle>
#include <QStyleOptionMenuItem>
#include <QVariant>
#include <algorithm>
#include <string_view>

#include "ui/QtConvert.h"

namespace kor {

namespace {

constexpr const char* MENU_RESOURCE = ":/menus/menus.rc";

// Measuring and drawing need only the item's kind. Separators and sub-menu items get their special
// ids and every other item id 1, so the real command id is not needed.
KorMenuEntry entryOfOption(const QStyleOptionMenuItem& option) {
    KorMenuEntry entry;
    entry.text = option.text.toStdString();
    switch (option.menuItemType) {
        case QStyleOptionMenuItem::Separator:
            entry.id = KorMenuEntry::SEPARATOR_ID;
            break;
        case QStyleOptionMenuItem::SubMenu:
            entry.id = KorMenuEntry::POPUP_ID;
            break;
        default:
            entry.id = 1;  // any command
            break;
    }
    return entry;
}

// Measures and draws menu items by the owner-drawn rules; everything else as the
// application's style does.
class KorMenuStyle final : public QProxyStyle {
  public:
    // Zero panel, margin and frame widths let the items fill the menu from edge to edge.
    int pixelMetric(PixelMetric metric, const QStyleOption* option,
                    const QWidget* widget) const override {
        switch (metric) {
            case PM_MenuPanelWidth:
            case PM_MenuHMargin:
            case PM_MenuVMargin:
            case PM_MenuDesktopFrameWidth:
                return 0;
            default:
                return QProxyStyle::pixelMetric(metric, option, widget);
        }
    }

    QSize sizeFromContents(ContentsType type, const QStyleOption* option, const QSize& size,
                           const QWidget* widget) const override {
        const auto* item = qstyleoption_cast<const QStyleOptionMenuItem*>(option);
        if (type != CT_MenuItem || item == nullptr) {
            return QProxyStyle::sizeFromContents(type, option, size, widget);
        }
        // Every item gets the arrow column added, whether or not it opens a sub-menu, so all items
        // are equally wide.
        const KorMenuItemSize measured = measureKorMenuEntry(entryOfOption(*item));
        // An item of no width would be left out of the menu; the menu is as wide as its
        // widest item anyway.
        return {std::max(measured.width + KOR_MENU_ARROW_COLUMN, 1), measured.height};
    }

    void drawControl(ControlElement element, const QStyleOption* option, QPainter* painter,
                     const QWidget* widget) const override {
        // Menu items are drawn entirely here and the empty area is filled with the background;
        // other elements go to the base style.
        if (element == CE_MenuItem) {
            if (const auto* item = qstyleoption_cast<const QStyleOptionMenuItem*>(option)) {
                drawKorMenuItem(*painter, item->rect, entryOfOption(*item),
                                (item->state & State_Selected) != 0,
                                item->menuItemType == QStyleOptionMenuItem::SubMenu, item->font);
                return;
            }
        }
        if (element == CE_MenuEmptyArea) {
            painter->fillRect(option->rect, colourOf(KOR_MENU_BACKGROUND));
            return;
        }
        QProxyStyle::drawControl(element, option, painter, widget);
    }

    void drawPrimitive(PrimitiveElement element, const QStyleOption* option, QPainter* painter,
                       const QWidget* widget) const override {
        if (element == PE_PanelMenu) {
            painter->fillRect(option->rect, colourOf(KOR_MENU_BACKGROUND));
            return;
        }
        // No frame is drawn around the menu.
        if (element == PE_FrameMenu) return;
        QProxyStyle::drawPrimitive(element, option, painter, widget);
    }
};

void drawSeparator(QPainter& p, const QRect& item) {
    // A three-dimensional rectangle from 25 pixels in: top and left edges light, then bottom
    // and right edges dark over them.
    const QRect r = item.adjusted(KOR_MENU_SEPARATOR_INDENT, 0, 0, 0);
    // An item no wider than the indent draws nothing.
    if (r.width() <= 0 || r.height() <= 0) return;
    const QColor light = colourOf(KOR_MENU_SEPARATOR_LIGHT);
    const QColor dark = colourOf(KOR_MENU_SEPARATOR_DARK);
    // The light edges stop one pixel short, so the dark ones take the corners. For a 100×2 r at x
    // 25, light runs across x 25–123 at y 0 and down x 25 for one row; dark fills x 124 for both
    // rows and y 1 across all 100.
    p.fillRect(QRect(r.left(), r.top(), std::max(r.width() - 1, 0), 1), light);
    p.fillRect(QRect(r.left(), r.top(), 1, std::max(r.height() - 1, 0)), light);
    p.fillRect(QRect(r.right(), r.top(), 1, r.height()), dark);
    p.fillRect(QRect(r.left(), r.bottom(), r.width(), 1), dark);
}

void drawHighlight(QPainter& p, const QRect& item) {
    // The frame with the default pen and brush (black outline, white inside), then the
    // gradient rows inside it.
    p.fillRect(item, Qt::white);
    p.setPen(colourOf(KOR_MENU_FRAME));
    p.setBrush(Qt::NoBrush);
    // Shrinking by one keeps the pen's outline inside the item's rectangle.
    p.drawRect(item.adjusted(0, 0, -1, -1));
    const QRect inside = item.adjusted(1, 1, -1, -1);
    // Each colour from korMenuGradient fills one one-pixel line across the inside, from its top
    // down.
    const std::vector<Rgb> rows = korMenuGradient(item.height());
    for (std::size_t k = 0; k < rows.size(); ++k) {
        p.fillRect(QRect(inside.left(), inside.top() + static_cast<int>(k), inside.width(), 1),
                   colourOf(rows[k]));
    }
}

void drawArrow(QPainter& p, const QRect& item) {
    const int size = 4;
    // The arrow is centred in the arrow column at the right edge: a right-pointing triangle 4
    // pixels wide and 8 tall around (cx, cy).
    const int cx = item.right() - KOR_MENU_ARROW_COLUMN / 2;
    const int cy = item.center().y();
    QPainterPath arrow;
    arrow.moveTo(cx - size / 2, cy - size);
    arrow.lineTo(cx + size / 2, cy);
    arrow.lineTo(cx - size / 2, cy + size);
    arrow.closeSubpath();
    p.fillPath(arrow, colourOf(KOR_MENU_TEXT));
}

}  // namespace

void drawKorMenuItem(QPainter& p, const QRect& rect, const KorMenuEntry& entry, bool selected,
                     bool opensSubMenu, const QFont& font) {
    // save and restore keep this function's pen, brush and font from reaching the style's other
    // drawing.
    p.save();
    if (entry.id == KorMenuEntry::SEPARATOR_ID) {
        p.fillRect(rect, colourOf(KOR_MENU_BACKGROUND));
        drawSeparator(p, rect);
        p.restore();
        return;
    }
    if (selected) {
        drawHighlight(p, rect);
    } else {
        p.fillRect(rect, colourOf(KOR_MENU_BACKGROUND));
    }
    p.setFont(font);
    p.setPen(colourOf(KOR_MENU_TEXT));
    // Text starts at the indent on a single line; with TextShowMnemonic, an & marks an underlined
    // mnemonic and is not drawn.
    p.drawText(rect.adjusted(KOR_MENU_TEXT_INDENT, 0, 0, 0),
               Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine | Qt::TextShowMnemonic,
               toQString(entry.text));
    if (opensSubMenu) drawArrow(p, rect);
    p.restore();
}

CKorMenu::CKorMenu(QWidget* parent) : QMenu(parent), style_(std::make_unique<KorMenuStyle>()) {
    // setStyle does not take ownership; style_ keeps the style alive as long as the menu.
    setStyle(style_.get());
    // The size of the system's menu text, so that captions fit 8 pixels per character.
    QFont menuFont = font();
    menuFont.setPixelSize(KOR_MENU_FONT_PIXELS);
    setFont(menuFont);
}

void CKorMenu::changeEvent(QEvent* event) {
    // Sub-menus are windows of their own: they take the menu's font from here.
    if (event->type() == QEvent::FontChange) {
        // Sub-menus that already exist follow a font change here; ones made later take font() in
        // addItems.
        for (QMenu* menu : subMenus_) menu->setFont(font());
    }
    QMenu::changeEvent(event);
}

CKorMenu::~CKorMenu() {
    // The sub-menus that use the shared style are deleted before the style is detached.
    clearMenus();
    // The style goes with this object: no widget may keep it.
    setStyle(nullptr);
}

void CKorMenu::clearMenus() {
    clear();
    // The sub-menus are parented to this menu, not to the menus they appear in, so they are
    // deleted here explicitly; otherwise they would pile up across loads.
    for (QMenu* menu : subMenus_) delete menu;
    subMenus_.clear();
    items_.clear();
    actions_.clear();
}

void CKorMenu::load(const MenuDefinition& menu) {
    clearMenus();
    // items_ must be filled before addItems, which indexes it by the number of actions made so
    // far.
    items_ = korMenuEntries(menu);
    addItems(this, menu.items);
}

void CKorMenu::addItems(QMenu* menu, const std::vector<MenuItemDefinition>& items) {
    // The actions are made in the order of the table's entries: depth first.
    for (const MenuItemDefinition& item : items) {
        // at() throws when the table has fewer entries than items. A popup holding two commands,
        // followed by a separator, takes entries 0, 1, 2 and 3 in that order.
        const KorMenuEntry& entry = items_.at(actions_.size());
        QAction* action = nullptr;
        switch (item.kind) {
            case MenuItemDefinition::Kind::Command:
                action = menu->addAction(toQString(entry.text));
                break;
            case MenuItemDefinition::Kind::Separator:
                action = menu->addSeparator();
                break;
            case MenuItemDefinition::Kind::Popup: {
                // Parented to the top menu even when it is added to a deeper one, so the top menu
                // owns every sub-menu.
                auto* sub = new QMenu(toQString(entry.text), this);
                sub->setStyle(style_.get());
                sub->setFont(font());
                subMenus_.push_back(sub);
                action = menu->addMenu(sub);
                break;
            }
        }
        action->setData(entry.id);
        actions_.push_back(action);
        if (item.kind == MenuItemDefinition::Kind::Popup) {
            // Recursing right after the popup's own action keeps the depth-first order of items_.
            addItems(action->menu(), item.items);
        }
    }
}

const KorMenuEntry* CKorMenu::entryOf(const QAction* action) const {
    const auto it = std::find(actions_.begin(), actions_.end(), action);
    // A null action, or one not made by load, gives null.
    if (action == nullptr || it == actions_.end()) return nullptr;
    // The same index works in both vectors, since they are filled in step.
    return &items_[static_cast<std::size_t>(it - actions_.begin())];
}

// position counts this menu's top-level actions, separators included; an action without a sub-menu
// gives null.
QMenu* CKorMenu::subMenu(int position) const {
    const QList<QAction*> list = actions();
    if (position < 0 || position >= list.size()) return nullptr;
    return list[position]->menu();
}

int CKorMenu::trackPopupMenu(QPoint globalPos, int position) {
    QMenu* menu = subMenu(position);
    if (menu == nullptr) return 0;
    const QAction* chosen = menu->exec(globalPos);
    if (chosen == nullptr) return 0;
    bool ok = false;
    const int id = chosen->data().toInt(&ok);
    // A dismissed menu, non-numeric data and ids of zero or less all give 0.
    return ok && id > 0 ? id : 0;
}

MenuResources loadProgramMenus() {
    QFile file(QString::fromLatin1(MENU_RESOURCE));
    // An unreadable resource gives empty MenuResources.
    if (!file.open(QIODevice::ReadOnly)) return {};
    const QByteArray text = file.readAll();
    // The script is part of the program and checked by its tests; should it ever be broken,
    // what was read before the mistake is kept.
    return parseMenuResources(
               std::string_view(text.constData(), static_cast<std::size_t>(text.size())))
        .resources;
}

}  // namespace kor
