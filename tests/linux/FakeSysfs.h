#pragma once

#include <fcntl.h>
#include <stdlib.h>

#include <cerrno>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <initializer_list>
#include <optional>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "platform/linux/HidrawBus.h"

namespace kor::test {

using Bytes = std::vector<std::uint8_t>;

// The descriptor bytes of one application collection of 8-bit fields: report `id` (0: none)
// with `inputBytes` input and `featureBytes` feature bytes.
inline Bytes hidCollection(std::uint16_t page, std::uint8_t usage, std::uint8_t id,
                           std::uint8_t inputBytes, std::uint8_t featureBytes) {
    Bytes b = {0x06,
               static_cast<std::uint8_t>(page & 0xFF),
               static_cast<std::uint8_t>(page >> 8),
               0x09,
               usage,
               0xA1,
               0x01};
    if (id != 0) b.insert(b.end(), {0x85, id});
    b.insert(b.end(), {0x75, 0x08});
    if (inputBytes != 0) b.insert(b.end(), {0x95, inputBytes, 0x81, 0x02});
    if (featureBytes != 0) b.insert(b.end(), {0x95, featureBytes, 0xB1, 0x02});
    b.push_back(0xC0);
    return b;
}

inline Bytes concat(std::initializer_list<Bytes> parts) {
    Bytes out;
    for (const Bytes& p : parts) out.insert(out.end(), p.begin(), p.end());
    return out;
}

// The gaming mouse: mouse (report 1), keyboard (2), consumer (3), vendor input collection
// 0xFF00 (report 6, 8 bytes with the id), vendor feature collection 0xFF01 (report 7, 8 bytes).
inline Bytes gamingMouseDescriptor() {
    return concat({hidCollection(0x01, 0x02, 1, 6, 0), hidCollection(0x01, 0x06, 2, 8, 0),
                   hidCollection(0x0C, 0x01, 3, 2, 0), hidCollection(0xFF00, 0x01, 6, 7, 0),
                   hidCollection(0xFF01, 0x01, 7, 0, 7)});
}

inline const char* const MOUSE_HID_ID = "0003:000018F8:00001286";

// Header-only so that the tests of every folder can use it.
// A throw-away sysfs and /dev tree with hidraw nodes shaped like the kernel's:
//   sys/devices/.../1-N (usb_device: idVendor, idProduct)
//   sys/devices/.../1-N/1-N:1.0/0003:VVVV:PPPP.000N (hid device: uevent, report_descriptor)
//   sys/devices/.../0003:VVVV:PPPP.000N/hidraw/hidrawN (uevent with DEVNAME; device -> ../..)
//   sys/class/hidraw/hidrawN -> the class directory above
//   dev/hidrawN (a plain file)
class FakeSysfs {
  public:
    struct Node {
        std::string name;                                           // "hidraw3"
        std::string hidId;                                          // HID_ID value; empty: none
        std::optional<Bytes> descriptor;                            // null: no report_descriptor
        std::optional<std::pair<std::string, std::string>> usbIds;  // idVendor, idProduct text
        bool devnode = true;                                        // create dev/<name>
    };

    FakeSysfs();
    ~FakeSysfs();
    FakeSysfs(const FakeSysfs&) = delete;
    FakeSysfs& operator=(const FakeSysfs&) = delete;

    std::filesystem::path sysfs() const { return root_ / "sys"; }
    std::filesystem::path dev() const { return root_ / "dev"; }
    std::string devnode(const std::string& name) const { return (dev() / name).string(); }

    void add(const Node& node);
    void remove(const std::string& name);  // the node leaves sysfs and /dev
    void removeDevnode(const std::string& name);

  private:
    std::filesystem::path root_;
    int serial_ = 0;
};

// A hidraw bus over the tree without udev, whose open() fails with openErrno (0: succeeds on
// /dev/null, as the tree's nodes are plain files).
inline HidrawBusOptions fakeBusOptions(const FakeSysfs& tree, int openErrno = 0) {
    HidrawBusOptions options;
    options.sysfsRoot = tree.sysfs();
    options.devRoot = tree.dev();
    options.useUdev = false;
    options.calls.open = [openErrno](const std::string&, int) {
        if (openErrno != 0) {
            errno = openErrno;
            return -1;
        }
        return ::open("/dev/null", O_RDONLY | O_CLOEXEC);
    };
    return options;
}

namespace fs = std::filesystem;

namespace fake_sysfs_detail {

inline void write(const fs::path& path, const std::string& text) {
    std::ofstream out(path, std::ios::binary);
    out << text;
}

}  // namespace fake_sysfs_detail

inline FakeSysfs::FakeSysfs() {
    std::string pattern = (fs::temp_directory_path() / "kor-hidraw-XXXXXX").string();
    if (!mkdtemp(pattern.data())) throw std::runtime_error("mkdtemp failed");
    root_ = pattern;
    fs::create_directories(sysfs() / "class" / "hidraw");
    fs::create_directories(dev());
}

inline FakeSysfs::~FakeSysfs() {
    std::error_code ec;
    fs::remove_all(root_, ec);
}

inline void FakeSysfs::add(const Node& node) {
    ++serial_;
    const std::string port = "1-" + std::to_string(serial_);
    const fs::path usb = sysfs() / "devices" / "pci0000:00" / "usb1" / port;
    const fs::path hid = usb / (port + ":1.0") / ("0003:0000:0000." + std::to_string(serial_));
    const fs::path classDir = hid / "hidraw" / node.name;
    fs::create_directories(classDir);
    if (node.usbIds) {
        fake_sysfs_detail::write(usb / "idVendor", node.usbIds->first + "\n");
        fake_sysfs_detail::write(usb / "idProduct", node.usbIds->second + "\n");
    }
    std::string uevent = "DRIVER=hid-generic\n";
    if (!node.hidId.empty()) uevent += "HID_ID=" + node.hidId + "\n";
    uevent += "HID_NAME=Test Device\n";
    fake_sysfs_detail::write(hid / "uevent", uevent);
    if (node.descriptor) {
        fake_sysfs_detail::write(hid / "report_descriptor",
                                 std::string(node.descriptor->begin(), node.descriptor->end()));
    }
    fake_sysfs_detail::write(classDir / "uevent", "MAJOR=241\nMINOR=" + std::to_string(serial_) +
                                                      "\nDEVNAME=" + node.name + "\n");
    fs::create_directory_symlink(hid, classDir / "device");
    fs::create_directory_symlink(classDir, sysfs() / "class" / "hidraw" / node.name);
    if (node.devnode) fake_sysfs_detail::write(dev() / node.name, "");
}

inline void FakeSysfs::remove(const std::string& name) {
    const fs::path link = sysfs() / "class" / "hidraw" / name;
    std::error_code ec;
    const fs::path classDir = fs::read_symlink(link, ec);
    fs::remove(link, ec);
    if (!classDir.empty()) fs::remove_all(classDir.parent_path().parent_path(), ec);
    removeDevnode(name);
}

inline void FakeSysfs::removeDevnode(const std::string& name) {
    std::error_code ec;
    fs::remove(dev() / name, ec);
}

}  // namespace kor::test
