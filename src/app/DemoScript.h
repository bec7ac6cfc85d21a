#pragma once

#include <string>

namespace kor {

class Program;

// A click on a frame item (press and release at its centre) through the window's events, then
// the pointer leaves the window.
void clickFrameItem(Program& program, int item);

// Clicks through the three pages in English and in Chinese as a user would (events on the
// window), saves a picture of the screen under the window after each (main_en.png, ...) into
// `folder`, prints each path, puts the language back as it was and ends the program.
void takeScreenshots(Program& program, const std::string& folder);

}  // namespace kor
