/*
 * Builds a throw-away directory tree that imitates the kernel's sysfs layout for hidraw nodes,
 * plus a /dev folder, under a fresh temporary directory that the destructor deletes. add() numbers
 * each node with a serial number that keeps its USB port, HID directory and MINOR value distinct.
 * remove() follows the class symlink back to the HID device directory and deletes it.
 */
#include "linux/FakeSysfs.h"

#include <stdlib.h>

#include <fstream>
#include <stdexcept>

namespace kor::test {

namespace fs = std::filesystem;

namespace {

// Creates or truncates the file. Open or write failures are not reported.
void write(const fs::path& path, const std::string& text) {
    std::ofstream out(path, std::ios::binary);
    out << text;
}

}  // namespace

FakeSysfs::FakeSysfs() {
    std::string pattern = (fs::temp_directory_path() / "kor-hidraw-XXXXXX").string();
    // mkdtemp replaces the XXXXXX in place, which is why the string's writable buffer is passed.
    if (!mkdtemp(pattern.data())) throw std::runtime_error("mkdtemp failed");
    root_ = pattern;
    fs::create_directories(sysfs() / "class" / "hidraw");
    fs::create_directories(dev());
}

FakeSysfs::~FakeSysfs() {
    std::error_code ec;
    // The error_code overload keeps the destructor from throwing if removal fails.
    fs::remove_all(root_, ec);
}

void FakeSysfs::add(const Node& node) {
    // The serial number only grows, even after remove(), so a name added again gets new
    // directories and a new MINOR number.
    ++serial_;
    const std::string port = "1-" + std::to_string(serial_);
    const fs::path usb = sysfs() / "devices" / "pci0000:00" / "usb1" / port;
    const fs::path hid = usb / (port + ":1.0") / ("0003:0000:0000." + std::to_string(serial_));
    const fs::path classDir = hid / "hidraw" / node.name;
    fs::create_directories(classDir);
    if (node.usbIds) {
        write(usb / "idVendor", node.usbIds->first + "\n");
        write(usb / "idProduct", node.usbIds->second + "\n");
    }
    std::string uevent = "DRIVER=hid-generic\n";
    if (!node.hidId.empty()) uevent += "HID_ID=" + node.hidId + "\n";
    uevent += "HID_NAME=Test Device\n";
    write(hid / "uevent", uevent);
    if (node.descriptor) {
        write(hid / "report_descriptor",
              std::string(node.descriptor->begin(), node.descriptor->end()));
    }
    write(classDir / "uevent",
          "MAJOR=241\nMINOR=" + std::to_string(serial_) + "\nDEVNAME=" + node.name + "\n");
    // The link targets are absolute paths inside the temporary tree.
    fs::create_directory_symlink(hid, classDir / "device");
    fs::create_directory_symlink(classDir, sysfs() / "class" / "hidraw" / node.name);
    // The device node is an empty plain file, not a character device.
    if (node.devnode) write(dev() / node.name, "");
}

void FakeSysfs::remove(const std::string& name) {
    const fs::path link = sysfs() / "class" / "hidraw" / name;
    std::error_code ec;
    // The link points at hid/hidraw/<name>, so two parent_path() calls reach the HID device
    // directory. The USB directory with idVendor and idProduct is left in place. If the link is
    // missing, classDir is empty and only the device node is removed.
    const fs::path classDir = fs::read_symlink(link, ec);
    fs::remove(link, ec);
    if (!classDir.empty()) fs::remove_all(classDir.parent_path().parent_path(), ec);
    removeDevnode(name);
}

void FakeSysfs::removeDevnode(const std::string& name) {
    std::error_code ec;
    fs::remove(dev() / name, ec);
}

}  // namespace kor::test
