#include "platform/linux/HidrawDevice.h"

#include <linux/hidraw.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

namespace kor {

namespace {

void drain(int fd) {
    std::uint64_t count = 0;
    while (::read(fd, &count, sizeof count) > 0) {
    }
}

void poke(int fd) {
    const std::uint64_t one = 1;
    [[maybe_unused]] const auto written = ::write(fd, &one, sizeof one);
}

}  // namespace

HidrawDevice::HidrawDevice(int fd, HidrawDeviceInfo info, HidrawSystemCalls calls)
    : fd_(fd), info_(std::move(info)), calls_(std::move(calls)) {
    if (!calls_.setFeature) {
        calls_.setFeature = [](int f, std::span<std::uint8_t> report) {
            return ::ioctl(f, HIDIOCSFEATURE(report.size()), report.data());
        };
    }
}

HidrawDevice::~HidrawDevice() {
    if (wakeFd_ >= 0) ::close(wakeFd_);
    if (fd_ >= 0) ::close(fd_);
}

bool HidrawDevice::setFeature(std::span<const std::uint8_t> report) {
    if (fd_ < 0 || report.empty() || report.size() > HIDRAW_MAX_FEATURE_BYTES) return false;
    // The request takes a writable buffer; the caller's stays untouched.
    std::vector<std::uint8_t> copy(report.begin(), report.end());
    return calls_.setFeature(fd_, copy) >= 0;
}

bool HidrawDevice::keeps(std::uint8_t reportId) const {
    if (!info_.inputReportIds) return true;
    const auto& ids = *info_.inputReportIds;
    return std::find(ids.begin(), ids.end(), reportId) != ids.end();
}

std::optional<std::size_t> HidrawDevice::read(std::span<std::uint8_t> buffer,
                                              std::stop_token stop) {
    if (fd_ < 0) return std::nullopt;
    if (wakeFd_ < 0) {
        wakeFd_ = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
        if (wakeFd_ < 0) return std::nullopt;
    }
    if (readBuffer_.empty()) readBuffer_.resize(HIDRAW_READ_BUFFER_BYTES);
    drain(wakeFd_);  // a stop of an earlier read must not end this one
    // Runs at once when stop was requested already: the poll below then returns at once.
    std::stop_callback wake(stop, [this] { poke(wakeFd_); });

    // Without report ids the id byte 0 goes in front of what the node delivers.
    const std::size_t offset = info_.numberedReports ? 0 : 1;
    readBuffer_[0] = 0;
    for (;;) {
        pollfd fds[2] = {{fd_, POLLIN, 0}, {wakeFd_, POLLIN, 0}};
        if (::poll(fds, 2, -1) < 0) {
            if (errno == EINTR) continue;
            return std::nullopt;
        }
        if (fds[1].revents != 0) return std::nullopt;
        if ((fds[0].revents & POLLIN) == 0) {
            if ((fds[0].revents & (POLLERR | POLLHUP | POLLNVAL)) != 0) return std::nullopt;
            continue;
        }
        const ssize_t n = ::read(fd_, readBuffer_.data() + offset, readBuffer_.size() - offset);
        if (n < 0) {
            if (errno == EINTR || errno == EAGAIN) continue;
            return std::nullopt;  // ENODEV and friends: the device is gone
        }
        if (n == 0) return std::nullopt;
        if (info_.numberedReports && !keeps(readBuffer_[0])) continue;
        const std::size_t stored = std::min(static_cast<std::size_t>(n) + offset, buffer.size());
        std::copy_n(readBuffer_.begin(), stored, buffer.begin());
        return stored;
    }
}

}  // namespace kor
