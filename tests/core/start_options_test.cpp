// The options of automatic starts: no plug-in message without the mouse, no window in the way.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/StartOptions.h"

namespace kor {
namespace {

// Puts a program name in front of the test words, as argv holds it first, so each case lists only
// the options themselves.
StartOptions parse(std::vector<const char*> words) {
    words.insert(words.begin(), "KOR_GMouse");
    return parseStartOptions(static_cast<int>(words.size()), words.data());
}

// Each row gives the words passed and what each of the four queries must answer for them, so one
// option can be seen to change only its own part of the start.
TEST(StartOptions, EachOptionDecidesItsOwnPartOfTheStart) {
    const struct {
        std::vector<const char*> words;
        NoMouseAction noMouse;
        WindowAtStart withTray;
        WindowAtStart withoutTray;
        SecondCopyAction second;
    } cases[] = {
        {{},
         NoMouseAction::ShowPlugInMessage,
         WindowAtStart::Shown,
         WindowAtStart::Shown,
         SecondCopyAction::ShowRunningCopy},
        {{"--quiet-if-absent"},
         NoMouseAction::EndQuietly,
         WindowAtStart::Shown,
         WindowAtStart::Shown,
         SecondCopyAction::ShowRunningCopy},
        {{"--in-tray"},
         NoMouseAction::ShowPlugInMessage,
         WindowAtStart::InTray,
         WindowAtStart::Minimised,
         SecondCopyAction::EndQuietly},
        // As the login and plug-in starts run it, among Qt's own options.
        {{"-platform", "xcb", "--quiet-if-absent", "--in-tray"},
         NoMouseAction::EndQuietly,
         WindowAtStart::InTray,
         WindowAtStart::Minimised,
         SecondCopyAction::EndQuietly},
        // Only the exact words count.
        {{"--quiet-if-absent=1", "--in-tray-now", "quiet-if-absent"},
         NoMouseAction::ShowPlugInMessage,
         WindowAtStart::Shown,
         WindowAtStart::Shown,
         SecondCopyAction::ShowRunningCopy},
    };
    for (const auto& c : cases) {
        const StartOptions o = parse(c.words);
        // Failures are labelled by the number of words, which tells the rows apart without
        // printing the word lists.
        const std::string what = std::to_string(c.words.size()) + " words";
        EXPECT_EQ(noMouseAction(o), c.noMouse) << what;
        // The second argument asks with and without a tray: "--in-tray" gives InTray where a tray
        // exists and Minimised where it does not.
        EXPECT_EQ(windowAtStart(o, true), c.withTray) << what;
        EXPECT_EQ(windowAtStart(o, false), c.withoutTray) << what;
        EXPECT_EQ(secondCopyAction(o), c.second) << what;
    }
    // A count of zero with a null list parses to no options at all.
    EXPECT_FALSE(parseStartOptions(0, nullptr).quietIfAbsent);
}

}  // namespace
}  // namespace kor
