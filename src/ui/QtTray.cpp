/*
 * Connects a QSystemTrayIcon and the owner-drawn CKorMenu to a TrayListener. The constructor
 * forwards the icon's activations to activated() and installs an application-wide event filter
 * that watches right-button presses and releases on the X11 tray icon widget; the destructor
 * removes that filter. Each right click reaches the listener as RightRelease. When the X11 widget
 * saw the press, the filter reports it at the release; otherwise it comes from the Context
 * activation. Menu commands reach the listener through a connection made anew on each setMenu.
 */
#include "ui/QtTray.h"

#include <QAction>
#include <QCoreApplication>
#include <QCursor>
#include <QMenu>
#include <QMouseEvent>
#include <QString>
#include <QVariant>

#include "ui/QtConvert.h"

namespace kor {

namespace {

// The widget of Qt's X11 tray icon (the freedesktop StatusNotifier icon has none).
bool isTrayIconWidget(QObject* object) {
    // The class name is tested through the meta-object, so subclasses match too; every other
    // watched object fails and the filter ignores its events.
    return object->inherits("QSystemTrayIconSys");
}

}  // namespace

QtTray::QtTray(const QIcon& icon) : icon_(icon) {
    connect(&icon_, &QSystemTrayIcon::activated, this, &QtTray::activated);
    // The icon's widget is not reachable through icon_, so every object's events pass through
    // eventFilter, which picks that widget out by its class.
    QCoreApplication::instance()->installEventFilter(this);
}

QtTray::~QtTray() {
    QCoreApplication::instance()->removeEventFilter(this);
}

void QtTray::add(std::string_view tip) {
    // An icon already shown is left as it is, tool tip included, so repeated adds change nothing.
    if (icon_.isVisible()) return;
    icon_.setToolTip(toQString(tip));
    icon_.show();
}

void QtTray::remove() {
    icon_.hide();
}

void QtTray::setMenu(const MenuDefinition& definition) {
    menu_.load(definition);
    // The pop-up and its items are new with every load; so is this connection.
    if (QMenu* popup = menu_.subMenu(0)) {
        connect(popup, &QMenu::triggered, this, [this](QAction* action) {
            bool ok = false;
            const int id = action->data().toInt(&ok);
            // An item whose data is not an integer, or is 0 or below, sends no command; nor does
            // anything when no listener is set.
            if (ok && id > 0 && listener_) listener_->trayCommand(id);
        });
    }
}

void QtTray::popUpMenu() {
    if (QMenu* popup = menu_.subMenu(0)) popup->popup(QCursor::pos());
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
        // True only between the press and its release; activated() uses it to drop the Context
        // report of a press that this filter will report at the release.
        rightPressOnIcon_ = type == QEvent::MouseButtonPress;
        if (type == QEvent::MouseButtonRelease && listener_) {
            listener_->trayClicked(TrayClick::RightRelease);
        }
    }
    // The event is never consumed here: the icon widget still receives it and may emit activated.
    return QObject::eventFilter(watched, event);
}

}  // namespace kor
