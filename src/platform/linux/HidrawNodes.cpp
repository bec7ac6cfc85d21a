/*
 * Finds hidraw nodes and gathers what is known about each one: its device path, its vendor and
 * product ids, and its parsed report descriptor. Two sources share one interface: one walks a
 * sysfs tree under a given root directly, the other asks libudev. Both list node names sorted by
 * hidrawNameLess and build a HidrawNode for one name on request. Identity comes first from the
 * HID_ID value of the parent hid device, and otherwise from idVendor/idProduct of an ancestor USB
 * device. The free functions parse those id strings and map a node to "<devnode>#<index>"
 * interface paths, which splitInterfacePath takes apart again.
 */
#include "platform/linux/HidrawNodes.h"

#include <libudev.h>

#include <algorithm>
#include <cctype>
#include <charconv>
#include <fstream>
#include <system_error>

namespace kor {

namespace fs = std::filesystem;

namespace {

// sysfs attribute values end with a newline, as in "18f8\n", so every parser trims before it looks
// at digits.
std::string_view trim(std::string_view s) {
    while (!s.empty() && std::isspace(static_cast<unsigned char>(s.front()))) s.remove_prefix(1);
    while (!s.empty() && std::isspace(static_cast<unsigned char>(s.back()))) s.remove_suffix(1);
    return s;
}

// Accepts only a whole string of 1 to maxDigits hex digits. from_chars stops at the first non-hex
// character, so the end check rejects trailing text such as "12g" or a "0x" prefix. At 8 digits
// any value fits in 32 bits.
std::optional<std::uint32_t> parseHex(std::string_view s, std::size_t maxDigits) {
    if (s.empty() || s.size() > maxDigits) return std::nullopt;
    std::uint32_t value = 0;
    auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), value, 16);
    if (ec != std::errc{} || end != s.data() + s.size()) return std::nullopt;
    return value;
}

// A node name as it may appear under /sys/class/hidraw: no path separators, no dot names.
bool plainName(std::string_view name) {
    // These names are appended to paths, so "." and ".." are refused and separators never pass the
    // character test below. Dots inside a name are still allowed.
    if (name.empty() || name == "." || name == "..") return false;
    return std::all_of(name.begin(), name.end(), [](char c) {
        return std::isalnum(static_cast<unsigned char>(c)) || c == '_' || c == '-' || c == '.';
    });
}

// Reads at most limit bytes in 4 KiB chunks, and a longer file is cut at limit without error.
// Nothing is returned only when the file cannot be opened or a read sets badbit. Reaching end of
// file only sets eofbit and failbit, so an empty file gives an empty vector.
std::optional<std::vector<std::uint8_t>> readBytes(const fs::path& path, std::size_t limit) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return std::nullopt;
    std::vector<std::uint8_t> bytes;
    char chunk[4096];
    // The last, partial chunk sets failbit but still has gcount() > 0 and is kept. The next read
    // then yields 0 and ends the loop.
    while (bytes.size() < limit && in.read(chunk, sizeof chunk).gcount() > 0) {
        const auto n = std::min(static_cast<std::size_t>(in.gcount()), limit - bytes.size());
        bytes.insert(bytes.end(), chunk, chunk + n);
    }
    if (in.bad()) return std::nullopt;
    return bytes;
}

std::optional<std::string> readText(const fs::path& path) {
    // Caps the text at 64 KiB, far above any uevent file.
    auto bytes = readBytes(path, 65536);
    if (!bytes) return std::nullopt;
    return std::string(bytes->begin(), bytes->end());
}

// The value of KEY=VALUE in a uevent file.
std::optional<std::string> ueventValue(const fs::path& uevent, std::string_view key) {
    const auto text = readText(uevent);
    if (!text) return std::nullopt;
    std::string_view rest = *text;
    while (!rest.empty()) {
        const std::size_t eol = rest.find('\n');
        std::string_view line = rest.substr(0, eol);
        rest = eol == std::string_view::npos ? std::string_view{} : rest.substr(eol + 1);
        // The '=' check keeps a key from matching a longer key it prefixes: "HID" does not match
        // "HID_ID=...". "KEY=" matches with an empty value, and the first matching line wins.
        if (line.size() > key.size() && line.starts_with(key) && line[key.size()] == '=') {
            return std::string(trim(line.substr(key.size() + 1)));
        }
    }
    return std::nullopt;
}

std::optional<HidDescriptorInfo> readDescriptor(const fs::path& hidDevice) {
    // The descriptor is read from sysfs by both sources. The udev source passes the hid device's
    // syspath here.
    const auto bytes = readBytes(hidDevice / "report_descriptor", HIDRAW_MAX_DESCRIPTOR_BYTES);
    if (!bytes) return std::nullopt;
    return parseHidDescriptor(*bytes);
}

// Reads everything from files under sysfsRoot, so tests can point it at a fake tree.
class SysfsNodeSource final : public HidrawNodeSource {
  public:
    SysfsNodeSource(fs::path sysfsRoot, fs::path devRoot)
        : sysfsRoot_(std::move(sysfsRoot)), devRoot_(std::move(devRoot)) {}

    std::vector<std::string> names() override {
        std::vector<std::string> out;
        std::error_code ec;
        fs::directory_iterator it(sysfsRoot_ / "class" / "hidraw", ec);
        // A missing class directory gives an empty list, and an error in mid-walk stops with the
        // names found so far.
        for (; !ec && it != fs::directory_iterator(); it.increment(ec)) {
            std::string name = it->path().filename().string();
            if (plainName(name)) out.push_back(std::move(name));
        }
        std::sort(out.begin(), out.end(),
                  [](const std::string& a, const std::string& b) { return hidrawNameLess(a, b); });
        return out;
    }

    std::optional<HidrawNode> read(const std::string& name) override {
        if (!plainName(name)) return std::nullopt;
        const fs::path classDir = sysfsRoot_ / "class" / "hidraw" / name;
        std::error_code ec;
        if (!fs::is_directory(classDir, ec)) return std::nullopt;
        HidrawNode node;
        node.name = name;
        const auto devName = ueventValue(classDir / "uevent", "DEVNAME");
        // DEVNAME is a path relative to devRoot, e.g. "hidraw3" gives devRoot/hidraw3. An empty
        // value, one with "..", or an unreadable uevent file falls back to the node name.
        const bool devNameOk =
            devName && !devName->empty() && devName->find("..") == std::string::npos;
        node.devnode = (devRoot_ / (devNameOk ? *devName : name)).string();
        const fs::path hidDevice = classDir / "device";
        if (const auto hidId = ueventValue(hidDevice / "uevent", "HID_ID")) {
            node.attributes = parseHidId(*hidId);
        }
        // Runs when HID_ID is absent or is rejected by parseHidId, e.g. an id wider than 16 bits.
        if (!node.attributes) node.attributes = usbAttributes(hidDevice);
        node.descriptor = readDescriptor(hidDevice);
        return node;
    }

  private:
    // Identity from the usb_device above the hid device (the first ancestor with idVendor).
    std::optional<HidAttributes> usbAttributes(const fs::path& hidDevice) const {
        std::error_code ec;
        // Resolving the "device" symlink gives the real path, whose parent directories are the
        // device's ancestors.
        fs::path dir = fs::canonical(hidDevice, ec);
        if (ec) return std::nullopt;
        // When sysfsRoot cannot be resolved, stop is empty, and the walk ends at the filesystem
        // root or after 32 levels.
        const fs::path stop = fs::canonical(sysfsRoot_, ec);
        for (int depth = 0; depth < 32 && !dir.empty() && dir != stop && dir != dir.root_path();
             ++depth, dir = dir.parent_path()) {
            const auto vendor = readText(dir / "idVendor");
            const auto product = readText(dir / "idProduct");
            if (!vendor || !product) continue;
            const auto v = parseHexId(*vendor);
            const auto p = parseHexId(*product);
            if (v && p) return HidAttributes{*v, *p};
            // The first ancestor with both files decides: bad values there give nothing rather
            // than a search further up.
            return std::nullopt;
        }
        return std::nullopt;
    }

    fs::path sysfsRoot_;
    fs::path devRoot_;
};

// Owns one reference to the udev context, dropped in the destructor. Copying is deleted so that
// reference is never released twice.
class UdevNodeSource final : public HidrawNodeSource {
  public:
    explicit UdevNodeSource(udev* context) : udev_(context) {}
    ~UdevNodeSource() override { udev_unref(udev_); }
    UdevNodeSource(const UdevNodeSource&) = delete;
    UdevNodeSource& operator=(const UdevNodeSource&) = delete;

    std::vector<std::string> names() override {
        std::vector<std::string> out;
        udev_enumerate* e = udev_enumerate_new(udev_);
        if (!e) return out;
        if (udev_enumerate_add_match_subsystem(e, "hidraw") >= 0 &&
            udev_enumerate_scan_devices(e) >= 0) {
            udev_list_entry* entry = nullptr;
            udev_list_entry_foreach(entry, udev_enumerate_get_list_entry(e)) {
                const char* syspath = udev_list_entry_get_name(entry);
                if (!syspath) continue;
                // The syspath's last component is the sysname, e.g. ".../hidraw/hidraw3" gives
                // "hidraw3".
                std::string name = fs::path(syspath).filename().string();
                if (plainName(name)) out.push_back(std::move(name));
            }
        }
        // Released on every path once created, including when matching or scanning fails.
        udev_enumerate_unref(e);
        std::sort(out.begin(), out.end(),
                  [](const std::string& a, const std::string& b) { return hidrawNameLess(a, b); });
        return out;
    }

    std::optional<HidrawNode> read(const std::string& name) override {
        if (!plainName(name)) return std::nullopt;
        udev_device* dev = udev_device_new_from_subsystem_sysname(udev_, "hidraw", name.c_str());
        if (!dev) return std::nullopt;
        HidrawNode node;
        node.name = name;
        const char* devnode = udev_device_get_devnode(dev);
        // Without a devnode from udev, the usual "/dev/" + name is assumed.
        node.devnode = devnode ? devnode : "/dev/" + name;
        // Parents belong to the child device; they are not released separately.
        if (udev_device* hid = udev_device_get_parent_with_subsystem_devtype(dev, "hid", nullptr)) {
            if (const char* hidId = udev_device_get_property_value(hid, "HID_ID")) {
                node.attributes = parseHidId(hidId);
            }
            if (const char* syspath = udev_device_get_syspath(hid)) {
                node.descriptor = readDescriptor(syspath);
            }
        }
        if (!node.attributes) {
            if (udev_device* usb =
                    udev_device_get_parent_with_subsystem_devtype(dev, "usb", "usb_device")) {
                const char* v = udev_device_get_sysattr_value(usb, "idVendor");
                const char* p = udev_device_get_sysattr_value(usb, "idProduct");
                const auto vendor = v ? parseHexId(v) : std::nullopt;
                const auto product = p ? parseHexId(p) : std::nullopt;
                if (vendor && product) node.attributes = HidAttributes{*vendor, *product};
            }
        }
        // Released only after all parent lookups and strings are used, since they belong to dev.
        udev_device_unref(dev);
        return node;
    }

  private:
    udev* udev_;
};

}  // namespace

std::unique_ptr<HidrawNodeSource> makeSysfsNodeSource(fs::path sysfsRoot, fs::path devRoot) {
    return std::make_unique<SysfsNodeSource>(std::move(sysfsRoot), std::move(devRoot));
}

std::unique_ptr<HidrawNodeSource> makeUdevNodeSource() {
    udev* context = udev_new();
    // Null lets the caller choose the sysfs source instead.
    if (!context) return nullptr;
    return std::make_unique<UdevNodeSource>(context);
}

// Example: "0003:000018F8:00001286" has colons at 4 and 13, giving bus 0x3, vendor 0x18F8 and
// product 0x1286. The bus must parse but is then dropped. A third colon leaves "00001286:x" as the
// product, and parseHex rejects it.
std::optional<HidAttributes> parseHidId(std::string_view value) {
    value = trim(value);
    const std::size_t first = value.find(':');
    if (first == std::string_view::npos) return std::nullopt;
    const std::size_t second = value.find(':', first + 1);
    if (second == std::string_view::npos) return std::nullopt;
    const auto bus = parseHex(value.substr(0, first), 8);
    const auto vendor = parseHex(value.substr(first + 1, second - first - 1), 8);
    const auto product = parseHex(value.substr(second + 1), 8);
    if (!bus || !vendor || !product || *vendor > 0xFFFF || *product > 0xFFFF) return std::nullopt;
    return HidAttributes{static_cast<std::uint16_t>(*vendor), static_cast<std::uint16_t>(*product)};
}

std::optional<std::uint16_t> parseHexId(std::string_view value) {
    // At most 4 digits, so the value always fits in 16 bits: "18f8\n" gives 0x18F8.
    const auto v = parseHex(trim(value), 4);
    if (!v) return std::nullopt;
    return static_cast<std::uint16_t>(*v);
}

// Splits each name into a prefix and its trailing digits, then compares prefixes, then number
// lengths, then digits. For "hidraw2" and "hidraw10" the numbers "2" and "10" differ in length, so
// hidraw2 comes first. Leading zeros are dropped, but "0" stays "0". A name without digits has an
// empty number and sorts before every numbered name with the same prefix.
bool hidrawNameLess(std::string_view a, std::string_view b) {
    auto split = [](std::string_view s) {
        std::size_t digits = s.size();
        while (digits > 0 && std::isdigit(static_cast<unsigned char>(s[digits - 1]))) --digits;
        std::string_view number = s.substr(digits);
        while (number.size() > 1 && number.front() == '0') number.remove_prefix(1);
        return std::pair{s.substr(0, digits), number};
    };
    const auto [prefixA, numberA] = split(a);
    const auto [prefixB, numberB] = split(b);
    if (prefixA != prefixB) return prefixA < prefixB;
    if (numberA.size() != numberB.size()) return numberA.size() < numberB.size();
    if (numberA != numberB) return numberA < numberB;
    // Equal numbers such as in "hidraw02" and "hidraw2" fall back to plain string order, so the
    // order stays strict and sort sees no ties between distinct names.
    return a < b;
}

std::vector<std::string> hidrawInterfacePaths(const HidrawNode& node) {
    // Always at least one path. A descriptor with 3 collections on /dev/hidraw3 gives
    // "/dev/hidraw3#0", "#1" and "#2".
    const std::size_t count =
        std::max<std::size_t>(1, node.descriptor ? node.descriptor->collections.size() : 0);
    std::vector<std::string> out;
    out.reserve(count);
    for (std::size_t i = 0; i < count; ++i) out.push_back(node.devnode + "#" + std::to_string(i));
    return out;
}

std::optional<std::pair<std::string, std::size_t>> splitInterfacePath(const std::string& path) {
    // rfind takes the last '#', so "/dev/hidraw3#2" gives ("/dev/hidraw3", 2) even if the devnode
    // part holds a '#'.
    const std::size_t hash = path.rfind('#');
    if (hash == std::string::npos) {
        if (path.empty()) return std::nullopt;
        return std::pair{path, std::size_t{0}};
    }
    const std::string_view index = std::string_view(path).substr(hash + 1);
    // An empty devnode part, an empty index or one longer than 6 digits (over 999999) is refused.
    // from_chars then rejects signs and any non-digits.
    if (hash == 0 || index.empty() || index.size() > 6) return std::nullopt;
    std::size_t value = 0;
    auto [end, ec] = std::from_chars(index.data(), index.data() + index.size(), value);
    if (ec != std::errc{} || end != index.data() + index.size()) return std::nullopt;
    return std::pair{path.substr(0, hash), value};
}

}  // namespace kor
