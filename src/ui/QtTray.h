#pragma once

#include <QIcon>
#include <QObject>
#include <QSystemTrayIcon>

#include "ui/CKorMenu.h"
#include "ui/logic/Tray.h"

namespace kor {

// The Tray port on QSystemTrayIcon. The icon's menu is the owner-drawn CKorMenu; it opens on
// the right button's release: Qt's own context menu is not used, as the X11 tray would open it
// at the press.
class QtTray final : public QObject, public Tray {
    Q_OBJECT
  public:
    explicit QtTray(const QIcon& icon);
    ~QtTray() override;

    void setListener(TrayListener* listener) override { listener_ = listener; }
    void add(std::string_view tip) override;
    void remove() override;
    void setMenu(const MenuDefinition& menu) override;
    void popUpMenu() override;

    // The owner-drawn menu; its sub-menu 0 is what pops up.
    CKorMenu& menu() { return menu_; }

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    void activated(QSystemTrayIcon::ActivationReason reason);

    QSystemTrayIcon icon_;
    CKorMenu menu_;
    TrayListener* listener_ = nullptr;
    bool rightPressOnIcon_ = false;
};

}  // namespace kor
