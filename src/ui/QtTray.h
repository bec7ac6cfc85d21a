#pragma once

#include <QIcon>
#include <QMenu>
#include <QObject>
#include <QSystemTrayIcon>
#include <memory>

#include "ui/logic/Tray.h"

namespace kor {

// The Tray port on QSystemTrayIcon. The icon's menu opens on the right button's release: Qt's
// own context menu is not used, as the X11 tray would open it at the press.
class QtTray final : public QObject, public Tray {
    Q_OBJECT
  public:
    explicit QtTray(const QIcon& icon);
    ~QtTray() override;

    void setListener(TrayListener* listener) override { listener_ = listener; }
    void add(std::string_view tip) override;
    void remove() override;
    void setMenu(const TrayMenu& menu) override;
    void popUpMenu() override;

    QMenu* menu() const { return menu_.get(); }

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    void activated(QSystemTrayIcon::ActivationReason reason);

    QSystemTrayIcon icon_;
    std::unique_ptr<QMenu> menu_;
    TrayListener* listener_ = nullptr;
    bool rightPressOnIcon_ = false;
};

}  // namespace kor
