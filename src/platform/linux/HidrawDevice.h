#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <stop_token>
#include <string>
#include <vector>

#include "platform/HidBus.h"

namespace kor {

// The system calls a hidraw device makes; tests replace them. An empty member means the real
// call.
struct HidrawSystemCalls {
    // open(2): a file descriptor, or -1 with errno set.
    std::function<int(const std::string& path, int flags)> open;
    // HIDIOCSFEATURE: report[0] is the report id (0 on a node without report ids). A negative
    // result with errno set on failure.
    std::function<int(int fd, std::span<std::uint8_t> report)> setFeature;
};

// Largest feature report the set-feature request can carry (14 bits of ioctl size).
inline constexpr std::size_t HIDRAW_MAX_FEATURE_BYTES = 16383;
// Largest report a hidraw read returns, plus the id byte added on nodes without report ids.
inline constexpr std::size_t HIDRAW_READ_BUFFER_BYTES = 16384 + 1;

// What a device needs to know about its collection and its node.
struct HidrawDeviceInfo {
    std::optional<HidAttributes> attributes;
    std::optional<HidCaps> caps;   // null: the report descriptor was unreadable
    bool numberedReports = false;  // reports on the node start with their report id
    // The input report ids that belong to this collection, when the node carries several
    // collections with report ids; null keeps every report.
    std::optional<std::vector<std::uint8_t>> inputReportIds;
};

// One top-level collection of a hidraw node, opened. Identity and capabilities come from
// sysfs, so a device opened for query holds no file descriptor at all.
class HidrawDevice final : public HidDevice {
  public:
    // Takes ownership of fd (-1: query only; feature and read then fail).
    HidrawDevice(int fd, HidrawDeviceInfo info, HidrawSystemCalls calls);
    ~HidrawDevice() override;
    HidrawDevice(const HidrawDevice&) = delete;
    HidrawDevice& operator=(const HidrawDevice&) = delete;

    std::optional<HidAttributes> attributes() override { return info_.attributes; }
    std::optional<HidCaps> capabilities() override { return info_.caps; }
    bool setFeature(std::span<const std::uint8_t> report) override;
    // Waits with poll() on the node and on a wake-up descriptor that a stop request signals.
    // Reports of other collections of the node are skipped; on a node without report ids the
    // report is stored behind a 0 id byte, as every caller expects the id first. A report longer
    // than buffer is cut; the rest of it is dropped.
    std::optional<std::size_t> read(std::span<std::uint8_t> buffer, std::stop_token stop) override;

  private:
    bool keeps(std::uint8_t reportId) const;

    int fd_;
    int wakeFd_ = -1;
    HidrawDeviceInfo info_;
    HidrawSystemCalls calls_;
    std::vector<std::uint8_t> readBuffer_;
};

}  // namespace kor
