/*
 * Diagnoses whether this user could run the program on this machine. doctorCommand parses the
 * roots and gathers the facts into DoctorFacts: installed udev rules, desktop kind, tray, session,
 * data-folder state and worker priority. printDoctor turns those facts into labelled lines. The
 * mouse check scans the hidraw bus for the mouse's ids, collects its nodes and its first input and
 * feature collections, and tries the opens the program would make. Only the mouse and access
 * checks add problems, and any problem makes the exit status EXIT_FAILED.
 */
#include "korctl/DoctorCommand.h"

#include <algorithm>
#include <filesystem>
#include <memory>
#include <optional>
#include <ostream>

#include "device/DeviceValues.h"
#include "korctl/DevicesCommand.h"
#include "korctl/Korctl.h"
#include "platform/linux/HidrawBus.h"
#include "platform/linux/HidrawNodes.h"
#include "platform/linux/LinuxWorkerPriority.h"

namespace kor::korctl {

namespace {

constexpr const char* DOCTOR_HELP =
    "usage: korctl doctor [--sysfs-root DIR] [--dev-root DIR]\n"
    "Says what stands between this user and a working KALDO MONTEV Q5 mouse: the mouse and\n"
    "its hidraw nodes, whether this user may open them (and the udev rule if not), the desktop\n"
    "settings the program changes, the tray, the session and what macro recording can capture\n"
    "there, the data folder, and the priority of the program's workers.\n"
    "Exit status: 0 the mouse would work, 1 it would not.\n";

// One labelled line; continuation lines are indented under the text.
constexpr const char* INDENT = "                  ";

// Pads the label to 18 columns, the width of INDENT, so texts and continuation lines line up.
// "Tray:" gets 13 spaces, and a label of 18 or more characters gets none.
void line(std::ostream& out, const char* label, const std::string& text) {
    out << label;
    for (std::size_t n = std::char_traits<char>::length(label); n < 18; ++n) out << ' ';
    out << text << '\n';
}

struct Collection {
    std::string path;
    std::string node;
};

struct MouseFound {
    std::optional<Collection> input;
    std::optional<Collection> feature;
    std::vector<std::string> nodes;  // every hidraw node of the mouse
};

// Interfaces that will not open for query, or that lack the mouse's ids, are skipped. A path that
// splitInterfacePath splits is reduced to its node, otherwise the whole path is used, and each
// node is kept once in order of discovery.
MouseFound findMouse(HidBus& bus) {
    MouseFound found;
    for (const std::string& path : bus.interfaces()) {
        auto device = bus.open(path, HidAccess::Query);
        if (!device) continue;
        const auto attributes = device->attributes();
        if (!attributes || attributes->vendorId != MOUSE_VENDOR_ID ||
            attributes->productId != MOUSE_PRODUCT_ID) {
            continue;
        }
        const auto split = splitInterfacePath(path);
        const std::string node = split ? split->first : path;
        if (std::find(found.nodes.begin(), found.nodes.end(), node) == found.nodes.end()) {
            found.nodes.push_back(node);
        }
        const MouseRole role = roleOf(attributes, device->capabilities());
        // Only the first collection of each role is kept.
        if (role == MouseRole::Input && !found.input) found.input = {path, node};
        if (role == MouseRole::Feature && !found.feature) found.feature = {path, node};
    }
    return found;
}

std::string joined(const std::vector<std::string>& words) {
    std::string text;
    // Comma-separated in order: {"a", "b"} gives "a, b", and an empty list gives an empty string.
    for (const std::string& w : words) text += (text.empty() ? "" : ", ") + w;
    return text;
}

std::string recordingText(const DesktopSession& session) {
    if (session.wayland()) {
        return "Wayland: macro recording captures only the keys typed into the program's window";
    }
    if (session.x11()) {
        return "X11: macro recording captures keys typed anywhere on the desktop (the program "
               "grabs the keyboard while it records)";
    }
    // A session that is neither Wayland nor X11 is named by its session type, or "none" when that
    // is empty.
    const std::string type = session.sessionType.empty() ? "none" : session.sessionType;
    return type + ": no graphical session here; the program needs one (korctl works anywhere)";
}

// Whether the user may open the collection as the program does; the reason when not.
bool mayOpen(HidBus& bus, const Collection& c, HidAccess access, std::string& reason,
             bool& permission) {
    HidOpenError error;
    // The opened handle is a temporary released at once; only the outcome matters.
    if (bus.open(c.path, access, &error)) return true;
    // The first collection that fails names the reason, as the message names its node.
    if (reason.empty()) reason = error.reason.empty() ? "unknown error" : error.reason;
    // The flag accumulates across calls, so a denial on either collection brings the udev advice.
    permission = permission || error.permissionDenied;
    return false;
}

}  // namespace

int printDoctor(const DoctorFacts& facts, std::ostream& out) {
    std::vector<std::string> problems;

    // The mouse and its nodes.
    const MouseFound mouse = findMouse(facts.bus);
    // Three outcomes are possible: no node with the mouse's ids, ids found but a collection
    // missing (input is named when it is missing, else feature), or both collections present.
    if (mouse.nodes.empty()) {
        line(out, "Mouse:", "not found (USB vendor 18f8, product 1286): plug the mouse in");
        problems.push_back("no mouse");
    } else if (!mouse.input || !mouse.feature) {
        line(out, "Mouse:",
             "found on " + joined(mouse.nodes) + ", but without its " +
                 (!mouse.input ? "input" : "feature") +
                 " collection: plug it in again, or into another port");
        problems.push_back("a collection of the mouse is missing");
    } else {
        line(out, "Mouse:", "found on " + joined(mouse.nodes));
    }

    // Access to the nodes the program opens.
    if (mouse.input && mouse.feature) {
        std::string reason;
        bool permission = false;
        // Input is tried before feature, so when both fail the reason is the input's, which
        // matches the node named below.
        const bool reads = mayOpen(facts.bus, *mouse.input, HidAccess::Read, reason, permission);
        const bool writes =
            mayOpen(facts.bus, *mouse.feature, HidAccess::Write, reason, permission);
        if (reads && writes) {
            line(out, "Access:", "yes: this user may open the mouse's collections");
        } else {
            line(out, "Access:",
                 std::string("no: this user may not open ") +
                     (reads ? mouse.feature->node : mouse.input->node) + " (" + reason + ")");
            problems.push_back("no access to the mouse");
            // On a denial with a rule already installed, the advice is to log in at the seat and
            // replug. On a denial with no rule, the rule and the udevadm reload are printed. Any
            // other failure shows only the reason.
            if (permission && !facts.installedRules.empty()) {
                out << INDENT << "The udev rule is installed (" << joined(facts.installedRules)
                    << "): it gives the mouse\n"
                    << INDENT << "to the user logged in at the seat. Log in there (not over\n"
                    << INDENT << "ssh), then unplug the mouse and plug it in again.\n";
            } else if (permission) {
                out << INDENT << "Put this line in " << LOCAL_UDEV_RULE << ":\n"
                    << INDENT << "  " << MOUSE_UDEV_RULE << "\n"
                    << INDENT << "then: sudo udevadm control --reload && "
                    << "sudo udevadm trigger --subsystem-match=hidraw\n";
            }
        }
    } else {
        line(out, "Access:", "unknown until the mouse is found");
    }

    line(out, "Desktop settings:", describe(facts.desktop));
    line(out, "Tray:", describe(facts.tray));
    line(out, "Session:", recordingText(facts.session));

    // The data folder.
    std::string data = facts.data.folders.data.string();
    // Each branch closes the opened parenthesis; an existing, writable per-user folder reads "DIR
    // (this user's own; writable)", and a data problem replaces the existence and writability
    // remarks.
    data += facts.data.perUser ? " (this user's own" : " (beside the program";
    if (!facts.data.problem.empty()) {
        data += "; " + facts.data.problem + ")";
    } else if (!facts.dataExists) {
        data +=
            facts.dataWritable ? "; made and filled at the first start)" : "; cannot be created)";
    } else {
        data += facts.dataWritable ? "; writable)" : "; not writable: settings cannot be saved)";
    }
    line(out, "Data folder:", data);
    line(out, "Worker priority:", facts.workerPriority);

    // Only problems decide the status; the desktop, tray, session, data-folder and priority lines
    // never add one.
    if (problems.empty()) {
        out << "The mouse would work.\n";
        return EXIT_OK;
    }
    out << "The mouse would not work: " << joined(problems) << ".\n";
    return EXIT_FAILED;
}

// doctor [--sysfs-root DIR] [--dev-root DIR]: the facts of this machine and session.
int doctorCommand(Context& ctx) {
    std::optional<std::string> sysfsRoot;
    std::optional<std::string> devRoot;
    const auto& args = ctx.args;
    for (std::size_t i = 0; i < args.size(); ++i) {
        if (args[i] == "--help" || args[i] == "-h") {
            ctx.out << DOCTOR_HELP;
            return EXIT_OK;
        }
        std::optional<std::string>* root = args[i] == "--sysfs-root" ? &sysfsRoot
                                           : args[i] == "--dev-root" ? &devRoot
                                                                     : nullptr;
        // A root flag with no following word and an unknown word share one error path, which names
        // which case it was.
        if (!root || i + 1 >= args.size()) {
            ctx.err << "korctl doctor: "
                    << (root ? args[i] + " needs a folder" : "unknown word '" + args[i] + "'")
                    << " (usage: korctl doctor [--sysfs-root DIR] [--dev-root DIR])\n";
            return EXIT_ERROR;
        }
        *root = args[++i];
    }
    if (ctx.emulate) {
        ctx.err << "korctl doctor: looks at this machine only (no --emulate)\n";
        return EXIT_ERROR;
    }
    std::unique_ptr<HidrawBus> bus =
        sysfsRoot || devRoot
            ? std::make_unique<HidrawBus>(sysfsRoot.value_or("/sys"), devRoot.value_or("/dev"))
            : std::make_unique<HidrawBus>();
    ProcessRunner runner;
    // Desktop, tray, installed rules, the data-folder flags and the worker priority start empty or
    // false here and are filled in below.
    DoctorFacts facts{
        *bus,  {}, desktopSessionOfProcess(), DesktopKind::None, TrayHost::None, ctx.choice, false,
        false, {}};
    std::error_code ec;
    // The error_code overload of exists does not throw, so an unreadable location counts as no
    // rule there; every rule found is listed.
    for (const char* rule :
         {PACKAGE_UDEV_RULE, "/lib/udev/rules.d/70-kor-gmouse.rules", LOCAL_UDEV_RULE}) {
        if (std::filesystem::exists(rule, ec)) facts.installedRules.emplace_back(rule);
    }
    facts.desktop = chooseDesktop(facts.session, runner).kind;
    facts.tray = probeTray(facts.session.x11());
    const auto& dataFolder = facts.data.folders.data;
    facts.dataExists = std::filesystem::is_directory(dataFolder, ec);
    if (facts.dataExists) {
        facts.dataWritable = ctx.folderFiles->canWriteFolder(dataFolder);
    } else {
        // The nearest folder that exists decides whether it can be made.
        std::filesystem::path parent = dataFolder.parent_path();
        // Walks up to the nearest existing ancestor. For a missing /home/u/.local/share/app with
        // /home/u/.local/share present, that folder is tested. The loop stops at the root, whose
        // parent_path is itself, and at an empty path.
        while (!parent.empty() && !std::filesystem::exists(parent, ec) &&
               parent != parent.parent_path()) {
            parent = parent.parent_path();
        }
        facts.dataWritable = ctx.folderFiles->canWriteFolder(parent);
    }
    LinuxWorkerPriority priority;
    facts.workerPriority = describe(priority.expectedRaise());
    return printDoctor(facts, ctx.out);
}

}  // namespace kor::korctl
