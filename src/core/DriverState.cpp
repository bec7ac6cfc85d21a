/*
 * Builds and drives the program's long-lived core. The constructor wires the members in their
 * declaration order: ini over the file port, config over ini and the model, link over the HID bus,
 * channel over link, and finally reader and player over those. startWorkers runs the reader and
 * the player on jthreads. stopWorkers ends the player before the reader. resetToDefaults hands
 * ConfigFile a CoreResetSteps bound to this state, and exitDriver does the device-side end at most
 * once.
 */
#include "core/DriverState.h"

#include "config/FileSets.h"
#include "macro/MacroFiles.h"

namespace kor {

namespace {

// The pointer speed that exitDriver restores.
constexpr int NORMAL_POINTER_SPEED = 10;

// The macro and apply steps of a reset, done on the program's own state.
class CoreResetSteps final : public ResetSteps {
  public:
    CoreResetSteps(DriverState& state, const std::function<void()>& refresh)
        : state_(state), refresh_(refresh) {}

    void loadDefaultUserMacros(const std::filesystem::path& file) override {
        // Loading a missing file gives an empty table, and the next step would save it over
        // the user's macros: say so and keep the user's macros instead.
        if (!state_.ini.exists(file)) {
            state_.ports.messages.showMessage(MSG_FILE_NOT_FOUND);
            keepUserMacros_ = true;
            return;
        }
        // The table is copied before loading, so a failed save can put the user's macros back.
        before_ = state_.userMacros.contents();
        loadUserMacros(file, state_.userMacros, state_.ini, state_.ports.messages);
    }
    void refreshMacroPage() override {
        if (refresh_) refresh_();
    }
    bool saveUserMacros(const std::filesystem::path& file) override {
        // When the default file was missing the table was never changed, so success is reported
        // without writing and the reset goes on.
        if (keepUserMacros_) return true;
        if (kor::saveUserMacros(file, state_.userMacros, state_.ini)) return true;
        // The file still holds the user's macros: the table shows them again.
        state_.userMacros.edit([&](UserMacros& m) { m = before_; });
        // Called again so the macro page matches the restored table rather than the defaults.
        refreshMacroPage();
        return false;
    }
    SaveOutcome apply() override { return state_.apply(); }

  private:
    DriverState& state_;
    // This is a reference to the caller's function, so these steps must not outlive the
    // resetToDefaults call that built them.
    const std::function<void()>& refresh_;
    bool keepUserMacros_ = false;
    UserMacros before_{};
};

}  // namespace

DriverState::DriverState(ProgramFolders folders, DriverPorts p)
    : ports(p),
      ini(p.files),
      config(ini, model, std::move(folders)),
      link(p.bus),
      channel(link),
      reader(link, flags, model.settings, p.clock),
      player(PlaybackSources{model, userMacros, builtInMacros, channel, flags, config, p.launcher,
                             p.clock, [this] {
                                 // repaint is read at call time, so a callback set after
                                 // construction is still used, and an empty one is skipped.
                                 if (repaint) repaint();
                             }}) {}

DriverState::~DriverState() {
    stopWorkers();
}

void DriverState::startWorkers() {
    // The flags are cleared before either thread starts. A thread that is already running is not
    // started again, though its flags are still cleared.
    flags.reset();
    if (!readerThread_.joinable()) {
        readerThread_ = std::jthread([this](std::stop_token stop) {
            // The priority call acts on the calling thread, so it has to run inside the worker
            // itself.
            raiseWorker();
            reader.run(stop);
        });
    }
    if (!playerThread_.joinable()) {
        playerThread_ = std::jthread([this](std::stop_token stop) {
            raiseWorker();
            player.run(stop);
        });
    }
}

void DriverState::raiseWorker() {
    if (ports.workerPriority) ports.workerPriority->raiseCurrentThread();
}

void DriverState::stopWorkers() {
    // Playback first: it releases whatever it holds before its thread ends.
    if (playerThread_.joinable()) {
        // request_stop signals the stop_token that run receives, and join then waits for run to
        // return.
        playerThread_.request_stop();
        playerThread_.join();
    }
    if (readerThread_.joinable()) {
        readerThread_.request_stop();
        readerThread_.join();
    }
}

std::filesystem::path DriverState::macroFilePath() const {
    return userMacroFileOf(config.folders().data, model.language);
}

std::filesystem::path DriverState::skinsFolder() const {
    return skinsFolderOf(config.folders().program);
}

void DriverState::loadUserMacrosOfLanguage() {
    loadUserMacros(macroFilePath(), userMacros, ini, ports.messages);
}

void DriverState::loadConfiguration() {
    config.readStartupKeys();
    loadMacros();
}

void DriverState::loadMacros() {
    loadUserMacrosOfLanguage();
    loadBuiltInMacros(builtInMacroFileOf(config.folders().program), builtInMacros, ini,
                      ports.messages);
}

SaveOutcome DriverState::apply() {
    ApplyTargets targets{config, channel, ports.desktop, [this] {
                             if (repaint) repaint();
                         }};
    return ApplySettings(model, targets);
}

SaveOutcome DriverState::resetToDefaults(const std::function<void()>& refreshMacroPage) {
    CoreResetSteps steps(*this, refreshMacroPage);
    return config.resetToDefaults(steps);
}

void DriverState::exitDriver() {
    // A repeated call returns at once, so the leaving message and the speed reset happen only
    // once.
    if (exiting_) return;
    exiting_ = true;
    stopWorkers();
    channel.sendLeaving();
    // The speed is put back only when pointerSpeed() reports true.
    if (ports.desktop.pointerSpeed()) {
        ports.desktop.setPointerSpeed(NORMAL_POINTER_SPEED, true, true);
    }
}

}  // namespace kor
