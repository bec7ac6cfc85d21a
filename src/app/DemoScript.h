#pragma once

#include <string>

namespace kor {

class Program;

// A click on a frame item (press and release at its centre) through the window's events, then
// the pointer leaves the window.
void clickFrameItem(Program& program, int item);

// Clicks through the three pages in English and in Chinese as a user would (events on the
// windows), saves a picture of the screen under the window after each (main_en.png, ...) into
// `folder`, and on the main page one of a function popup with a group open (popup_en.png, ...)
// and one of the warning dialog (warning_en.png, ...), answered with Cancel; prints each path,
// puts the language back as it was and ends the program.
void takeScreenshots(Program& program, const std::string& folder);

}  // namespace kor
