// Input reports from the mouse: any bytes, in reports of any length, read through the reader's
// own loop, with the playback side taking and finishing triggers between reads. After every
// step the playback flags must match a model of what the reports asked for, and never hold a
// stop request without a running trigger nor a running trigger without a button code.
//
// Input: bytes 0-1 the input report length the mouse declares (little-endian, counting the id
// byte), byte 2 the initial MACRO_MODE2, then steps, each one byte whose low three bits say:
//   0-2  the mouse sends a report: one length byte, then that many bytes (cut at the end);
//   3    MACRO_MODE2 becomes the next byte;
//   4    playback takes the pending trigger;
//   5    playback finishes serving;
//   6    a read fails;
//   7    bit 3 set: the flags are reset; clear: playback asks whether it is idle.
#include <algorithm>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <optional>
#include <span>
#include <stop_token>
#include <string>
#include <vector>

#include "config/MouseSettings.h"
#include "device/InputReader.h"
#include "device/MouseLink.h"
#include "platform/Clock.h"
#include "platform/HidBus.h"

namespace {

using namespace kor;

void check(bool ok) {
    if (!ok) std::abort();
}

// What the flags should be.
struct Model {
    bool playing = false;
    bool stop = false;
    bool served = false;
    std::uint8_t code = 0;
    std::uint8_t state = 0;

    void report(std::span<const std::uint8_t> r, bool mode2) {
        if (r.size() < 3 || r[0] != INPUT_REPORT_ID) return;
        if (r[1] <= BUTTON_EVENT_BASE) {
            if (playing) stop = true;
        } else if (r[2] != BUTTON_RELEASED) {
            if (!playing) {
                playing = true;
                stop = false;
                served = false;
                code = r[1];
                state = r[2];
            } else if (!mode2) {
                stop = true;
            }
        } else if (mode2 && playing) {
            stop = true;
        }
    }
};

std::stop_token stopped() {
    static const std::stop_source source = [] {
        std::stop_source s;
        s.request_stop();
        return s;
    }();
    return source.get_token();
}

// Plays the input as the mouse and as the playback thread, from inside the reader's reads.
class Script {
  public:
    Script(std::span<const std::uint8_t> data, std::uint16_t declared, MouseSettings& settings,
           PlaybackFlags& flags, VirtualClock& clock, std::stop_source& end)
        : data_(data),
          declared_(declared),
          settings_(settings),
          flags_(flags),
          clock_(clock),
          end_(end) {}

    std::optional<std::size_t> read(std::span<std::uint8_t> buffer) {
        // The reader asks for what the mouse declared, never more than its buffer.
        check(buffer.size() == std::min<std::size_t>(declared_, REPORT_BUFFER_SIZE));
        // A failed read is followed by the 2 ms pause, so a gone mouse cannot make it spin.
        if (failedAt_) check(clock_.now() - *failedAt_ == std::chrono::milliseconds(2));
        failedAt_.reset();
        verify();
        while (pos_ < data_.size()) {
            const std::uint8_t op = data_[pos_++];
            switch (op & 7) {
                case 0:
                case 1:
                case 2: {
                    const std::size_t length = next();
                    const std::span<const std::uint8_t> sent =
                        data_.subspan(pos_, std::min(length, data_.size() - pos_));
                    pos_ += sent.size();
                    const std::size_t stored = std::min(sent.size(), buffer.size());
                    std::copy_n(sent.begin(), stored, buffer.begin());
                    model_.report(buffer.first(stored), settings_.MACRO_MODE2 != 0);
                    return stored;
                }
                case 3:
                    settings_.MACRO_MODE2 = next();
                    break;
                case 4: {
                    const std::optional<Trigger> trigger = flags_.waitForTrigger(stopped());
                    check(trigger.has_value() == (model_.playing && !model_.served));
                    if (trigger) {
                        check(trigger->code == model_.code && trigger->state == model_.state);
                        check(trigger->code > BUTTON_EVENT_BASE);
                        model_.served = true;
                    }
                    break;
                }
                case 5:
                    flags_.finishServing();
                    model_.playing = false;
                    model_.stop = false;
                    break;
                case 7:
                    if ((op & 8) != 0) {
                        flags_.reset();
                        model_.playing = false;
                        model_.stop = false;
                    } else {
                        check(flags_.waitUntilIdle(stopped()) == !model_.playing);
                    }
                    break;
                default:
                    failedAt_ = clock_.now();
                    return std::nullopt;
            }
            verify();
        }
        end_.request_stop();
        return std::nullopt;
    }

    void verify() const {
        check(flags_.macroPlaying() == model_.playing);
        check(flags_.macroStopRequest() == model_.stop);
        check(!flags_.macroStopRequest() || flags_.macroPlaying());
        if (model_.playing) check(flags_.triggerCode() == model_.code);
        if (flags_.macroPlaying()) check(flags_.triggerCode() > BUTTON_EVENT_BASE);
    }

  private:
    std::uint8_t next() { return pos_ < data_.size() ? data_[pos_++] : 0; }

    std::span<const std::uint8_t> data_;
    std::size_t pos_ = 0;
    std::uint16_t declared_;
    MouseSettings& settings_;
    PlaybackFlags& flags_;
    VirtualClock& clock_;
    std::stop_source& end_;
    Model model_;
    std::optional<Duration> failedAt_;
};

// The mouse's input collection, as discovery sees it and as the reader reads it.
class ScriptDevice final : public HidDevice {
  public:
    ScriptDevice(Script& script, std::uint16_t declared) : script_(script), declared_(declared) {}
    std::optional<HidAttributes> attributes() override {
        return HidAttributes{MOUSE_VENDOR_ID, MOUSE_PRODUCT_ID};
    }
    std::optional<HidCaps> capabilities() override {
        return HidCaps{INPUT_USAGE_PAGE, VENDOR_USAGE, declared_, 0};
    }
    bool setFeature(std::span<const std::uint8_t>) override { return false; }
    std::optional<std::size_t> read(std::span<std::uint8_t> buffer, std::stop_token) override {
        return script_.read(buffer);
    }

  private:
    Script& script_;
    std::uint16_t declared_;
};

class ScriptBus final : public HidBus {
  public:
    ScriptBus(Script& script, std::uint16_t declared) : script_(script), declared_(declared) {}
    std::vector<std::string> interfaces() override { return {"hidraw0"}; }
    std::unique_ptr<HidDevice> open(const std::string&, HidAccess access, HidOpenError*) override {
        if (access == HidAccess::Write) return nullptr;
        return std::make_unique<ScriptDevice>(script_, declared_);
    }
    void setListener(Listener) override {}

  private:
    Script& script_;
    std::uint16_t declared_;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 3) return 0;
    const auto declared = static_cast<std::uint16_t>(data[0] | data[1] << 8);
    MouseSettings settings;
    settings.MACRO_MODE2 = data[2];
    PlaybackFlags flags;
    VirtualClock clock;
    std::stop_source end;
    Script script(std::span(data + 3, size - 3), declared, settings, flags, clock, end);
    ScriptBus bus(script, declared);
    MouseLink link(bus);
    check(link.FindMouse() && link.inputReportLength() == declared);
    InputReader reader(link, flags, settings, clock);
    reader.run(end.get_token());
    script.verify();
    return 0;
}
