#pragma once

#include <cstddef>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/HidBus.h"
#include "platform/HidDescriptor.h"

namespace kor {

// What the system tells about one hidraw node.
struct HidrawNode {
    std::string name;     // "hidraw3"
    std::string devnode;  // "/dev/hidraw3"
    std::optional<HidAttributes> attributes;
    std::optional<HidDescriptorInfo> descriptor;  // null: the report descriptor is unreadable
};

// Where the hidraw nodes come from: their names, and what is known about one of them.
class HidrawNodeSource {
  public:
    virtual ~HidrawNodeSource() = default;
    virtual std::vector<std::string> names() = 0;
    // Nothing when the node is not (or no longer) there.
    virtual std::optional<HidrawNode> read(const std::string& name) = 0;
};

// Walks <sysfsRoot>/class/hidraw directly; device nodes are <devRoot>/<DEVNAME>.
std::unique_ptr<HidrawNodeSource> makeSysfsNodeSource(std::filesystem::path sysfsRoot,
                                                      std::filesystem::path devRoot);
// Asks libudev (the system's /sys and /dev); null when udev cannot be reached.
std::unique_ptr<HidrawNodeSource> makeUdevNodeSource();

// "0003:000018F8:00001286" (bus:vendor:product, hex) as found in HID_ID; nothing when malformed
// or when an id does not fit 16 bits.
std::optional<HidAttributes> parseHidId(std::string_view value);
// A four-digit hex id as in the usb_device attributes idVendor/idProduct ("18f8\n").
std::optional<std::uint16_t> parseHexId(std::string_view value);
// Node names in natural order: hidraw2 before hidraw10.
bool hidrawNameLess(std::string_view a, std::string_view b);

// Interface paths of a node: "<devnode>#<collection index>", one per top-level collection; a
// node whose descriptor is unreadable or declares no collection still gets "<devnode>#0".
std::vector<std::string> hidrawInterfacePaths(const HidrawNode& node);
// Splits "<devnode>#<index>" (a path without '#' is collection 0). Nothing for a bad index.
std::optional<std::pair<std::string, std::size_t>> splitInterfacePath(const std::string& path);

// Longest report descriptor read from sysfs; the kernel's own limit is far below.
inline constexpr std::size_t HIDRAW_MAX_DESCRIPTOR_BYTES = 65536;

}  // namespace kor
