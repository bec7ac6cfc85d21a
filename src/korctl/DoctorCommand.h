#pragma once

#include <iosfwd>
#include <string>
#include <vector>

#include "core/DataFolder.h"
#include "platform/HidBus.h"
#include "platform/linux/DesktopChooser.h"
#include "platform/linux/TrayProbe.h"

namespace kor::korctl {

// Where the package puts the mouse's udev rule, and where an administrator puts one.
inline constexpr const char* PACKAGE_UDEV_RULE = "/usr/lib/udev/rules.d/70-kor-gmouse.rules";

// What the doctor looks at, gathered from the system by the command (tests give their own).
struct DoctorFacts {
    HidBus& bus;
    // The mouse's udev rule files that exist (PACKAGE_UDEV_RULE, LOCAL_UDEV_RULE, ...).
    std::vector<std::string> installedRules;
    DesktopSession session;
    DesktopKind desktop = DesktopKind::None;
    TrayHost tray = TrayHost::None;
    DataFolderChoice data;
    bool dataExists = false;    // the data folder is there already
    bool dataWritable = false;  // and the user may write it (or, missing, create it)
    std::string workerPriority;
};

// One screen, one line per subject, then the verdict. Returns EXIT_OK when the mouse would
// work (found with both collections, and this user may open them), EXIT_FAILED otherwise.
int printDoctor(const DoctorFacts& facts, std::ostream& out);

}  // namespace kor::korctl
