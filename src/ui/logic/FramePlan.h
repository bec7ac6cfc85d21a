#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "config/MouseSettings.h"
#include "config/SkinLayout.h"
#include "config/SkinPictures.h"
#include "ui/logic/LedPreview.h"
#include "ui/logic/PageController.h"
#include "ui/logic/Rgb.h"

// What one frame of the main window shows: the pictures its items are copied from, the DPI
// cells filled in the level colours and the labels with their places and colours. Planned
// without Qt; the window's painter carries the plan out.

namespace kor {

// Fill colours of the DPI grid rows, levels 0 ... 3: blue, pink, red, purple.
inline constexpr std::array<Rgb, 4> LEVEL_COLOURS = {
    {{0, 0, 255}, {255, 0, 255}, {255, 0, 0}, {128, 0, 255}}};
inline constexpr Rgb LABEL_WHITE{255, 255, 255};
inline constexpr Rgb LABEL_RED{255, 0, 0};  // a hovered row or macro page label

// The pictures a frame copies from: the page's three looks and the LED preview's two extra
// pictures (colour page only).
enum class FramePicture : std::uint8_t { Normal, Over, Down, PreviewOff, PreviewBlue };

// The file of a page's picture.
std::string_view pictureFileOf(Page page, FramePicture picture);

struct FrameRect {
    std::int32_t x = 0;
    std::int32_t y = 0;
    std::int32_t width = 0;
    std::int32_t height = 0;
    bool operator==(const FrameRect&) const = default;
};

// One drawing step over the background: a rectangle copied from a picture to the same place,
// or a rectangle filled with a colour.
struct FrameOp {
    enum class Kind : std::uint8_t { Copy, Fill };
    Kind kind = Kind::Copy;
    FramePicture picture = FramePicture::Normal;  // Copy
    FrameRect rect;
    Rgb colour;  // Fill
    bool operator==(const FrameOp&) const = default;
};

// How a label sits in its item: centred both ways, or 5 pixels in from the left edge and
// centred vertically (the function names of the button rows). Sizes are the text's as the
// label font measures it; halves are rounded toward zero.
enum class LabelAlign : std::uint8_t { Centred, LeftInset };
inline constexpr int LABEL_LEFT_INSET = 5;

struct FrameLabel {
    std::string text;  // UTF-8
    FrameRect item;
    LabelAlign align = LabelAlign::Centred;
    Rgb colour = LABEL_WHITE;
    bool operator==(const FrameLabel&) const = default;
};

// A frame: the page's normal picture as background, then ops in order, then labels in order.
struct FramePlan {
    Page page = Page::Main;
    std::vector<FrameOp> ops;
    std::vector<FrameLabel> labels;
};

// Everything a frame depends on.
struct FrameInputs {
    ControllerState controller;
    const SkinLayouts* layouts = nullptr;
    MouseSettings settings;
    int currentProfile = 0;
    int language = 0;
    std::array<std::uint8_t, 4> appliedDpiCodes{};
    LedPreviewLook preview;
    // Macro page: recording, the editor's event counters and the selected macro's repeat mode.
    bool recordingActive = false;
    int downCount = 0;
    int upCount = 0;
    bool selectedMacroRepeats = false;
    // Names of user macro slots 0 ... 11: the main page's button rows show them for codes
    // 41 ... 52; no other page reads them.
    std::array<std::string, 12> userMacroNames{};
};

FramePlan planFrame(const FrameInputs& in);

}  // namespace kor
