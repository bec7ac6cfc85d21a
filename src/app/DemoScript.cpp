#include "app/DemoScript.h"

#include <QApplication>
#include <QDialog>
#include <QDir>
#include <QGuiApplication>
#include <QMouseEvent>
#include <QPixmap>
#include <QScreen>
#include <QTimer>
#include <cstdio>
#include <deque>
#include <functional>
#include <initializer_list>
#include <memory>

#include "app/Program.h"
#include "config/FunctionCodes.h"
#include "config/SettingsRules.h"
#include "config/SkinItems.h"
#include "ui/CMenuDlg.h"
#include "ui/CSubMenuDlg.h"

namespace kor {

namespace {

// Time for the display server to show what the window painted before a picture is taken; on
// the colour page, also for the LED preview to light up again after it first goes dark.
constexpr int SETTLE_MS = 150;
constexpr int LED_SETTLE_MS = 1400;

void send(QWidget& window, QEvent::Type type, QPoint at, Qt::MouseButton button) {
    const Qt::MouseButtons held =
        type == QEvent::MouseButtonPress ? Qt::MouseButtons(button) : Qt::MouseButtons();
    QMouseEvent event(type, QPointF(at), QPointF(window.mapToGlobal(at)), button, held,
                      Qt::NoModifier);
    QApplication::sendEvent(&window, &event);
}

}  // namespace

void clickFrameItem(Program& program, int item) {
    CKOR_GMouseDlg& window = program.window();
    const SkinItem& it = program.logic().layouts().mainItems[static_cast<std::size_t>(item)];
    const QPoint centre(it.x + it.width / 2, it.y + it.height / 2);
    send(window, QEvent::MouseMove, centre, Qt::NoButton);
    send(window, QEvent::MouseButtonPress, centre, Qt::LeftButton);
    send(window, QEvent::MouseButtonRelease, centre, Qt::LeftButton);
    send(window, QEvent::MouseMove, QPoint(-1, -1), Qt::NoButton);
}

namespace {

// The function popup's row that opens the group of ten consumer keys, and the entry hovered
// in it for the picture.
constexpr int GROUP_ROW = 8;
constexpr int GROUP_ENTRY = 3;

// The screen under the main window and under `others` (windows on top of it), so the picture
// shows the windows' shapes.
void saveScreenUnder(Program& program, const QString& file,
                     std::initializer_list<const QWidget*> others = {}) {
    CKOR_GMouseDlg& window = program.window();
    QScreen* screen = window.screen() ? window.screen() : QGuiApplication::primaryScreen();
    QRect area(window.mapToGlobal(QPoint(0, 0)), window.size());
    for (const QWidget* other : others) {
        if (other != nullptr && other->isVisible()) area |= other->frameGeometry();
    }
    if (screen) area &= screen->geometry();
    QPixmap picture =
        screen ? screen->grabWindow(0, area.x(), area.y(), area.width(), area.height()) : QPixmap();
    if (picture.isNull()) picture = window.grab();
    if (picture.save(file)) {
        std::printf("%s\n", qPrintable(file));
    } else {
        std::fprintf(stderr, "kor-demo: could not write %s\n", qPrintable(file));
    }
    std::fflush(stdout);
}

// Opens the function popup of button 2 and, in it, the group of the consumer keys with one
// entry under the pointer; true when the popup opened.
bool openPopupWithGroup(Program& program) {
    clickFrameItem(program, mainitem::buttonRow(2));
    CMenuDlg* popup = program.window().functionPopup();
    if (popup == nullptr) return false;
    const int rowHeight = popup->logic().metrics().rowHeight;
    send(*popup, QEvent::MouseMove,
         QPoint(popup->width() / 2, (GROUP_ROW - 1) * rowHeight + rowHeight / 2), Qt::NoButton);
    if (CSubMenuDlg* group = popup->subPopup()) {
        const int entryHeight = group->logic().metrics().rowHeight;
        send(*group, QEvent::MouseMove,
             QPoint(group->width() / 2, (GROUP_ENTRY - 1) * entryHeight + entryHeight / 2),
             Qt::NoButton);
    }
    return true;
}

void savePopup(Program& program, const QString& file) {
    CMenuDlg* popup = program.window().functionPopup();
    if (popup == nullptr) {
        std::fprintf(stderr, "kor-demo: the function popup did not open\n");
        return;
    }
    saveScreenUnder(program, file, {popup, popup->subPopup()});
    popup->close();
}

// Clicks the row of the button holding the left click; when no other button holds it, the
// warning dialog comes up (a modal run), is pictured and answered with Cancel.
void saveWarning(Program& program, const QString& file) {
    const MouseSettings& settings = program.state().model.settings;
    int leftClick = 0;
    for (int b = 0; b < BUTTON_COUNT; ++b) {
        if (settings.K[static_cast<std::size_t>(b)] == LEFT_CLICK) {
            leftClick = b;
            break;
        }
    }
    if (!isOnlyLeftClick(settings, leftClick)) {
        std::fprintf(stderr,
                     "kor-demo: no warning dialog: more than one button holds the left click\n");
        return;
    }
    QTimer::singleShot(SETTLE_MS, [&program, file] {
        QWidget* dialog = QApplication::activeModalWidget();
        if (dialog == nullptr) {
            std::fprintf(stderr, "kor-demo: the warning dialog did not come up\n");
            program.window().closeFunctionPopup();
            return;
        }
        saveScreenUnder(program, file, {dialog});
        if (auto* question = qobject_cast<QDialog*>(dialog)) question->reject();
    });
    clickFrameItem(program, mainitem::buttonRow(leftClick));
}

}  // namespace

void takeScreenshots(Program& program, const std::string& folderName) {
    const QDir folder(QString::fromStdString(folderName));
    QDir().mkpath(folder.absolutePath());
    const int languageBefore = program.state().model.language;

    struct ScriptStep {
        int waitMs;  // before the step
        std::function<void()> run;
    };
    auto steps = std::make_shared<std::deque<ScriptStep>>();
    const struct {
        int languageItem;
        const char* suffix;
    } languages[] = {{mainitem::LANGUAGE_ENGLISH, "en"}, {mainitem::LANGUAGE_CHINESE, "cn"}};
    const struct {
        int tab;
        const char* name;
    } pages[] = {{mainitem::PAGE_TAB_MAIN, "main"},
                 {mainitem::PAGE_TAB_MACRO, "advanced"},
                 {mainitem::PAGE_TAB_COLOUR, "color"}};
    for (const auto& language : languages) {
        steps->push_back({SETTLE_MS, [&program, item = language.languageItem] {
                              clickFrameItem(program, item);
                          }});
        for (const auto& page : pages) {
            steps->push_back(
                {SETTLE_MS, [&program, tab = page.tab] { clickFrameItem(program, tab); }});
            const QString file =
                folder.absoluteFilePath(QString("%1_%2.png").arg(page.name, language.suffix));
            const int wait = page.tab == mainitem::PAGE_TAB_COLOUR ? LED_SETTLE_MS : SETTLE_MS;
            steps->push_back({wait, [&program, file] { saveScreenUnder(program, file); }});
            if (page.tab != mainitem::PAGE_TAB_MAIN) continue;
            // On the main page: a function popup with a group open, and the warning before the
            // only left click is reassigned.
            const QString popupFile =
                folder.absoluteFilePath(QString("popup_%1.png").arg(language.suffix));
            const QString warningFile =
                folder.absoluteFilePath(QString("warning_%1.png").arg(language.suffix));
            steps->push_back({SETTLE_MS, [&program] { openPopupWithGroup(program); }});
            steps->push_back({SETTLE_MS, [&program, popupFile] { savePopup(program, popupFile); }});
            steps->push_back(
                {SETTLE_MS, [&program, warningFile] { saveWarning(program, warningFile); }});
        }
    }
    steps->push_back({SETTLE_MS, [&program, languageBefore] {
                          clickFrameItem(program, mainitem::PAGE_TAB_MAIN);
                          clickFrameItem(program, languageBefore != 0 ? mainitem::LANGUAGE_ENGLISH
                                                                      : mainitem::LANGUAGE_CHINESE);
                          program.logic().exitDriver();
                      }});

    // One step after another, each once the display has settled.
    auto next = std::make_shared<std::function<void()>>();
    *next = [steps, next] {
        const ScriptStep step = std::move(steps->front());
        steps->pop_front();
        step.run();
        if (!steps->empty()) QTimer::singleShot(steps->front().waitMs, *next);
    };
    QTimer::singleShot(steps->front().waitMs, *next);
}

}  // namespace kor
