#include "app/Program.h"

#include <QApplication>
#include <QPainter>
#include <QPixmap>
#include <QSystemTrayIcon>

#include "app/SingleInstance.h"
#include "config/FileSets.h"
#include "core/DataFolder.h"
#include "platform/linux/LinuxWorkerPriority.h"
#include "platform/linux/PosixFiles.h"
#include "platform/linux/PosixFolderFiles.h"
#include "platform/linux/UserEnvironment.h"
#include "ui/CKorMenu.h"
#include "ui/QtConvert.h"
#include "ui/logic/Texts.h"

namespace kor {

Program::Program(ProgramFolders folders, ProgramPorts ports) : ports_(ports) {
    const QIcon icon = programIcon(folders.program);
    if (!ports.prompts) qtPrompts_ = std::make_unique<QtPrompts>();
    if (!ports.tray) qtTray_ = std::make_unique<QtTray>(icon);
    prompts_ = ports.prompts ? ports.prompts : qtPrompts_.get();
    tray_ = ports.tray ? ports.tray : qtTray_.get();

    state_ = std::make_unique<DriverState>(
        folders, DriverPorts{ports.bus, ports.desktop, ports.launcher, ports.clock, *prompts_,
                             ports.files, ports.workerPriority});
    window_ = std::make_unique<CKOR_GMouseDlg>(skinsFolderOf(folders.program), icon);
    // Repaints may be asked for from any thread (playback, the LED preview).
    auto repaint = [this](PaintArea area) {
        queue_.post([this, area] { window_->invalidate(area); });
    };
    state_->repaint = [repaint] { repaint(PaintArea::Whole); };
    logic_ = std::make_unique<MainWindowLogic>(*state_, *prompts_, *tray_, *window_, repaint,
                                               loadProgramMenus());
    window_->setLogic(logic_.get());
    window_->setOnDestroyed([this] {
        ports_.bus.setListener({});
        if (onEnded_) onEnded_();
    });
    if (qtPrompts_) {
        qtPrompts_->setOwner(window_.get());
        qtPrompts_->setWarningDialog([this](ScreenPoint at) { return window_->showWarning(at); });
    }
    // Device changes come on the bus's thread; they are handled on the window's.
    ports.bus.setListener([this](HidChange change, const std::string& path) {
        queue_.post([this, change, path] { logic_->onDeviceChange(change, path); });
    });
}

Program::~Program() {
    ports_.bus.setListener({});
    queue_.close();
    window_->setLogic(nullptr);
    // The LED preview stops with the logic, then the core's workers with the state, before the
    // window they ask repaints of goes.
    logic_.reset();
    state_.reset();
    window_.reset();
}

bool Program::start(const StartOptions& options) {
    if (!logic_->startUp(noMouseAction(options))) return false;
    switch (windowAtStart(options, QSystemTrayIcon::isSystemTrayAvailable())) {
        case WindowAtStart::Shown:
            window_->showRestored();
            break;
        case WindowAtStart::InTray:
            break;  // the tray icon brings it back
        case WindowAtStart::Minimised:
            window_->showMinimized();
            break;
    }
    return true;
}

QIcon programIcon(const std::filesystem::path& exeFolder) {
    QIcon icon(QString::fromStdString((exeFolder / "kor_gmouse.png").string()));
    if (!icon.isNull() && !icon.availableSizes().isEmpty()) return icon;
    // Without the drawn icon the tray still needs one.
    QPixmap plain(32, 32);
    plain.fill(QColor(0, 120, 153));
    return QIcon(plain);
}

std::filesystem::path exeFolderOf(const char* argv0) {
    std::error_code ec;
    const auto self = std::filesystem::read_symlink("/proc/self/exe", ec);
    if (!ec) return self.parent_path();
    return std::filesystem::absolute(argv0).parent_path();
}

int runProgram(int argc, char** argv, ProgramParts parts) {
    QApplication app(argc, argv);
    QApplication::setApplicationName(toQString(PROGRAM_NAME));
    // The window hides to the tray; only the orderly end stops the program.
    QApplication::setQuitOnLastWindowClosed(false);

    const StartOptions options = parseStartOptions(argc, argv);
    SingleInstance instance(SingleInstance::defaultFolder());
    if (!instance.claim()) {
        if (secondCopyAction(options) == SecondCopyAction::ShowRunningCopy) {
            instance.askFirstToShow();
        }
        return 0;
    }
    // A build folder keeps the data beside the executables; an installed program keeps each
    // user's data in the user's own folder, seeded from the shipped files on first start.
    ProgramFolders folders = ProgramFolders::same(parts.folder);
    if (parts.folder.empty()) {
        PosixFolderFiles folderFiles;
        folders = prepareDataFolder(exeFolderOf(argv[0]), userEnvironmentOfProcess(), folderFiles)
                      .folders;
    }
    SystemClock clock;
    PosixFiles files;
    LinuxWorkerPriority priority;
    // Made once the program runs; goes after the program, before the application.
    std::unique_ptr<QObject> companion;
    Program program(folders, {parts.bus, parts.desktop, parts.launcher, clock, files, nullptr,
                              nullptr, &priority});
    QObject::connect(&instance, &SingleInstance::showRequested, [&] { program.showWindow(); });
    program.setOnEnded([] { QCoreApplication::quit(); });
    if (!program.start(options)) return 0;
    if (parts.started) companion = parts.started(program);
    return app.exec();
}

}  // namespace kor
