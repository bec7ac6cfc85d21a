#include "ui/QtTray.h"

#include <QAction>
#include <QCoreApplication>
#include <QCursor>
#include <QMouseEvent>
#include <QString>

namespace kor {

namespace {

// The widget of Qt's X11 tray icon (the freedesktop StatusNotifier icon has none).
bool isTrayIconWidget(QObject* object) {
    return object->inherits("QSystemTrayIconSys");
}

}  // namespace

QtTray::QtTray(const QIcon& icon) : icon_(icon) {
    connect(&icon_, &QSystemTrayIcon::activated, this, &QtTray::activated);
    QCoreApplication::instance()->installEventFilter(this);
}

QtTray::~QtTray() {
    QCoreApplication::instance()->removeEventFilter(this);
}

void QtTray::add(std::string_view tip) {
    if (icon_.isVisible()) return;
    icon_.setToolTip(QString::fromUtf8(tip.data(), static_cast<qsizetype>(tip.size())));
    icon_.show();
}

void QtTray::remove() {
    icon_.hide();
}

void QtTray::setMenu(const TrayMenu& definition) {
    auto menu = std::make_unique<QMenu>(QString::fromStdString(definition.title));
    for (const TrayMenuItem& item : definition.items) {
        QAction* action = menu->addAction(QString::fromStdString(item.text));
        action->setData(item.commandId);
        const int id = item.commandId;
        connect(action, &QAction::triggered, this, [this, id] {
            if (listener_) listener_->trayCommand(id);
        });
    }
    menu_ = std::move(menu);
}

void QtTray::popUpMenu() {
    if (menu_) menu_->popup(QCursor::pos());
}

void QtTray::activated(QSystemTrayIcon::ActivationReason reason) {
    if (!listener_) return;
    switch (reason) {
        case QSystemTrayIcon::DoubleClick:
            return listener_->trayClicked(TrayClick::LeftDoubleClick);
        case QSystemTrayIcon::Context:
            // The X11 icon reports this at the press; its release comes through the filter.
            if (rightPressOnIcon_) return;
            return listener_->trayClicked(TrayClick::RightRelease);
        default:
            return listener_->trayClicked(TrayClick::Other);
    }
}

bool QtTray::eventFilter(QObject* watched, QEvent* event) {
    const QEvent::Type type = event->type();
    if ((type == QEvent::MouseButtonPress || type == QEvent::MouseButtonRelease) &&
        isTrayIconWidget(watched) &&
        static_cast<QMouseEvent*>(event)->button() == Qt::RightButton) {
        rightPressOnIcon_ = type == QEvent::MouseButtonPress;
        if (type == QEvent::MouseButtonRelease && listener_) {
            listener_->trayClicked(TrayClick::RightRelease);
        }
    }
    return QObject::eventFilter(watched, event);
}

}  // namespace kor
