#include "ui/logic/MainWindowLogic.h"

#include <chrono>

#include "config/FileSets.h"
#include "config/SettingsRules.h"
#include "ui/logic/Texts.h"

namespace kor {

namespace {

// The pause between finding the mouse and the first apply.
constexpr std::chrono::milliseconds FIRST_APPLY_PAUSE{5};

}  // namespace

MainWindowLogic::MainWindowLogic(DriverState& state, Prompts& prompts, Tray& tray, WindowHost& host,
                                 std::function<void(PaintArea)> repaint, MenuResources menus)
    : state_(state),
      prompts_(prompts),
      tray_(tray),
      host_(host),
      repaint_(std::move(repaint)),
      menus_(std::move(menus)),
      skinReader_(state.ini, prompts, *this),
      controller_(state.model.settings, layouts_),
      ledPreview_(state.model),
      // Only the preview changes with its looks.
      ledWorker_(ledPreview_, state.ports.clock, [this] { repaint_(PaintArea::LedPreview); }),
      macroStorage_(std::make_unique<IniMacroStorage>(state.ini, state.ports.messages,
                                                      [&state] { return state.macroFilePath(); })) {
    tray_.setListener(this);
}

MainWindowLogic::~MainWindowLogic() {
    // A program that goes without the orderly end keeps a recording too, and lets the keyboard go.
    stopRecording();
    tray_.setListener(nullptr);
}

bool MainWindowLogic::startUp(NoMouseAction noMouse) {
    state_.startWorkers();
    // The system menu's About item, when the program's strings have its text.
    if (const std::string about = menus_.string(menuid::ABOUT_STRING); !about.empty()) {
        host_.addAboutItem(about);
    }
    state_.config.readStartupKeys();
    host_.setTitle(WINDOW_TITLE);
    // The three pages' layouts and the warning dialog's; a missing file ends the program here.
    loadLayouts();
    if (ended_) return false;
    // The fonts, the drawing size and the window's shape.
    host_.prepareSkin(layouts_);
    state_.loadMacros();
    // The macro editor's selected line follows from the macros loaded. "Overflow!!!" is a
    // message box of the window.
    macroEditor_.emplace(MacroEditorPorts{state_.userMacros, state_.model, *macroStorage_, prompts_,
                                          state_.ports.clock});
    tray_.setMenu(trayMenu(state_.model.language));
    if (!state_.findMouse()) {
        if (noMouse == NoMouseAction::ShowPlugInMessage) {
            prompts_.showMessage(plugInMessage(state_.model.language));
        }
        exitDriver();
        return false;
    }
    state_.ports.clock.sleepFor(FIRST_APPLY_PAUSE);
    report(state_.apply());
    tray_.add(WINDOW_TITLE);
    started_ = true;
    return true;
}

void MainWindowLogic::loadLayouts() {
    LoadSkinLayouts(skinReader_, state_.skinsFolder(), state_.model.language, layouts_);
}

void MainWindowLogic::mouseMove(WindowPoint p) {
    if (!ended_) run(controller_.mouseMove(p));
}

void MainWindowLogic::press(WindowPoint p) {
    if (!ended_) run(controller_.press(p));
}

void MainWindowLogic::release(WindowPoint p) {
    if (!ended_) run(controller_.release(p));
}

void MainWindowLogic::run(const Steps& steps) {
    for (const Step& step : steps) {
        // A step may end the program (a missing layout file on a language switch).
        if (ended_) return;
        runStep(step);
    }
}

void MainWindowLogic::runStep(const Step& step) {
    ConfigFile& config = state_.config;
    switch (step.kind) {
        case StepKind::Invalidate:
            return host_.invalidate(step.area);
        case StepKind::PaintNow:
            return host_.paintNow();
        case StepKind::StartWindowMove:
            return host_.startWindowMove();
        case StepKind::CloseFunctionPopup:
            return host_.closeFunctionPopup();
        case StepKind::OpenFunctionPopup:
            return openFunctionPopup(step.value);
        case StepKind::SaveProfile:
            return report(config.saveProfile(config.configPath(), state_.model.currentProfile),
                          config.configPath());
        case StepKind::ImportSettings:
            importSettings();
            return endPressAfterDialog();
        case StepKind::ExportSettings:
            exportSettings();
            return endPressAfterDialog();
        case StepKind::Apply:
            return report(state_.apply());
        case StepKind::LeaveToApplied:
            return leaveToApplied();
        case StepKind::SelectProfile:
            return selectProfile(step.value);
        case StepKind::Minimise:
            return host_.minimise();
        case StepKind::CloseToTray:
            return hideToTray();
        case StepKind::ResetToDefaults:
            // A recording ends (and is saved) before the default macros replace the table.
            stopRecording();
            return report(state_.resetToDefaults([this] { refreshMacroPage(); }));
        case StepKind::SwitchLanguage:
            return switchLanguage(step.value);
        case StepKind::OpenWebSite:
            return state_.ports.launcher.openUrl(fileUrlOf(userGuidePath()));
        case StepKind::CreateMacroControls:
            return host_.createMacroControls(layouts_);
        case StepKind::DestroyMacroControls:
            return leaveMacroPage();
        case StepKind::RebuildMacroList:
            return enterMacroPage();
        case StepKind::StartLedPreview:
            if (windowVisible_) ledWorker_.start();
            return;
        case StepKind::StopLedPreview:
            return ledWorker_.stop();
        case StepKind::MacroPageItem:
            return macroPageItem(step.value);
    }
}

void MainWindowLogic::endPressAfterDialog() {
    // The press opened a modal dialog; its release went to the dialog.
    controller_.endPress();
    host_.invalidate(PaintArea::Whole);
}

void MainWindowLogic::hideToTray() {
    host_.minimise();
    host_.hideWindow();
    windowVisible(false);
    tray_.add(WINDOW_TITLE);
}

void MainWindowLogic::showWindow() {
    if (!started_ || ended_) return;
    host_.showRestored();
    windowVisible(true);
}

void MainWindowLogic::windowVisible(bool visible) {
    windowVisible_ = visible;
    if (!visible) {
        // A popup left open would come back with the window, away from its row.
        host_.closeFunctionPopup();
        // Nothing records, and nothing holds the keyboard, while the window is out of sight.
        stopRecording();
        ledWorker_.stop();
    } else if (controller_.state().page == Page::Colour && !ended_) {
        ledWorker_.start();
    }
}

void MainWindowLogic::leaveToApplied() {
    ConfigFile& config = state_.config;
    // The applied settings come back, with the DPI level the mouse has reached by itself.
    report(config.saveDpiLevel(config.configPath(), APPLIED_PROFILE), config.configPath());
    config.loadProfile(config.configPath(), APPLIED_PROFILE, false);
    hideToTray();
}

void MainWindowLogic::selectProfile(int profile) {
    state_.model.currentProfile = profile;
    state_.config.loadProfile(state_.config.configPath(), profile, false);
}

std::optional<std::filesystem::path> MainWindowLogic::chooseFile(FileRequest::Kind kind,
                                                                 std::string_view filter,
                                                                 std::string_view extension) {
    // Every file dialog starts in the data folder; a saved file gets the extension when the
    // name has none, and replacing a file is asked first.
    FileRequest request;
    request.kind = kind;
    request.filter = filter;
    request.folder = state_.dataFolder();
    if (kind == FileRequest::Kind::Save) {
        request.defaultExtension = extension;
        request.promptOverwrite = true;
    }
    return prompts_.chooseFile(request);
}

void MainWindowLogic::importSettings() {
    const auto chosen = chooseFile(FileRequest::Kind::Open, SETTINGS_FILE_FILTER, "ini");
    if (chosen) state_.config.importSettings(*chosen);
}

void MainWindowLogic::exportSettings() {
    const auto chosen = chooseFile(FileRequest::Kind::Save, SETTINGS_FILE_FILTER, "ini");
    if (!chosen) return;
    report(state_.config.exportSettings(*chosen), *chosen);
    host_.invalidate(PaintArea::Whole);
}

void MainWindowLogic::switchLanguage(int language) {
    // A recording is saved into the file of the language it was made in.
    stopRecording();
    state_.model.language = language;
    // A failed write is not reported: the next start simply uses the old language.
    state_.config.saveLanguage(language);
    loadLayouts();
    if (ended_) return;
    // The old language's macros are not saved first; the editor saves as it goes.
    state_.loadUserMacrosOfLanguage();
    refreshMacroPage();
    tray_.setMenu(trayMenu(language));
    host_.setTitle(WINDOW_TITLE);
    host_.skinChanged();
}

void MainWindowLogic::refreshMacroPage() {
    if (controller_.state().page != Page::Macro || !macroEditor_) return;
    macroEditor_->rebuildMacroList();
    host_.updateMacroControls();
    host_.invalidate(PaintArea::Whole);
}

void MainWindowLogic::enterMacroPage() {
    if (!macroEditor_) return;
    macroEditor_->enterPage();
    host_.updateMacroControls();
}

void MainWindowLogic::leaveMacroPage() {
    // An open delay edit is kept and a recording stopped before the controls go.
    if (macroEditor_) {
        macroEditor_->leavePage();
        host_.updateMacroControls();
    }
    host_.destroyMacroControls();
}

void MainWindowLogic::stopRecording() {
    if (macroEditor_ && macroEditor_->stop()) host_.updateMacroControls();
}

void MainWindowLogic::openFunctionPopup(int item) {
    const SkinItem& row = layouts_.mainItems[static_cast<std::size_t>(item)];
    const ScreenPoint at = host_.toScreen({row.x, row.y + row.height});
    // Reassigning the only left click is confirmed first.
    const int button = item - mainitem::BUTTON_ROW_FIRST;
    if (isOnlyLeftClick(state_.model.settings, button)) {
        const bool confirmed = prompts_.confirmWarning(at);
        endPressAfterDialog();
        if (!confirmed) return;
    }
    host_.showFunctionPopup(item, at);
}

std::vector<std::string> MainWindowLogic::userMacroNames() const {
    return state_.userMacros.read([](const UserMacros& m) { return definedMacroNames(m); });
}

MenuDefinition MainWindowLogic::trayMenu(int language) const {
    const int id = trayMenuId(language);
    const MenuDefinition* menu = menus_.menu(id);
    return menu != nullptr ? *menu : MenuDefinition{id, {}};
}

void MainWindowLogic::macroPageItem(int item) {
    if (!macroEditor_) return;
    MacroEditor& editor = *macroEditor_;
    using namespace advanceditem;
    switch (item) {
        case IMPORT_MACROS:
            importMacros();
            break;
        case EXPORT_MACROS:
            exportMacros();
            break;
        case ADD_MACRO:
            editor.addMacro();
            break;
        case DELETE_MACRO:
            editor.deleteMacro();
            break;
        case RECORD:
            editor.toggleRecording();
            break;
        case SET_REPEAT_COUNT:
            editor.setRepeatCount();
            break;
        case REPEAT_MODE:
            editor.toggleRepeatMode();
            break;
        case LOOP_MODE:
            editor.toggleLoopMode();
            break;
        default:
            return;
    }
    host_.updateMacroControls();
}

void MainWindowLogic::importMacros() {
    // No dialog while recording: the macros being recorded stay where they are.
    if (macroEditor_->recording()) return;
    const auto chosen = chooseFile(FileRequest::Kind::Open, MACRO_FILE_FILTER, "dat");
    if (!chosen) return;
    macroEditor_->importMacros(*chosen);
    host_.updateMacroControls();
    host_.invalidate(PaintArea::Whole);
}

void MainWindowLogic::exportMacros() {
    if (macroEditor_->recording()) return;
    const auto chosen = chooseFile(FileRequest::Kind::Save, MACRO_FILE_FILTER, "dat");
    if (!chosen) return;
    report(macroEditor_->exportMacros(*chosen), *chosen);
}

void MainWindowLogic::onDeviceChange(HidChange change, const std::string& path) {
    if (ended_) return;
    if (state_.link.onDeviceChange(change, path) == DeviceChangeAction::ExitDriver) exitDriver();
}

void MainWindowLogic::trayClicked(TrayClick click) {
    switch (click) {
        case TrayClick::LeftDoubleClick:
            return showWindow();
        case TrayClick::RightRelease:
            return tray_.popUpMenu();
        case TrayClick::Other:
            return;
    }
}

void MainWindowLogic::trayCommand(int commandId) {
    switch (menuCommandOf(commandId).kind) {
        case MenuCommandKind::ShowWindow:
            return showWindow();
        case MenuCommandKind::ExitDriver:
            return exitDriver();
        default:
            return;
    }
}

void MainWindowLogic::exitDriver() {
    if (ended_) return;
    ended_ = true;
    // A recording is kept and the keyboard given back before anything else goes.
    stopRecording();
    tray_.remove();
    host_.closeFunctionPopup();
    ledWorker_.stop();
    state_.exitDriver();
    host_.destroyWindow();
}

void MainWindowLogic::report(const SaveOutcome& outcome) {
    if (const auto& file = outcome.failedFile()) {
        prompts_.showMessage(saveFailedMessage(state_.model.language, *file));
    }
}

void MainWindowLogic::report(bool saved, const std::filesystem::path& file) {
    SaveOutcome outcome;
    outcome.note(saved, file);
    report(outcome);
}

FrameInputs MainWindowLogic::frameInputs() const {
    const SettingsModel& model = state_.model;
    FrameInputs in;
    in.controller = controller_.state();
    in.layouts = &layouts_;
    in.settings = model.settings;
    in.currentProfile = model.currentProfile;
    in.language = model.language;
    for (std::size_t j = 0; j < in.appliedDpiCodes.size(); ++j) {
        in.appliedDpiCodes[j] = model.appliedDpiCodes[j];
    }
    in.preview = ledPreview_.look();
    if (macroEditor_) {
        const MacroPageView& view = macroEditor_->view();
        in.recordingActive = view.recording;
        in.downCount = view.downCount;
        in.upCount = view.upCount;
        in.selectedMacroRepeats = macroEditor_->repeatLook();
    }
    // Only the main page's button rows show them; a slot freed by a delete still shows its name.
    if (in.controller.page == Page::Main) {
        state_.userMacros.read([&](const UserMacros& m) {
            for (std::size_t i = 0; i < in.userMacroNames.size(); ++i) {
                in.userMacroNames[i] = userMacroName(m, i);
            }
        });
    }
    return in;
}

std::filesystem::path MainWindowLogic::userGuidePath() const {
    return state_.programFolder() / USER_GUIDE_FILE;
}

std::string fileUrlOf(const std::filesystem::path& file) {
    static constexpr char HEX[] = "0123456789ABCDEF";
    std::string url = "file://";
    for (const char ch : std::filesystem::absolute(file).generic_string()) {
        const auto c = static_cast<unsigned char>(ch);
        const bool plain = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') ||
                           (c >= '0' && c <= '9') || c == '-' || c == '.' || c == '_' || c == '~' ||
                           c == '/';
        if (plain) {
            url += ch;
        } else {
            url += '%';
            url += HEX[c >> 4];
            url += HEX[c & 0xF];
        }
    }
    return url;
}

}  // namespace kor
