/*
 * Implements the devices listing. Every HID interface of a bus is opened for query and printed
 * with its ids, usage page, usage and report lengths, and roleOf marks the mouse's input and
 * feature collections. The first collection of each role is opened again with the access the
 * program needs, and the summary line and exit status come from those two attempts. devicesCommand
 * picks the emulated bus, a hidraw bus over given roots, or the default hidraw bus, then prints
 * the worker priority.
 */
#include "korctl/DevicesCommand.h"

#include <cstdio>
#include <memory>
#include <optional>
#include <ostream>
#include <string>

#include "device/MouseLink.h"
#include "korctl/Korctl.h"
#include "platform/Clock.h"
#include "platform/emulated/EmulatedHidBus.h"
#include "platform/linux/HidrawBus.h"
#include "platform/linux/LinuxWorkerPriority.h"

namespace kor::korctl {

namespace {

std::string hex4(std::uint16_t value) {
    char text[8];
    // Always four lowercase digits, zero-padded: 0x1A prints as "001a", and the buffer leaves room
    // for the terminator.
    std::snprintf(text, sizeof text, "%04x", value);
    return text;
}

void printOpenError(std::ostream& out, const std::string& path, const char* what,
                    const HidOpenError& error) {
    // what is either empty or starts with a space, e.g. " for reading", so it joins "cannot open"
    // directly; an empty reason prints as unknown error.
    out << path << "  cannot open" << what << ": "
        << (error.reason.empty() ? "unknown error" : error.reason);
    if (error.permissionDenied) {
        out << "; the user needs a udev rule giving access to the mouse's hidraw nodes, e.g. in "
            << LOCAL_UDEV_RULE << ":\n    " << MOUSE_UDEV_RULE;
    }
    out << "\n";
}

struct MouseCollection {
    std::string path;
    bool opens = false;
};

int usageError(Context& ctx, const std::string& what) {
    ctx.err << "korctl devices: " << what
            << " (usage: korctl devices [--emulate] [--sysfs-root DIR] [--dev-root DIR])\n";
    return EXIT_ERROR;
}

}  // namespace

MouseRole roleOf(const std::optional<HidAttributes>& attributes,
                 const std::optional<HidCaps>& caps) {
    // Each check returns None on the first mismatch; only the vendor usage together with the input
    // or feature usage page gives a role.
    if (!attributes || !caps) return MouseRole::None;
    if (attributes->vendorId != MOUSE_VENDOR_ID || attributes->productId != MOUSE_PRODUCT_ID) {
        return MouseRole::None;
    }
    if (caps->usage != VENDOR_USAGE) return MouseRole::None;
    if (caps->usagePage == INPUT_USAGE_PAGE) return MouseRole::Input;
    if (caps->usagePage == FEATURE_USAGE_PAGE) return MouseRole::Feature;
    return MouseRole::None;
}

int listDevices(HidBus& bus, std::ostream& out) {
    std::optional<MouseCollection> input;
    std::optional<MouseCollection> feature;
    bool mouseSeen = false;
    const auto paths = bus.interfaces();
    if (paths.empty()) out << "no HID interfaces\n";
    for (const std::string& path : paths) {
        HidOpenError error;
        auto device = bus.open(path, HidAccess::Query, &error);
        if (!device) {
            printOpenError(out, path, "", error);
            continue;
        }
        const auto attributes = device->attributes();
        const auto caps = device->capabilities();
        out << path;
        if (attributes) {
            out << "  vendor " << hex4(attributes->vendorId) << "  product "
                << hex4(attributes->productId);
            // Set from the ids alone, so a mouse interface whose report descriptor is unreadable
            // still counts as seen.
            mouseSeen = mouseSeen || (attributes->vendorId == MOUSE_VENDOR_ID &&
                                      attributes->productId == MOUSE_PRODUCT_ID);
        } else {
            out << "  vendor ????  product ????";
        }
        if (caps) {
            out << "  usage page " << hex4(caps->usagePage) << "  usage " << hex4(caps->usage)
                << "  input " << caps->inputReportLength << "  feature "
                << caps->featureReportLength;
        } else {
            out << "  report descriptor unreadable";
        }
        const MouseRole role = roleOf(attributes, caps);
        if (role == MouseRole::None) {
            out << "\n";
            continue;
        }
        const bool isInput = role == MouseRole::Input;
        out << (isInput ? "  <- mouse input collection\n" : "  <- mouse feature collection\n");
        // The first collection of each kind is the one the program uses.
        auto& slot = isInput ? input : feature;
        // Later collections of a role already filled are still marked, but they are not opened
        // again.
        if (slot) continue;
        slot = MouseCollection{path, false};
        HidOpenError accessError;
        // The handle from this open is a temporary and is released at once; only whether it opened
        // is kept.
        slot->opens =
            bus.open(path, isInput ? HidAccess::Read : HidAccess::Write, &accessError) != nullptr;
        if (!slot->opens) {
            printOpenError(out, path, isInput ? " for reading" : " for writing", accessError);
        }
    }

    // No mouse is reported only when no interface had its ids and no collection was found. A mouse
    // with a missing or unopenable collection gives EXIT_FAILED instead.
    if (!mouseSeen && !input && !feature) {
        out << "mouse not found (vendor " << hex4(MOUSE_VENDOR_ID) << ", product "
            << hex4(MOUSE_PRODUCT_ID) << ")\n";
        return EXIT_NO_MOUSE;
    }
    out << "mouse: input collection " << (input ? input->path : "missing")
        << ", feature collection " << (feature ? feature->path : "missing") << "\n";
    const bool ready = input && input->opens && feature && feature->opens;
    return ready ? EXIT_OK : EXIT_FAILED;
}

// devices [--emulate] [--sysfs-root DIR] [--dev-root DIR]: the HID interfaces of the system
// (or of the virtual mouse's bus), then the priority the program's workers would get; the roots
// point the hidraw bus at another sysfs and /dev.
int devicesCommand(Context& ctx) {
    std::optional<std::string> sysfsRoot;
    std::optional<std::string> devRoot;
    const auto& args = ctx.args;
    // Each recognised flag takes the next word as its folder, and a repeated flag keeps the last
    // one. Any other word, or a flag at the end, is a usage error.
    for (std::size_t i = 0; i < args.size(); ++i) {
        std::optional<std::string>* root = args[i] == "--sysfs-root" ? &sysfsRoot
                                           : args[i] == "--dev-root" ? &devRoot
                                                                     : nullptr;
        if (!root) return usageError(ctx, "unknown word '" + args[i] + "'");
        if (i + 1 >= args.size()) return usageError(ctx, args[i] + " needs a folder");
        *root = args[++i];
    }
    if (ctx.emulate && (sysfsRoot || devRoot)) return usageError(ctx, "--emulate takes no roots");
    int status = EXIT_OK;
    if (ctx.emulate) {
        SystemClock clock;
        EmulatedHidBus bus(clock);
        status = listDevices(bus, ctx.out);
    } else if (sysfsRoot || devRoot) {
        // Only the roots given replace the defaults: --dev-root alone keeps /sys for sysfs.
        HidrawBus bus(sysfsRoot.value_or("/sys"), devRoot.value_or("/dev"));
        status = listDevices(bus, ctx.out);
    } else {
        HidrawBus bus;
        status = listDevices(bus, ctx.out);
    }
    // Printed whatever the listing returned; the status stays that of the listing.
    LinuxWorkerPriority priority;
    printWorkerPriority(priority, ctx.out);
    return status;
}

void printWorkerPriority(WorkerPriority& priority, std::ostream& out) {
    out << "Worker priority: " << describe(priority.expectedRaise()) << "\n";
}

}  // namespace kor::korctl
