#pragma once

#include <array>
#include <string_view>

// The pictures of the skin set, by the names the program loads them by (directly in the skins
// folder). One list for the program, the skin generator and the layout check.

namespace kor {

// The three pages of the main window.
enum class Page { Main = 0, Macro = 1, Colour = 2 };

// The looks of a skinned window: each is a complete picture of the window.
enum class Look { Normal, Over, Down };

// The windows a picture paints.
enum class SkinWindow { Main, Menu, SubMenu, Warning };

// The LED preview colour a colour-page picture shows in its preview area.
enum class LedColour { None, Pink, Red, Purple, Gray, Blue };

namespace picture {

inline constexpr std::string_view MAIN_MASK = "main_mask.jpg";
inline constexpr std::string_view MAIN_NORMAL = "main_normal.jpg";
inline constexpr std::string_view MAIN_OVER = "main_over.jpg";
inline constexpr std::string_view MAIN_DOWN = "main_down.jpg";
inline constexpr std::string_view ADVANCED_NORMAL = "advanced_normal.jpg";
inline constexpr std::string_view ADVANCED_OVER = "advanced_over.jpg";
inline constexpr std::string_view ADVANCED_DOWN = "advanced_down.jpg";
inline constexpr std::string_view COLOUR_NORMAL_PINK = "color_normal_pink.jpg";
inline constexpr std::string_view COLOUR_OVER_RED = "color_over_red.jpg";
inline constexpr std::string_view COLOUR_DOWN_PURPLE = "color_down_purple.jpg";
inline constexpr std::string_view COLOUR_NORMAL_GRAY = "color_normal_gray.jpg";  // preview off
inline constexpr std::string_view COLOUR_OVER_BLUE = "color_over_blue.jpg";      // preview blue
inline constexpr std::string_view MENU_MASK = "menu_mask.jpg";
inline constexpr std::string_view MENU_NORMAL = "menu_normal.jpg";
inline constexpr std::string_view MENU_OVER = "menu_over.jpg";
inline constexpr std::string_view MENU_DOWN = "menu_down.jpg";
// The sub-function popup's names hold a blank.
inline constexpr std::string_view SUB_MENU_MASK = "advanced menu_mask.jpg";
inline constexpr std::string_view SUB_MENU_NORMAL = "advanced menu_normal.jpg";
inline constexpr std::string_view SUB_MENU_OVER = "advanced menu_over.jpg";
inline constexpr std::string_view SUB_MENU_DOWN = "advanced menu_down.jpg";
inline constexpr std::string_view WARNING_MASK = "warning_mask.jpg";
inline constexpr std::string_view WARNING_NORMAL = "warning_normal.jpg";
inline constexpr std::string_view WARNING_OVER = "warning_over.jpg";

}  // namespace picture

// The rule of every mask picture: a pixel whose red, green and blue all exceed 100 is outside
// its window, every other pixel inside.
constexpr bool maskPixelOutside(int r, int g, int b) {
    return r > 100 && g > 100 && b > 100;
}

// One picture of the skin set. A mask gives its window's shape and size; every other picture
// of the window must have the mask's size.
struct SkinPicture {
    std::string_view file;
    SkinWindow window;
    bool mask = false;
    Page page = Page::Main;  // main-window looks only
    Look look = Look::Normal;
    LedColour led = LedColour::None;
};

inline constexpr std::array<SkinPicture, 23> SKIN_PICTURES = {{
    {picture::MAIN_MASK, SkinWindow::Main, true},
    {picture::MAIN_NORMAL, SkinWindow::Main, false, Page::Main, Look::Normal},
    {picture::MAIN_OVER, SkinWindow::Main, false, Page::Main, Look::Over},
    {picture::MAIN_DOWN, SkinWindow::Main, false, Page::Main, Look::Down},
    {picture::ADVANCED_NORMAL, SkinWindow::Main, false, Page::Macro, Look::Normal},
    {picture::ADVANCED_OVER, SkinWindow::Main, false, Page::Macro, Look::Over},
    {picture::ADVANCED_DOWN, SkinWindow::Main, false, Page::Macro, Look::Down},
    {picture::COLOUR_NORMAL_PINK, SkinWindow::Main, false, Page::Colour, Look::Normal,
     LedColour::Pink},
    {picture::COLOUR_OVER_RED, SkinWindow::Main, false, Page::Colour, Look::Over, LedColour::Red},
    {picture::COLOUR_DOWN_PURPLE, SkinWindow::Main, false, Page::Colour, Look::Down,
     LedColour::Purple},
    {picture::COLOUR_NORMAL_GRAY, SkinWindow::Main, false, Page::Colour, Look::Normal,
     LedColour::Gray},
    {picture::COLOUR_OVER_BLUE, SkinWindow::Main, false, Page::Colour, Look::Over, LedColour::Blue},
    {picture::MENU_MASK, SkinWindow::Menu, true},
    {picture::MENU_NORMAL, SkinWindow::Menu, false, Page::Main, Look::Normal},
    {picture::MENU_OVER, SkinWindow::Menu, false, Page::Main, Look::Over},
    {picture::MENU_DOWN, SkinWindow::Menu, false, Page::Main, Look::Down},
    {picture::SUB_MENU_MASK, SkinWindow::SubMenu, true},
    {picture::SUB_MENU_NORMAL, SkinWindow::SubMenu, false, Page::Main, Look::Normal},
    {picture::SUB_MENU_OVER, SkinWindow::SubMenu, false, Page::Main, Look::Over},
    {picture::SUB_MENU_DOWN, SkinWindow::SubMenu, false, Page::Main, Look::Down},
    {picture::WARNING_MASK, SkinWindow::Warning, true},
    {picture::WARNING_NORMAL, SkinWindow::Warning, false, Page::Main, Look::Normal},
    {picture::WARNING_OVER, SkinWindow::Warning, false, Page::Main, Look::Over},
}};

// The normal, over and down pictures of a page of the main window.
struct PagePictures {
    std::string_view normal;
    std::string_view over;
    std::string_view down;
};

constexpr PagePictures pagePictures(Page page) {
    switch (page) {
        case Page::Macro:
            return {picture::ADVANCED_NORMAL, picture::ADVANCED_OVER, picture::ADVANCED_DOWN};
        case Page::Colour:
            return {picture::COLOUR_NORMAL_PINK, picture::COLOUR_OVER_RED,
                    picture::COLOUR_DOWN_PURPLE};
        case Page::Main:
            break;
    }
    return {picture::MAIN_NORMAL, picture::MAIN_OVER, picture::MAIN_DOWN};
}

}  // namespace kor
