#pragma once

#include <iosfwd>
#include <optional>

#include "platform/HidBus.h"
#include "platform/WorkerPriority.h"

namespace kor::korctl {

// The udev rule that gives the logged-in user access to the mouse's hidraw nodes.
inline constexpr const char* MOUSE_UDEV_RULE =
    "KERNEL==\"hidraw*\", ATTRS{idVendor}==\"18f8\", ATTRS{idProduct}==\"1286\", "
    "MODE=\"0660\", TAG+=\"uaccess\"";
// Where a user puts that rule by hand.
inline constexpr const char* LOCAL_UDEV_RULE = "/etc/udev/rules.d/70-kor-gmouse.rules";

// Which of the mouse's two collections an interface is, by its ids and caps.
enum class MouseRole { None, Input, Feature };
MouseRole roleOf(const std::optional<HidAttributes>& attributes,
                 const std::optional<HidCaps>& caps);

// Lists every HID interface of bus on out, one line each (path, vendor and product id, usage
// page, usage, input and feature report lengths), marks the mouse's input and feature
// collections and checks that they open with the access the program needs. Ends with one line
// about the mouse. Returns EXIT_OK when both collections of the mouse open, EXIT_NO_MOUSE when
// no interface is the mouse's, EXIT_FAILED otherwise.
int listDevices(HidBus& bus, std::ostream& out);

// One line: which raise the program's worker threads would get ("Worker priority: nice -10").
void printWorkerPriority(WorkerPriority& priority, std::ostream& out);

}  // namespace kor::korctl
