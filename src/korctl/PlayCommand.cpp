#include <stdlib.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <functional>
#include <map>
#include <optional>
#include <ostream>
#include <span>
#include <stop_token>
#include <string>
#include <vector>

#include "config/FileSets.h"
#include "core/DriverState.h"
#include "korctl/Korctl.h"
#include "macro/KeyNames.h"
#include "platform/Clock.h"
#include "platform/DesktopSettings.h"
#include "platform/Ini.h"
#include "platform/emulated/EmulatedHidBus.h"
#include "platform/emulated/VirtualQ5.h"
#include "platform/linux/PosixFiles.h"

namespace kor::korctl {

namespace {

constexpr std::size_t PLAY_BUTTON = 3;  // the virtual mouse's button the macro is bound to
constexpr int FIRST_USER_MACRO_CODE = 41;
constexpr long MAX_HOLD_MS = 3600L * 1000;

constexpr const char* PLAY_HELP =
    "usage: korctl play N --emulate [--hold MS] [--folder DIR]\n"
    "Plays user macro N (numbered from 0, as korctl macros show prints them) of the macro file\n"
    "of the configured language on the virtual mouse: binds it to button 3 for this run only\n"
    "(config.ini is not changed), applies the current profile, presses button 3 and releases\n"
    "it after MS milliseconds (default at once), and prints what the mouse sent to the host,\n"
    "one event a line, in milliseconds from the press. Time is virtual: the run is instant.\n";

int usageError(Context& ctx, const std::string& what) {
    ctx.err << "korctl play: " << what << " (usage: korctl play N --emulate [--hold MS])\n";
    return EXIT_ERROR;
}

// Virtual time for one run on one thread: a sleep moves the time on at once, carrying out the
// scheduled actions (the hand releasing the button) at their moments on the way.
class PlayClock final : public Clock {
  public:
    Duration now() const override { return now_; }
    bool sleepFor(Duration d, std::stop_token stop) override {
        if (stop.stop_requested()) return false;
        runUntil(now_ + std::max(d, Duration::zero()));
        return !stop.stop_requested();
    }
    TimeOfDay utcTimeOfDay() const override { return {}; }

    void at(Duration when, std::function<void()> action) {
        actions_.emplace(when, std::move(action));
    }
    // Moves the time to `until`, carrying out every action due by then, in time order.
    void runUntil(Duration until) {
        while (!actions_.empty() && actions_.begin()->first <= until) {
            auto next = actions_.extract(actions_.begin());
            now_ = std::max(now_, next.key());
            next.mapped()();
        }
        now_ = std::max(now_, until);
    }
    void runAll() {
        if (!actions_.empty()) runUntil(actions_.rbegin()->first);
    }

  private:
    Duration now_{};
    std::multimap<Duration, std::function<void()>> actions_;
};

// A scratch folder for the saves of applying, so that config.ini stays as it is.
class ScratchFolder {
  public:
    ScratchFolder() {
        std::string pattern =
            (std::filesystem::temp_directory_path() / "korctl_play_XXXXXX").string();
        if (::mkdtemp(pattern.data()) != nullptr) path = pattern;
    }
    ~ScratchFolder() {
        std::error_code ec;
        if (!path.empty()) std::filesystem::remove_all(path, ec);
    }
    ScratchFolder(const ScratchFolder&) = delete;
    ScratchFolder& operator=(const ScratchFolder&) = delete;
    std::filesystem::path path;
};

struct Options {
    long macro = -1;
    long holdMs = 0;
};

// Reads N and --hold MS; returns an error text, empty when the words are right.
std::string parseOptions(const std::vector<std::string>& args, Options& o) {
    bool haveMacro = false;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        std::string hold;
        if (a == "--hold") {
            if (i + 1 >= args.size()) return "--hold needs a number of milliseconds";
            hold = args[++i];
        } else if (a.rfind("--hold=", 0) == 0) {
            hold = a.substr(7);
        } else if (!haveMacro && !a.starts_with("-")) {
            if (!parseNumber(a, o.macro)) return "N must be a number, not '" + a + "'";
            haveMacro = true;
            continue;
        } else {
            return "unknown word '" + a + "'";
        }
        if (!parseNumber(hold, o.holdMs) || o.holdMs < 0 || o.holdMs > MAX_HOLD_MS) {
            return "--hold takes 0 ... " + std::to_string(MAX_HOLD_MS) + " ms, not '" + hold + "'";
        }
    }
    if (!haveMacro) return "missing N, the user macro to play";
    return {};
}

std::string timelineLine(const HostEvent& e) {
    const bool key = e.kind == HostEventKind::KeyDown || e.kind == HostEventKind::KeyUp;
    std::string name;
    if (key && e.code <= 0xFF) name = KeyNameOf(static_cast<std::uint8_t>(e.code));
    if (name == KEY_NAME_NONE) name.clear();
    return formatHostEvent(e, name);
}

}  // namespace

// play N --emulate [--hold MS]: one press of a user macro on the virtual mouse, in virtual
// time. The reader's and the playback thread's work is done on this thread, in step with the
// virtual clock, so the timeline is exact and the same on every run.
int playCommand(Context& ctx) {
    for (const std::string& a : ctx.args) {
        if (a == "--help" || a == "-h") {
            ctx.out << PLAY_HELP;
            return EXIT_OK;
        }
    }
    Options options;
    if (const std::string problem = parseOptions(ctx.args, options); !problem.empty()) {
        return usageError(ctx, problem);
    }
    if (!ctx.emulate) return usageError(ctx, "plays only on the virtual mouse: add --emulate");
    PosixFiles files;
    if (!files.isReadableFile(configPathOf(ctx.folder))) {
        ctx.err << "korctl play: no config.ini in '" << ctx.folder.string() << "'\n";
        return EXIT_ERROR;
    }

    PlayClock clock;
    EmulatedHidBus bus(clock);
    MemoryDesktopSettings desktop;
    NoLauncher launcher;
    PrintedMessages messages(ctx.err, "play");
    DriverState state(ProgramFolders{ctx.programFolder, ctx.folder},
                      DriverPorts{bus, desktop, launcher, clock, messages, files});
    state.loadConfiguration();

    const int count = state.userMacros.count();
    if (options.macro < 0 || options.macro >= count) {
        ctx.err << "korctl play: no user macro " << options.macro << ": "
                << state.macroFilePath().string() << " holds " << count
                << (count == 1 ? " macro" : " macros");
        if (count > 0) ctx.err << " (0 ... " << count - 1 << ")";
        ctx.err << '\n';
        return EXIT_ERROR;
    }
    state.model.settings.K[PLAY_BUTTON] = FIRST_USER_MACRO_CODE + static_cast<int>(options.macro);
    if (!state.findMouse()) {
        ctx.err << "korctl play: no KALDO MONTEV Q5 mouse found\n";
        return EXIT_NO_MOUSE;
    }

    // Applying saves config.ini; for this run its saves go to a scratch copy instead.
    ScratchFolder scratch;
    if (scratch.path.empty()) {
        ctx.err << "korctl play: cannot make a temporary folder\n";
        return EXIT_FAILED;
    }
    IniFiles scratchIni(files);
    ConfigFile scratchConfig(scratchIni, state.model, scratch.path);
    ApplyTargets targets{scratchConfig, state.channel, desktop, {}};
    ApplySettings(state.model, targets);

    VirtualQ5& mouse = bus.q5();
    // The timeline is printed as the mouse sends it; the mouse keeps no log, so memory stays
    // bounded however long the macro plays.
    mouse.setLogLimit(0);
    mouse.clearLogs();
    const Duration pressed = clock.now();
    std::size_t sentByMouse = 0;
    mouse.setHostListener([&](const HostEvent& event) {
        sentByMouse += event.kind == HostEventKind::VendorInput;
        HostEvent e = event;
        e.time -= pressed;
        ctx.out << timelineLine(e) << '\n';
    });

    HidDevice* input = state.link.readDevice();
    std::size_t reportsRead = 0;
    // The reader's work: every input report the mouse has sent since the last call.
    auto readReports = [&] {
        for (; reportsRead < sentByMouse && input; ++reportsRead) {
            std::array<std::uint8_t, REPORT_BUFFER_SIZE> buffer{};
            const std::size_t length =
                std::min<std::size_t>(state.link.inputReportLength(), buffer.size());
            const auto got = input->read(std::span(buffer.data(), length), {});
            if (!got) break;
            state.reader.processReport(std::span<const std::uint8_t>(buffer.data(), *got));
        }
    };

    mouse.press(PLAY_BUTTON);
    readReports();
    auto release = [&] {
        mouse.release(PLAY_BUTTON);
        readReports();
    };
    if (options.holdMs == 0) {
        release();
    } else {
        clock.at(pressed + std::chrono::milliseconds(options.holdMs), release);
    }

    // The playback thread's work: serve the press, to the end of the macro.
    std::stop_source noWait;
    noWait.request_stop();
    if (const std::optional<Trigger> trigger = state.flags.waitForTrigger(noWait.get_token())) {
        state.player.serve(*trigger);
        state.flags.finishServing();
    }
    clock.runAll();  // a release after the end of the macro
    mouse.setHostListener({});
    ctx.out.flush();
    return EXIT_OK;
}

}  // namespace kor::korctl
