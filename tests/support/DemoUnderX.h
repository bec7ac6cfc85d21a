#pragma once

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QFileSystemWatcher>
#include <QProcess>
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>
#include <chrono>
#include <filesystem>
#include <functional>
#include <optional>
#include <stdexcept>
#include <string>

#include "config/ConfigFile.h"
#include "config/FileSets.h"
#include "config/SkinEntry.h"
#include "config/SkinLayout.h"
#include "macro/MacroFiles.h"
#include "platform/Ini.h"
#include "platform/Messages.h"
#include "platform/linux/PosixFiles.h"
#include "support/TempFolder.h"

// kor-demo started as a user would, on the X display of $DISPLAY: its own process in a copy of
// the runnable folder, found on the screen by its title. The caller drives it with real X input
// (xdotool or XTest) at the points this gives, and reads the macro file it writes. Needs a
// QCoreApplication.

namespace kor::test {

class DemoUnderX {
  public:
    static constexpr const char* TITLE = "KALDO MONTEV Q5 RGB GAMING MOUSE";

    // Copies kor-demo, its data and the skin from the build's runnable folder; English.
    DemoUnderX() : folder_("kor_demo_x") {
        namespace fs = std::filesystem;
        const fs::path out = KOR_OUT_DIR;
        for (const char* file :
             {"kor-demo", "config.ini", "Macro_EN.dat", "Macro_CN.dat", "constMacro.dat"}) {
            fs::copy_file(out / file, folder_ / file);
        }
        fs::copy(out / "skins", folder_ / "skins", fs::copy_options::recursive);
        fs::create_directory(folder_ / "runtime");
        fs::permissions(folder_ / "runtime", fs::perms::owner_all);
        ini_.set(configPathOf(folder_.path()), INIT_SECTION, VER_SEL_KEY, "1");
        SkinEntryReader reader(ini_, quiet_, ended_);
        LoadSkinLayouts(reader, folder_ / "skins", 1, layouts_);
    }
    ~DemoUnderX() { stop(); }
    DemoUnderX(const DemoUnderX&) = delete;
    DemoUnderX& operator=(const DemoUnderX&) = delete;

    // Starts kor-demo and waits until its window is on the screen; false when it is not within
    // the time.
    bool start(std::chrono::milliseconds within = std::chrono::seconds(20)) {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("XDG_RUNTIME_DIR", QString::fromStdString((folder_ / "runtime").string()));
        env.insert("QT_QPA_PLATFORM", "xcb");
        process_.setProcessEnvironment(env);
        process_.setProcessChannelMode(QProcess::ForwardedChannels);
        process_.start(QString::fromStdString((folder_ / "kor-demo").string()), {});
        if (!process_.waitForStarted()) return false;
        const auto seconds = std::chrono::duration_cast<std::chrono::seconds>(within).count();
        const std::optional<std::string> id =
            run("timeout", {QString::number(seconds), "xdotool", "search", "--sync",
                            "--onlyvisible", "--name", TITLE});
        if (!id || id->empty()) return false;
        window_ = id->substr(0, id->find('\n'));
        const std::optional<std::string> geometry =
            run("xdotool", {"getwindowgeometry", "--shell", QString::fromStdString(window_)});
        if (!geometry) return false;
        x_ = valueOf(*geometry, "X=");
        y_ = valueOf(*geometry, "Y=");
        return true;
    }
    // Ends kor-demo if it still runs.
    void stop() {
        if (process_.state() == QProcess::NotRunning) return;
        process_.terminate();
        if (!process_.waitForFinished(5000)) {
            process_.kill();
            process_.waitForFinished(5000);
        }
    }
    bool running() const { return process_.state() != QProcess::NotRunning; }

    const SkinLayouts& layouts() const { return layouts_; }
    // Screen points of item centres and control rectangles.
    std::pair<int, int> mainItem(int i) const {
        return centreOf(layouts_.mainItems[static_cast<std::size_t>(i)]);
    }
    std::pair<int, int> macroItem(int i) const {
        return centreOf(layouts_.advancedItems[static_cast<std::size_t>(i)]);
    }
    std::pair<int, int> control(const SkinRect& r) const {
        return {x_ + (r.left + r.right) / 2, y_ + (r.top + r.bottom) / 2};
    }
    const std::string& windowId() const { return window_; }

    const std::filesystem::path& folder() const { return folder_.path(); }
    std::filesystem::path macroFile() const { return userMacroFileOf(folder_.path(), 1); }
    UserMacros macros() {
        MacroTable table;
        loadUserMacros(macroFile(), table, ini_, quiet_);
        return table.contents();
    }
    // Waits until the macro file holds what `done` looks for, watching the folder (the file is
    // replaced whole on each save); false when it does not within the time.
    bool waitForMacros(const std::function<bool(const UserMacros&)>& done,
                       std::chrono::milliseconds within = std::chrono::seconds(20)) {
        QFileSystemWatcher watcher({QString::fromStdString(folder_.path().string())});
        const QDeadlineTimer deadline(within.count());
        while (!done(macros())) {
            if (deadline.hasExpired() || !running()) return false;
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
        }
        return true;
    }

    // Runs a program to its end; its standard output, or nothing when it failed.
    static std::optional<std::string> run(const QString& program, const QStringList& args,
                                          int timeoutMs = 60000) {
        QProcess p;
        p.start(program, args);
        if (!p.waitForFinished(timeoutMs) || p.exitStatus() != QProcess::NormalExit ||
            p.exitCode() != 0)
            return std::nullopt;
        return p.readAllStandardOutput().toStdString();
    }

  private:
    struct Quiet : MessageSink {
        void showMessage(std::string_view) override {}
    };
    struct NoEnd : ProgramEnd {
        void exitDriver() override { ended = true; }
        bool hasBegun() const override { return ended; }
        bool ended = false;
    };

    std::pair<int, int> centreOf(const SkinItem& item) const {
        return {x_ + item.x + item.width / 2, y_ + item.y + item.height / 2};
    }
    static int valueOf(const std::string& shell, const std::string& key) {
        const std::size_t at = shell.find(key);
        return at == std::string::npos ? 0 : std::stoi(shell.substr(at + key.size()));
    }

    TempFolder folder_;
    PosixIniFiles ini_;
    Quiet quiet_;
    NoEnd ended_;
    SkinLayouts layouts_;
    QProcess process_;
    std::string window_;
    int x_ = 0;
    int y_ = 0;
};

}  // namespace kor::test
