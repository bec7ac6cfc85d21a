#pragma once

#include <optional>
#include <utility>

namespace kor {

// The desktop's pointer speed (1 ... 20, 10 = normal) and wheel scroll lines. A getter that
// returns nothing means the setting is unavailable here; the program then leaves it alone.
class DesktopSettings {
  public:
    virtual ~DesktopSettings() = default;
    virtual std::optional<int> pointerSpeed() = 0;
    // updateProfile: keep the value across sessions; broadcast: tell running programs.
    virtual void setPointerSpeed(int speed, bool updateProfile, bool broadcast) = 0;
    virtual std::optional<int> wheelScrollLines() = 0;
    virtual void setWheelScrollLines(int lines, bool updateProfile, bool broadcast) = 0;
};

// Desktop settings that exist only in memory: for tests, korctl and systems without a way to
// change them. Unavailable settings can be simulated.
class MemoryDesktopSettings final : public DesktopSettings {
  public:
    std::optional<int> pointerSpeed() override {
        return pointerAvailable ? std::optional<int>(speed) : std::nullopt;
    }
    void setPointerSpeed(int s, bool updateProfile, bool broadcast) override {
        speed = s;
        pointerFlags = {updateProfile, broadcast};
        ++pointerWrites;
    }
    std::optional<int> wheelScrollLines() override {
        return wheelAvailable ? std::optional<int>(lines) : std::nullopt;
    }
    void setWheelScrollLines(int l, bool updateProfile, bool broadcast) override {
        lines = l;
        wheelFlags = {updateProfile, broadcast};
        ++wheelWrites;
    }

    bool pointerAvailable = true;
    bool wheelAvailable = true;
    int speed = 10;
    int lines = 3;
    int pointerWrites = 0;
    int wheelWrites = 0;
    // Update-profile and broadcast flags of the last write.
    std::pair<bool, bool> pointerFlags{};
    std::pair<bool, bool> wheelFlags{};
};

}  // namespace kor
