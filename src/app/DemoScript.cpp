#include "app/DemoScript.h"

#include <QApplication>
#include <QDir>
#include <QGuiApplication>
#include <QMouseEvent>
#include <QPixmap>
#include <QScreen>
#include <QTimer>
#include <cstdio>
#include <deque>
#include <functional>
#include <memory>

#include "app/Program.h"
#include "config/SkinItems.h"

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

void saveScreenUnderWindow(Program& program, const QString& file) {
    CKOR_GMouseDlg& window = program.window();
    QScreen* screen = window.screen() ? window.screen() : QGuiApplication::primaryScreen();
    const QRect area(window.mapToGlobal(QPoint(0, 0)), window.size());
    // The screen rather than the widget, so the picture shows the window's shape.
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
            steps->push_back({wait, [&program, file] { saveScreenUnderWindow(program, file); }});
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
